/*
 * Builds the application settings page: a scaffold around a list of switch rows. flagRow() ties a
 * row to one bool of AppSettingProps through a member pointer, so reading and writing go to the
 * same field of appSettingProvider, and the page holds no copy of the settings. A further switch
 * takes one more entry in applicationSettingItems().
 */
#include "views/application/application_setting_view.h"

#include <QVBoxLayout>

#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "widgets/list/sections.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

using Flag = bool AppSettingProps::*;

// The lambdas capture the member pointer by value, so they stay valid after this function returns.
// With &AppSettingProps::autoRun, p.*flag reads p.autoRun in the first lambda and assigns it in
// the second.
SettingRow* flagRow(const char* name, TextOf title, TextOf subtitle, Flag flag) {
    return switchRow(
        QString::fromLatin1(name), RowTexts{QString(), keyText(title), keyText(subtitle)},
        appSettingProvider, [flag](const AppSettingProps& p) { return p.*flag; },
        [flag](AppSettingProps& p, bool on) { p.*flag = on; });
}

}  // namespace

QList<QWidget*> applicationSettingItems() {
    using L = AppLocalizations;
    using P = AppSettingProps;
    return {
        flagRow("MinimizeItem", &L::minimizeOnExit, &L::minimizeOnExitDesc, &P::minimizeOnExit),
        flagRow("AutoLaunchItem", &L::autoLaunch, &L::autoLaunchDesc, &P::autoLaunch),
        flagRow("SilentLaunchItem", &L::silentLaunch, &L::silentLaunchDesc, &P::silentLaunch),
        flagRow("AutoRunItem", &L::autoRun, &L::autoRunDesc, &P::autoRun),
        flagRow("AnimateTabItem", &L::tabAnimation, &L::tabAnimationDesc, &P::isAnimateToPage),
        flagRow("OpenLogsItem", &L::logcat, &L::logcatDesc, &P::openLogs),
        flagRow("CloseConnectionsItem", &L::autoCloseConnections, &L::autoCloseConnectionsDesc,
                &P::closeConnections),
        flagRow("UsageItem", &L::onlyStatisticsProxy, &L::onlyStatisticsProxyDesc,
                &P::onlyStatisticsProxy),
        flagRow("AutoCheckUpdateItem", &L::autoCheckUpdate, &L::autoCheckUpdateDesc,
                &P::autoCheckUpdate),
    };
}

ApplicationSettingView::ApplicationSettingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ApplicationSettingView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        BaseScaffold{.title = textOf(&AppLocalizations::application),
                     .body = settingsListView(generateSection(applicationSettingItems(), true))}
            .build());
}

}  // namespace ostrune
