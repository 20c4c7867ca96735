/*
 * Lays out a page with one settings switch in a card and a section of rows that run small tools.
 * The switch writes straight to the app settings, while a tap on a tool row runs a plain callback.
 * Two of the callbacks start a coroutine and detach it, since a tap can't wait for it; the work
 * inside goes through safeRun. The tools read their notifier from the global state when they run,
 * so the page itself holds none.
 */
#include "views/developer/developer_view.h"

#include <QVBoxLayout>

#include "actions/store_action.h"
#include "common/utils.h"
#include "models/log.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "widgets/card/common_card.h"
#include "widgets/list/sections.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

ListItem* actionRow(const QString& name, TextOf title, std::function<void()> action) {
    ListItemProps props = rowProps(RowTexts{QString(), keyText(title), {}});
    props.onTap = std::move(action);
    auto* row = new ListItem(props);
    row->setObjectName(name);
    return row;
}

}  // namespace

void handleLogsTest() {
    // Read once, as the pointer serves all 1000 additions; i = 7 gives an entry that starts with
    // [7], directly followed by the random text.
    const std::shared_ptr<Logs> logs = globalState().container().read(logsProvider.notifier());
    for (int i = 0; i < 1000; ++i)
        logs->add(Log::app(QStringLiteral("[%1]").arg(i) + utils().generateRandomString()));
}

QCoro::Task<> handleClearData() {
    auto asked =
        globalState().showMessage(styledText(textOf(&AppLocalizations::confirmClearAllData)));
    const std::optional<bool> answer = co_await std::move(asked);
    // An empty answer counts as a no: both nullopt and false differ from true, so only an explicit
    // yes goes on.
    if (answer != true)
        co_return;
    // The lambda captures nothing and reads the store itself. Captures of a coroutine lambda live
    // in the lambda object, not in the coroutine's frame, so one used after a suspension needs
    // that object to be still alive.
    auto clearing = globalState().safeRun([]() -> QCoro::Task<> {
        const std::shared_ptr<StoreAction> store =
            globalState().container().read(storeActionProvider.notifier());
        // The local shared pointer sits in the coroutine's frame and keeps the store action alive
        // until this await is over.
        co_await store->handleClear();
    });
    co_await std::move(clearing);
}

QCoro::Task<> handlePruneCache() {
    // Nothing shows on success; the core's refusal shows in a dialog.
    auto pruning = globalState().safeRun(
        []() -> QCoro::Task<> {
            const std::shared_ptr<StoreAction> store =
                globalState().container().read(storeActionProvider.notifier());
            co_await store->shakingStore();
        },
        RunOptions{.silence = false});
    co_await std::move(pruning);
}

DeveloperView::DeveloperView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DeveloperView"));
    SettingRow* developerSwitch = switchRow(
        QStringLiteral("DeveloperModeItem"),
        RowTexts{QString(), keyText(&AppLocalizations::developerMode), {}}, appSettingProvider,
        [](const AppSettingProps& p) { return p.developerMode; },
        [](AppSettingProps& p, bool on) { p.developerMode = on; });
    auto* card = new CommonCard(CommonCardType::filled, developerSwitch);
    auto* cardBox = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardBox);
    cardColumn->setContentsMargins(16, 16, 16, 8);
    cardColumn->addWidget(card);

    QList<QWidget*> items{cardBox};
    items.append(generateSection(
        {
            actionRow(
                QStringLiteral("messageTest"), &AppLocalizations::messageTest,
                [] { globalState().showNotifier(textOf(&AppLocalizations::messageTestTip)); }),
            actionRow(QStringLiteral("logsTest"), &AppLocalizations::logsTest, handleLogsTest),
            actionRow(QStringLiteral("clearData"), &AppLocalizations::clearData,
                      [] { detach(handleClearData(), QStringLiteral("clear data")); }),
            actionRow(QStringLiteral("pruneCache"), &AppLocalizations::pruneCache,
                      [] { detach(handlePruneCache(), QStringLiteral("prune cache")); }),
        },
        false, textOf(&AppLocalizations::options)));
    QWidget* body = settingsListView(items);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        BaseScaffold{.title = textOf(&AppLocalizations::developerMode), .body = body}.build());
}

}  // namespace ostrune
