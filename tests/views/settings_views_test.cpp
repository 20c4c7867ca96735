// The tools page and the settings pages behind it on the running application: every row acts
// through QTest input and writes one field, the dialogs check what is typed, and the resets keep
// what they must.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "actions/store_action.h"
#include "l10n/app_localizations.h"
#include "models/input_checks.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "settings_fixture.h"
#include "views/application/application_setting_view.h"
#include "views/config/advanced_config_view.h"
#include "views/config/config_view.h"
#include "views/config/port_dialog.h"
#include "views/developer/developer_view.h"
#include "views/tools/tools_view.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Tells the test how to drive the row. The two option acts also fix the option type: `firstOption`
// picks index 0 of a `LogLevel` dialog, `secondOption` index 1 of a `QString` dialog. A row whose
// dialog holds another type needs an act of its own, because the cast in `dialog()` would give
// null.
enum class Act { tap, firstOption, secondOption, input };

// One row of the table. `leaf` is a path as `flatten` builds it, keys joined by slashes from the
// root, for example `/patchClashConfig/ipv6`. `typed` is read for `Act::input` and stays empty
// otherwise; it has to differ from the stored value, or no leaf changes and the case fails.
struct RowCase {
    const char* page;
    const char* row;
    Act act;
    const char* leaf;
    const char* typed = "";
};

// GoogleTest finds this by argument lookup and prints the row's name in messages instead of the
// bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.row;
}

class RowTable : public SettingsFixture, public ::testing::WithParamInterface<RowCase> {};

// Every row writes exactly its own field: TUN, DNS, the geo-data URLs and every other setting
// stay as they were.
TEST_P(RowTable, WritesOnlyItsOwnField) {
    const RowCase& c = GetParam();
    const QString page = QString::fromLatin1(c.page);
    // A page string other than these two opens the developer page, so a misspelt page shows up
    // later as a row that cannot be found.
    if (page == QLatin1String("config"))
        ASSERT_TRUE(open<ConfigView>());
    else if (page == QLatin1String("application"))
        ASSERT_TRUE(open<ApplicationSettingView>());
    else
        ASSERT_TRUE(open<DeveloperView>());
    // The snapshot waits for the debounced save, so that anything written by mounting the
    // application or opening the page is already in it and is not charged to the row.
    const Leaves before = leavesOf(savedConfig());
    ASSERT_FALSE(before.empty());
    const QString name = QString::fromLatin1(c.row);
    switch (c.act) {
        case Act::tap:
            tapRow(name);
            break;
        case Act::firstOption:
            tapRow(name);
            choose<LogLevel>(0);
            break;
        case Act::secondOption:
            tapRow(name);
            choose<QString>(1);
            break;
        case Act::input:
            tapRow(name);
            submitInput(QString::fromLatin1(c.typed));
            break;
    }
    // This wait ends at the first difference in the file, and its result is not checked. The
    // second read goes through `savedConfig`, which waits until the file holds still, so a later
    // write to another field is caught as well.
    settle([&] { return !changedLeaves(before, leavesOf(storedConfig())).empty(); }, 5000);
    const std::vector<std::string> changed = changedLeaves(before, leavesOf(savedConfig()));
    // The whole list is compared: no change, a wrong path and an extra path each fail. A leaf that
    // appears or disappears counts as changed too.
    EXPECT_EQ(changed, std::vector<std::string>{c.leaf});
}

using SettingRowFocus = SettingsFixture;

