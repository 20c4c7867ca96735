// The update check of the application's own releases, and the application dialogs that offer
// links and list failed updates.
#include <QUrl>
#include <stdexcept>

#include "actions/common_action.h"
#include "actions/global_state.h"
#include "common/common_print.h"
#include "l10n/app_localizations.h"
#include "net/request.h"
#include "platform/url_opener.h"
#include "providers/settings.h"

namespace ostrune {

void CommonAction::updateSpeedStatistics() {
    // The update works on a copy of the current settings and returns it, so the other fields keep
    // their values.
    ref().read(appSettingProvider.notifier())->update([](AppSettingProps props) {
        props.showTrayTitle = !props.showTrayTitle;
        return props;
    });
}

QCoro::Task<> CommonAction::autoCheckUpdate() {
    const rx::Ref r = ref();
    if (!r.read(appSettingProvider).autoCheckUpdate)
        co_return;
    // Held across the awaits, because the member call below still needs the object after the
    // network answer.
    const std::shared_ptr<CommonAction> self = r.read(commonActionProvider.notifier());
    // Covers the offer as well as the request, so an error from the dialog, such as no navigator
    // to show it, also ends as the one warning.
    try {
        const PackageInfo& package = globalState().packageInfo();
        auto checking = request().checkForUpdate(package.version, package.buildNumber);
        std::optional<OstruneRelease> release = co_await std::move(checking);
        auto offering = self->checkUpdateResultHandle(std::move(release));
        co_await std::move(offering);
    } catch (...) {
        commonPrint().log(QString::fromLatin1(updateCheckFailedText), LogLevel::warning);
    }
}

// Turns the release notes into a bulleted dialog text and acts on the answer. No release means
// there is nothing to offer, and the call ends without a dialog.
QCoro::Task<> CommonAction::checkUpdateResultHandle(std::optional<OstruneRelease> release) {
    if (!release)
        co_return;
    const rx::Ref r = ref();
    const std::shared_ptr<CommonAction> self = r.read(commonActionProvider.notifier());
    StyledText text{{release->version + QStringLiteral(" \n"), TextRole::headlineSmall},
                    {QStringLiteral("\n"), TextRole::bodyMedium}};
    // Blank lines drop out; the kept ones keep their own spacing.
    for (const QString& line : release->notes.split(u'\n')) {
        // Trimming only decides whether the line counts as blank; the text itself is added
        // untrimmed. Notes of "A", an empty line and "  B" give the two bullets "- A" and "-   B".
        if (!line.trimmed().isEmpty())
            text.append(
                {QStringLiteral("- ") + line + QStringLiteral(" \n"), TextRole::bodyMedium});
    }
    const AppLocalizations texts;
    auto asking =
        globalState().showMessage(std::move(text), MessageOptions{
                                                       .title = texts.discoverNewVersion(),
                                                       .confirmText = texts.goDownload(),
                                                       .cancelText = texts.noLongerRemind(),
                                                   });
    const std::optional<bool> answer = co_await std::move(asking);
    // No answer is different from a refusal: the dialog went away without a choice, so the check
    // stays on and the offer can come again.
    if (!answer)
        co_return;
    if (*answer) {
        urlOpener().openUrl(OstruneRelease::website());
        co_return;
    }
    // The dialog may have been open for a long time, so the setting is written only if this
    // notifier is still mounted.
    if (self->mounted()) {
        r.read(appSettingProvider.notifier())->update([](AppSettingProps props) {
            props.autoCheckUpdate = false;
            return props;
        });
    }
}

QCoro::Task<> GlobalState::openUrl(QString url) {
    // Links come from stored recommendations: only web pages are offered, never a script or
    // file URL that one confirmation would run or open.
    const QUrl parsed(url, QUrl::StrictMode);
    // Comes before the question is put to the user. The same parsed value is opened below, so what
    // was checked is exactly what gets opened.
    UrlOpener::checkOpenable(parsed);
    const AppLocalizations texts;
    auto asking =
        showMessage(styledText(url, TextRole::bodyMedium),
                    MessageOptions{.title = texts.externalLink(), .confirmText = texts.go()});
    const std::optional<bool> answer = co_await std::move(asking);
    // An empty optional compares unequal to true, so a dismissed dialog and a cancelled one both
    // leave the link unopened.
    if (answer == true)
        urlOpener().openUrl(parsed);
}

// Shows one row for each message, label beside text, with a single confirm button. The result is
// true when that button was pressed and empty when the dialog was dismissed.
QCoro::Task<std::optional<bool>> GlobalState::showAllUpdatingMessagesDialog(
    QList<UpdatingMessage> messages) {
    QList<DialogRow> rows;
    for (const UpdatingMessage& message : messages)
        rows.append(DialogRow{message.label, message.message});
    const AppLocalizations texts;
    auto showing = showCommonDialog(DialogRequest{.title = texts.tip(),
                                                  .body = std::move(rows),
                                                  .actions = {texts.confirm()},
                                                  .dismissible = true});
    const std::optional<int> pressed = co_await std::move(showing);
    if (!pressed)
        co_return std::nullopt;
    // The dialog answers with the index of the pressed action; confirm is the only one, at index
    // 0.
    co_return *pressed == 0;
}

}  // namespace ostrune
