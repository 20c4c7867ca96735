/*
 * Offers two scopes of a restore as tappable rows in a dialog. A tap closes the route with the
 * chosen option as its result, and showRestoreOptionsDialog() passes that on to the caller as an
 * optional that is empty when nothing was chosen. The dialog restores nothing itself.
 */
#include "views/backup/restore_options_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "views/common/setting_rows.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/list/list_item.h"

namespace ostrune {

RestoreOptionsDialog::RestoreOptionsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RestoreOptionsDialog"));
    const AppLocalizations texts;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::pair<QString, RestoreOption> choices[] = {
        {texts.restoreOnlyConfig(), RestoreOption::onlyProfiles},
        {texts.restoreAllData(), RestoreOption::all}};
    for (const auto& [title, option] : choices) {
        ListItemProps props;
        props.key = QStringLiteral("restore_") + enumName(option);
        props.title = rowText(title);
        const RestoreOption chosen = option;
        // The option is captured by value because the choices array ends with the constructor,
        // long before a tap. It travels in a std::any, which can be read back only as the exact
        // type stored, so it must stay the RestoreOption that showCommonDialog is asked for.
        props.onTap = [this, chosen] { Navigator::popRouteOf(this, std::any(chosen)); };
        auto* row = new ListItem(props);
        row->setObjectName(props.key);
        column->addWidget(row);
        _rows.append(row);
    }
    auto* frame = new CommonDialog(globalState().container(), texts.restore(), content, {},
                                   QMargins(8, 16, 8, 16));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

QCoro::Task<std::optional<RestoreOption>> showRestoreOptionsDialog() {
    auto shown = showCommonDialog<RestoreOption>([] { return new RestoreOptionsDialog; });
    co_return co_await std::move(shown);
}

}  // namespace ostrune