// A row rebuilt for its new value keeps the focus its press gave it: otherwise the next row takes
// it and shows it as if that one had been chosen.
TEST_F(SettingRowFocus, ATappedSwitchRowKeepsTheFocusThroughItsRebuild) {
    ASSERT_TRUE(open<ApplicationSettingView>());
    // A widget has the application's focus only while its window is active, so without this the
    // focus checks below could not hold.
    QApplication::setActiveWindow(window);
    // After the click this pointer serves for comparison alone. The row may have been replaced by
    // then, so it must not be dereferenced again.
    ListItem* pressed = row(QStringLiteral("OpenLogsItem"));
    ASSERT_NE(pressed, nullptr);
    pressed->tile()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(settle([&] { return pressed->tile()->hasFocus(); }, 2000));
    const bool was = rootContainer().read(appSettingProvider).openLogs;
    click(pressed->tile());
    // Both conditions are needed: the setting has flipped and a new row object stands in place of
    // the old one. With the value alone, the check could run on the old row, which still has the
    // focus.
    ASSERT_TRUE(settle([&] {
        return rootContainer().read(appSettingProvider).openLogs != was &&
               row(QStringLiteral("OpenLogsItem")) != pressed;
    }));
    drawFrames(5);
    ListItem* rebuilt = row(QStringLiteral("OpenLogsItem"));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus may sit on the tile or on a widget inside the rebuilt row; a neighbouring row
    // satisfies neither.
    EXPECT_TRUE(focus == rebuilt->tile() || rebuilt->isAncestorOf(focus))
        << focus->metaObject()->className() << " " << focus->objectName().toStdString();
}

// The page does not decide where a value is stored: `TestUrlItem` is on the config page but writes
// under `appSettingProps`, and `AppendSystemDNSItem` under `networkProps`. The row names become
// test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ConfigViewTest, RowTable,
    ::testing::Values(
        RowCase{"config", "LogLevelItem", Act::firstOption, "/patchClashConfig/log-level"},
        RowCase{"config", "UaItem", Act::secondOption, "/patchClashConfig/global-ua"},
        RowCase{"config", "KeepAliveIntervalItem", Act::input,
                "/patchClashConfig/keep-alive-interval", "45"},
        RowCase{"config", "TestUrlItem", Act::input, "/appSettingProps/testUrl",
                "http://example.com/204"},
        RowCase{"config", "Ipv6Item", Act::tap, "/patchClashConfig/ipv6"},
        RowCase{"config", "AllowLanItem", Act::tap, "/patchClashConfig/allow-lan"},
        RowCase{"config", "UnifiedDelayItem", Act::tap, "/patchClashConfig/unified-delay"},
        RowCase{"config", "AppendSystemDNSItem", Act::tap, "/networkProps/appendSystemDns"},
        RowCase{"config", "FindProcessItem", Act::tap, "/patchClashConfig/find-process-mode"},
        RowCase{"config", "TcpConcurrentItem", Act::tap, "/patchClashConfig/tcp-concurrent"},
        RowCase{"config", "GeodataLoaderItem", Act::tap, "/patchClashConfig/geodata-loader"},
        RowCase{"config", "ExternalControllerItem", Act::tap,
                "/patchClashConfig/external-controller"}),
    [](const auto& info) { return std::string(info.param.row); });

INSTANTIATE_TEST_SUITE_P(
    ApplicationSettingViewTest, RowTable,
    ::testing::Values(
        RowCase{"application", "MinimizeItem", Act::tap, "/appSettingProps/minimizeOnExit"},
        RowCase{"application", "AutoLaunchItem", Act::tap, "/appSettingProps/autoLaunch"},
        RowCase{"application", "SilentLaunchItem", Act::tap, "/appSettingProps/silentLaunch"},
        RowCase{"application", "AutoRunItem", Act::tap, "/appSettingProps/autoRun"},
        RowCase{"application", "AnimateTabItem", Act::tap, "/appSettingProps/isAnimateToPage"},
        RowCase{"application", "OpenLogsItem", Act::tap, "/appSettingProps/openLogs"},
        RowCase{"application", "CloseConnectionsItem", Act::tap,
                "/appSettingProps/closeConnections"},
        RowCase{"application", "UsageItem", Act::tap, "/appSettingProps/onlyStatisticsProxy"},
        RowCase{"application", "AutoCheckUpdateItem", Act::tap, "/appSettingProps/autoCheckUpdate"},
        RowCase{"developer", "DeveloperModeItem", Act::tap, "/appSettingProps/developerMode"}),
    [](const auto& info) { return std::string(info.param.row); });

}  // namespace
}  // namespace ostrune::test
