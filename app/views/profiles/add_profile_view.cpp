/*
 * Offers one row for each way of importing and starts the matching action on a tap. The QR-code
 * and file rows go straight to the profiles action and hold nothing of this view. The URL row
 * first opens a dialog whose input validateUrl() checks, then passes the text to the same action.
 * The tap callbacks cannot await, so each task is detached under a name.
 */
#include "views/profiles/add_profile_view.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "common/async.h"
#include "common/string_extension.h"
#include "l10n/app_localizations.h"
#include "rx/container.h"
#include "views/common/setting_rows.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/list_item.h"

namespace ostrune {

namespace {

// The action is looked up at each use, so the view keeps no reference to it.
std::shared_ptr<ProfilesAction> addProfilesAction() {
    return globalState().container().read(profilesActionProvider.notifier());
}

// The name becomes the object name, by which the row can be found; it is not a text on the screen.
ListItem* addRow(const QString& name, RowTexts texts, std::function<void()> onTap) {
    ListItemProps props = rowProps(texts);
    props.onTap = std::move(onTap);
    auto* row = new ListItem(std::move(props));
    row->setObjectName(name);
    return row;
}

}  // namespace

AddProfileView::AddProfileView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AddProfileView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(0);
    QPointer<AddProfileView> self(this);
    layout->addWidget(addRow(QStringLiteral("addFromQrCode"),
                             {QStringLiteral("qr_code"), keyText(&AppLocalizations::qrcode),
                              keyText(&AppLocalizations::qrcodeDesc)},
                             [] {
                                 detach(addProfilesAction()->addProfileFormQrCode(),
                                        QStringLiteral("addProfileFormQrCode"));
                             }));
    layout->addWidget(addRow(QStringLiteral("addFromFile"),
                             {QStringLiteral("upload"), keyText(&AppLocalizations::file),
                              keyText(&AppLocalizations::fileDesc)},
                             [] {
                                 detach(addProfilesAction()->addProfileFormFile(),
                                        QStringLiteral("addProfileFormFile"));
                             }));
    layout->addWidget(addRow(QStringLiteral("addFromUrl"),
                             {QStringLiteral("cloud_sync"), keyText(&AppLocalizations::url),
                              keyText(&AppLocalizations::urlDesc)},
                             [self] {
                                 if (self)
                                     detach(self->_handleAddProfileFormURL(),
                                            QStringLiteral("addProfileFormURL"));
                             }));
    // The stretch takes the spare height, so the rows stay together at the top.
    layout->addStretch(1);
}

// Emptiness is tested first, so that a blank field gets its own message and not the one about a
// malformed URL. A result of nullopt accepts the value.
std::optional<QString> AddProfileView::validateUrl(const QString& value) {
    const AppLocalizations texts;
    if (value.isEmpty())
        return texts.emptyTip(QString()).trimmed();
    if (!StringExtension::isUrl(value))
        return texts.urlTip(QString()).trimmed();
    return std::nullopt;
}

QCoro::Task<> AddProfileView::_handleAddProfileFormURL() {
    const AppLocalizations texts;
    InputDialogProps props;
    props.title = texts.importFromURL();
    props.label = texts.url();
    props.validationMode = AutovalidateMode::onUnfocus;
    props.validator = &AddProfileView::validateUrl;
    // The builder holds its own copy of props and does not depend on the locals of this coroutine.
    auto dialog = showCommonDialog<QString>([props] { return new InputDialog(props); });
    const std::optional<QString> url = co_await std::move(dialog);
    // The dialog ended without a value, so nothing is added. From here on no member is used, so
    // the import can go on after the view has closed.
    if (!url)
        co_return;
    auto adding = addProfilesAction()->addProfileFormURL(*url);
    co_await std::move(adding);
}

}  // namespace ostrune
