// The network, DNS, Wi-Fi exclusion, hotkey and geo-data pages on the running application in a
// real window: what each row stores, what the dialogs refuse, the recorder's reading of X11 key
// codes, and the geo-data downloads through the stand-in core.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <deque>

#include "actions/setup_action.h"
#include "common/async.h"
#include "common/scheduler.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "platform/ui/x11_physical_key_reader.h"
#include "platform/wifi_ssid_manager.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "settings_fixture.h"
#include "views/config/advanced_config_view.h"
#include "views/dns/dns_list_view.h"
#include "views/hotkey/hot_key_recorder.h"
#include "views/hotkey/hot_key_view.h"
#include "views/network/network_items.h"
#include "views/network/network_list_view.h"
#include "views/on_demand/on_demand_view.h"
#include "views/resources/resources_view.h"
#include "views/resources/update_geo_url_form_dialog.h"
#include "widgets/card/common_chip.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/editor/map_input_page.h"
#include "widgets/material/text_field.h"
#include "yaml_reader.h"

#include <X11/keysym.h>

namespace ostrune::test {
namespace {

// Opens the settings pages in the mounted application, acts on their rows and dialogs, and
// compares the provider state, the saved configuration and the texts on screen. One fixture
// underlies all tests and installs a scripted Wi-Fi channel and an X11 key reader through global
// setters, which it clears again at the end. The hotkey tests turn key usages into X keycodes
// through that reader and send them as key events. The geo-data tests script the core's replies
// and read its journal of received methods. Tests that need a configuration running in the core
// import this small profile first.
constexpr char kProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01"]}
rules:
  - MATCH,Proxy
)";

// Answers the permission request with a scripted index, or holds it until released.
class ScriptedWifiChannel final : public WifiSsidChannel {
public:
    // The number the channel answers with. The cases below treat 0 as granted, 1 as refused and 2
    // as refused for good; no value means that no answer came.
    std::optional<qint64> requestAnswer = 1;
    // While set, requests wait in held until a test completes them, so a page can be closed with
    // its request still open.
    bool hold = false;
    // Waiting requests in order of arrival; the test completes the front one and removes it
    // itself.
    std::deque<Completer<std::optional<qint64>>> held;
    int requests = 0;

    QCoro::Task<std::optional<QString>> getSsid() override { co_return std::nullopt; }
    // Reports the refused state, so a page does not start out with the permission granted.
    QCoro::Task<std::optional<qint64>> checkPermission() override { co_return 1; }
    QCoro::Task<std::optional<qint64>> requestPermission() override {
        // Counted before the hold, so a request that is still waiting counts too.
        ++requests;
        if (!hold)
            co_return requestAnswer;
        const Completer<std::optional<qint64>> answer;
        // The copy in held and the local completer must share one result: the test completes the
        // copy while this coroutine waits on the future of the local one.
        held.push_back(answer);
        auto waiting = answer.future();
        co_return co_await std::move(waiting);
    }
};

class NetworkSettings : public SettingsFixture {
public:
    // Shared between the manager, which calls it, and the tests, which script it.
    std::shared_ptr<ScriptedWifiChannel> wifi = std::make_shared<ScriptedWifiChannel>();
    std::unique_ptr<WifiSsidManager> wifiManager;
    std::unique_ptr<X11PhysicalKeyReader> keys;

    void SetUp() override {
        SettingsFixture::SetUp();
        wifiManager = std::make_unique<WifiSsidManager>(wifi);
        // The global slot takes a raw pointer and the fixture keeps the ownership, so TearDown()
        // has to clear it.
        setWifiSsidManager(wifiManager.get());
        keys = std::make_unique<X11PhysicalKeyReader>();
        setPhysicalKeyReader(keys.get());
    }
    void TearDown() override {
        // The base is torn down while the manager and the reader are still installed. The slots
        // are cleared after that, before the fixture's members are destroyed and the raw pointers
        // would dangle.
        SettingsFixture::TearDown();
        setPhysicalKeyReader(nullptr);
        setWifiSsidManager(nullptr);
    }

    // A copy of the current settings, so tests can keep one and compare it later.
    PatchClashConfig patch() const { return rootContainer().read(patchClashConfigProvider); }
    template <typename N, typename F>
    void change(const rx::NotifierProvider<N>& provider, F edit) {
        // Changes the setting past the page's own widgets, as another page would; the frames after
        // it let an open page follow.
        updateSetting(provider, edit);
        drawFrames(5);
    }
    // A row's tile, shown or not: the lazy list keeps far rows hidden until scrolled to.
    ListItem* anyRow(const QString& name) const {
        for (auto* setting : window->findChildren<SettingRow*>(name))
            return setting->item();
        return nullptr;
    }
    // Joins all label texts of the row, so callers test with contains(). A missing row gives an
    // empty string.
    QString subtitle(const QString& rowName) const {
        ListItem* item = anyRow(rowName);
        if (!item)
            return {};
        QStringList texts;
        for (QLabel* label : item->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    // Presses the button with that text in the dialog on top.
    bool pressInDialog(const QString& text) {
        ModalRoute* route = dialogRoute();
        if (!route)
            return false;
        // Searches only the top dialog, so a button of the same text on the page below is never
        // pressed. False means no dialog or no such visible button, and callers assert on it.
        for (auto* button : route->view()->findChildren<QPushButton*>()) {
            if (button->text() == text && button->isVisible()) {
                click(button);
                return true;
            }
        }
        return false;
    }
    QStringList dialogTexts() const {
        // Without a dialog the list is empty, so texts of the page below cannot pass for dialog
        // texts.
        if (!dialogRoute())
            return {};
        QStringList texts = topRouteTexts();
        for (auto* view : dialogRoute()->view()->findChildren<QTextEdit*>())
            texts << view->toPlainText();
        return texts;
    }
    // Hands the list (or map) back from the editor page on top, as leaving it does.
    template <typename Page, typename T>
    void leaveEditor(const T& value) {
        Page* page = nullptr;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(settle([&] { return (page = find<Page>()) != nullptr; }, 5000));
        // The value travels in a std::any, which keeps its exact type T. The row that opened the
        // editor must unpack the same type: a QStringList for lists, an OrderedTextMap for maps.
        Navigator::popRouteOf(page, std::any(value));
        drawFrames(30);
    }
};

// ---- Network ----

using NetworkListViewTest = NetworkSettings;

TEST_F(NetworkListViewTest, TwoSectionsHoldTheFiveRowsAndFollowADashboardChange) {
    ASSERT_TRUE(open<AdvancedConfigView>());
    // Reached through the row of the parent page, so the navigation between the two is covered as
    // well.
    tapRow(QStringLiteral("NetworkItem"));
    NetworkListView* page = nullptr;
    ASSERT_TRUE(settle([&] { return (page = find<NetworkListView>()) != nullptr; }, 5000));
    drawFrames(30);
    const QStringList order{"SystemProxyItem", "BypassDomainItem", "TUNItem",
                            "AutoSetSystemDnsItem", "TunStackItem"};
    // Below any valid position, so a first row at 0 still counts as lower than the one before.
    int lastY = -1;
    for (const QString& name : order) {
        auto* rowWidget = page->findChild<QWidget*>(name);
        ASSERT_NE(rowWidget, nullptr) << name.toStdString();
        // Positions are mapped to the page, because rows of different sections have different
        // parents and their own y values could not be compared.
        const int y = rowWidget->mapTo(page, QPoint()).y();
        EXPECT_GT(y, lastY) << name.toStdString();
        lastY = y;
    }
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("VPNItem")), nullptr);
    const QStringList texts = [&] {
        QStringList all;
        for (QLabel* label : page->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(AppLocalizations().system()));
    EXPECT_TRUE(texts.contains(AppLocalizations().options()));

    // TUN switched where the dashboard's sheet writes it.
    auto* tun = page->findChild<TUNItem*>();
    ASSERT_NE(tun, nullptr);
    // The switch must start off, or the check after the change would prove nothing.
    ASSERT_FALSE(tun->item()->control()->isChecked());
    change(patchClashConfigProvider, [](PatchClashConfig& c) { c.tun.enable = true; });
    // The page was open all along, so the switch follows the provider and not just its own taps.
    EXPECT_TRUE(tun->item()->control()->isChecked());
}

// ---- DNS ----

enum class DnsAct { toggle, text, list, mode };

struct DnsCase {
    // The row's object name, which also names the test; it has to be unique and made of characters
    // gtest accepts.
    const char* row;
    // What has to follow the tap before the row stores a value.
    DnsAct act;
    // The stored settings' path that must be the only one to change (its entries included).
    const char* leaf;
};

void PrintTo(const DnsCase& c, std::ostream* os) {
    *os << c.row;
}

class DnsRowTable : public NetworkSettings, public ::testing::WithParamInterface<DnsCase> {};

TEST_P(DnsRowTable, ChangesExactlyItsOwnValue) {
    const DnsCase& c = GetParam();
    ASSERT_TRUE(open<DnsListView>());
    // Taken from the saved configuration and not from the providers, so the test also covers that
    // the change is written out.
    const Leaves before = leavesOf(savedConfig());
    const QString name = QString::fromLatin1(c.row);
    ListItem* item = anyRow(name);
    ASSERT_NE(item, nullptr) << c.row;
    // Taps the item directly and not with the mouse, because the lazy list may keep a far row
    // hidden.
    item->tap();
    drawFrames(20);
    switch (c.act) {
        // The tap itself has already switched the value.
        case DnsAct::toggle:
            break;
        case DnsAct::text:
            submitInput(QStringLiteral("changed"));
            break;
        case DnsAct::list:
            leaveEditor<ListInputPage>(QStringList{QStringLiteral("a.example")});
            break;
        case DnsAct::mode:
            // Picks the first mode. It has to differ from the stored one, or nothing changes and
            // the check for an empty result fails.
            choose<DnsMode>(0);
            break;
    }
    const std::vector<std::string> changed = changedLeaves(before, leavesOf(savedConfig()));
    // Without this a row that stores nothing would pass, as the loop below would have no path to
    // check.
    ASSERT_FALSE(changed.empty());
    // The value itself, or entries of it.
    const std::string leaf = c.leaf;
    // A path passes if it is the leaf or continues it after a slash. For dns/fallback, an entry
    // such as dns/fallback/0 passes, while dns/fallback-filter/geoip fails: it shares the letters
    // but not the slash.
    for (const std::string& path : changed)
        EXPECT_TRUE(path == leaf || path.rfind(leaf + "/", 0) == 0) << path;
}

INSTANTIATE_TEST_SUITE_P(
    DnsListViewTest, DnsRowTable,
    ::testing::Values(
        DnsCase{"OverrideItem", DnsAct::toggle, "/overrideDns"},
        DnsCase{"StatusItem", DnsAct::toggle, "/patchClashConfig/dns/enable"},
        DnsCase{"ListenItem", DnsAct::text, "/patchClashConfig/dns/listen"},
        DnsCase{"UseHostsItem", DnsAct::toggle, "/patchClashConfig/dns/use-hosts"},
        DnsCase{"UseSystemHostsItem", DnsAct::toggle, "/patchClashConfig/dns/use-system-hosts"},
        DnsCase{"IPv6Item", DnsAct::toggle, "/patchClashConfig/dns/ipv6"},
        DnsCase{"RespectRulesItem", DnsAct::toggle, "/patchClashConfig/dns/respect-rules"},
        DnsCase{"PreferH3Item", DnsAct::toggle, "/patchClashConfig/dns/prefer-h3"},
        DnsCase{"DnsModeItem", DnsAct::mode, "/patchClashConfig/dns/enhanced-mode"},
        DnsCase{"FakeIpRangeItem", DnsAct::text, "/patchClashConfig/dns/fake-ip-range"},
        DnsCase{"FakeIpFilterItem", DnsAct::list, "/patchClashConfig/dns/fake-ip-filter"},
        DnsCase{"DefaultNameserverItem", DnsAct::list, "/patchClashConfig/dns/default-nameserver"},
        DnsCase{"NameserverItem", DnsAct::list, "/patchClashConfig/dns/nameserver"},
        DnsCase{"FallbackItem", DnsAct::list, "/patchClashConfig/dns/fallback"},
        DnsCase{"ProxyServerNameserverItem", DnsAct::list,
                "/patchClashConfig/dns/proxy-server-nameserver"},
        DnsCase{"GeoipItem", DnsAct::toggle, "/patchClashConfig/dns/fallback-filter/geoip"},
        DnsCase{"GeoipCodeItem", DnsAct::text, "/patchClashConfig/dns/fallback-filter/geoip-code"},
        DnsCase{"GeositeItem", DnsAct::list, "/patchClashConfig/dns/fallback-filter/geosite"},
        DnsCase{"IpcidrItem", DnsAct::list, "/patchClashConfig/dns/fallback-filter/ipcidr"},
        DnsCase{"DomainItem", DnsAct::list, "/patchClashConfig/dns/fallback-filter/domain"}),
    [](const auto& info) { return std::string(info.param.row); });

using DnsListViewTest = NetworkSettings;

TEST_F(DnsListViewTest, EmptyTextsAreRefusedUnderTheFieldAndDismissalsStoreNothing) {
    ASSERT_TRUE(open<DnsListView>());
    // Compared after the loop, to show that three refused texts and three dismissals left the
    // settings as they were.
    const PatchClashConfig before = patch();
    for (const char* name : {"ListenItem", "FakeIpRangeItem", "GeoipCodeItem"}) {
        SCOPED_TRACE(name);
        anyRow(QString::fromLatin1(name))->tap();
        drawFrames(20);
        auto* input = dialog<InputDialog>();
        ASSERT_NE(input, nullptr);
        // Clears the field, which holds the row's current value, so the submit really carries an
        // empty text.
        retype(input->field(), QString());
        click(input->submitButton());
        // The same pointer proves that the dialog stayed open, and not that a new one took its
        // place.
        ASSERT_EQ(dialog<InputDialog>(), input) << "an empty text closed the dialog";
        tapBarrier();
        EXPECT_EQ(dialog<InputDialog>(), nullptr);
    }
    EXPECT_EQ(patch(), before);
    // The message names the row.
    row(QStringLiteral("ListenItem"))->tap();
    drawFrames(20);
    // A fresh dialog, since the loop dismissed its own; it is left open after the refusal so the
    // next text can be submitted in it.
    retype(dialog<InputDialog>()->field(), QString());
    click(dialog<InputDialog>()->submitButton());
    EXPECT_TRUE(topRouteTexts().contains(QStringLiteral("Listen cannot be empty")))
        << topRouteTexts().join(", ").toStdString();
    // Blanks are a text like any other.
    submitInput(QStringLiteral("  "));
    // Both blanks are stored: the check refuses an empty text but does not trim.
    EXPECT_EQ(patch().dns.listen, QStringLiteral("  "));
}

TEST_F(DnsListViewTest, AnEmptiedListStaysEmptyAndTheModeShowsByName) {
    ASSERT_TRUE(open<DnsListView>());
    // The subtitle shows the enum's name for the default mode.
    EXPECT_TRUE(subtitle(QStringLiteral("DnsModeItem")).contains(QStringLiteral("fakeIp")));
    anyRow(QStringLiteral("FallbackItem"))->tap();
    leaveEditor<ListInputPage>(QStringList());
    EXPECT_TRUE(patch().dns.fallback.isEmpty());
    const nlohmann::json saved = savedConfig();
    // An emptied list must be saved as an empty array and not left out, or loading could not tell
    // it from a value never stored. The ASSERT also protects the next line, as reading a missing
    // key of a const json object is undefined.
    ASSERT_TRUE(saved["patchClashConfig"]["dns"].contains("fallback"));
    EXPECT_EQ(saved["patchClashConfig"]["dns"]["fallback"], nlohmann::json::array());
}

TEST_F(DnsListViewTest, TheResetShowsAtOnceAndKeepsEverythingElse) {
    ASSERT_TRUE(open<AdvancedConfigView>());
    // The switch and the three values outside the DNS settings are moved off their defaults, so a
    // reset that reaches too far shows up.
    change(overrideDnsProvider, [](bool& on) { on = true; });
    change(patchClashConfigProvider, [](PatchClashConfig& c) {
        c.dns.listen = QStringLiteral("127.0.0.1:53");
        c.mixedPort = 8000;
        c.tun.device = QStringLiteral("utun9");
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
    });
    // The settings just before the reset with only the DNS part put back to its defaults; one
    // comparison then covers both what changes and what stays.
    PatchClashConfig expected = patch();
    expected.dns = Dns{};
    tapRow(QStringLiteral("DnsItem"));
    ASSERT_TRUE(settle([&] { return find<DnsListView>() != nullptr; }, 5000));
    drawFrames(20);
    EXPECT_TRUE(subtitle(QStringLiteral("ListenItem")).contains(QStringLiteral("127.0.0.1:53")));
    click(find<QAbstractButton>(QStringLiteral("dnsReset")));
    // The reset asks first, so nothing is compared until the dialog is confirmed.
    ASSERT_TRUE(pressInDialog(AppLocalizations().confirm()));
    EXPECT_EQ(patch(), expected);
    // The override switch has a provider of its own, so the comparison above does not cover it.
    EXPECT_TRUE(rootContainer().read(overrideDnsProvider));
    // The page was not reopened: its row has to turn from the changed address to the default by
    // itself.
    EXPECT_TRUE(subtitle(QStringLiteral("ListenItem")).contains(QStringLiteral("0.0.0.0:1053")));
}

// Follows one value all the way: edited as text in the map editor, stored as text, and split only
// when the core's configuration file is written.
TEST_F(DnsListViewTest, APolicyValueOfTwoServersReachesTheCoreAsAList) {
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfile));
    change(overrideDnsProvider, [](bool& on) { on = true; });
    ASSERT_TRUE(open<DnsListView>());
    anyRow(QStringLiteral("NameserverPolicyItem"))->tap();
    OrderedTextMap policy;
    // Two servers in one text, separated by a comma and a blank, next to an entry with a single
    // server.
    policy.insert(QStringLiteral("+.example.com"), QStringLiteral("1.1.1.1, 8.8.8.8"));
    policy.insert(QStringLiteral("one.example"), QStringLiteral("9.9.9.9"));
    leaveEditor<MapInputPage>(policy);
    // The stored value is still the plain text as typed.
    ASSERT_EQ(patch().dns.nameserverPolicy, policy);
    bool applied = false;
    // The coroutine takes parameters and captures nothing, because the lambda object is a
    // temporary that is gone once the call returns, while its parameters live on in the coroutine
    // frame. The reference to applied stays valid, as the test waits below.
    auto applying = [](NetworkSettings* self, bool& applied) -> QCoro::Task<> {
        auto run = self->rootContainer()
                       .read(setupActionProvider.notifier())
                       ->applyProfileChecked(true, true);
        applied = co_await std::move(run);
    }(this, applied);
    // Waits for a true result; a setup that ends with false leaves the flag unset and fails here
    // too.
    ASSERT_TRUE(settle([&] { return applied; }, 20000));
    const nlohmann::ordered_json config = readYaml(QString::fromUtf8(readFile("config.yaml")));
    const auto& written = config["dns"]["nameserver-policy"];
    // The comma makes a list, with the blank trimmed off; the single server below stays a plain
    // string.
    EXPECT_EQ(written["+.example.com"], nlohmann::ordered_json::array({"1.1.1.1", "8.8.8.8"}));
    EXPECT_EQ(written["one.example"], "9.9.9.9");
}

// ---- Wi-Fi exclusions ----

using OnDemandViewTest = NetworkSettings;

TEST_F(OnDemandViewTest, TheListKeepsNamesUniqueAndAnEditedNameMovesToTheEnd) {
    OnDemandView* page = open<OnDemandView>();
    ASSERT_NE(page, nullptr);
    EXPECT_NE(find<QWidget>(QStringLiteral("ssidsEmpty")), nullptr);
    // Reads the provider at each call, so every comparison sees the current list.
    const auto names = [&] { return rootContainer().read(excludeSSIDsProvider); };
    for (const char* name : {"home", "office", "cafe"}) {
        click(page->mainButton());
        submitInput(QString::fromLatin1(name));
    }
    ASSERT_EQ(names(), QList<QString>({"home", "office", "cafe"}));

    // A repeated name is refused in the dialog.
    click(page->mainButton());
    auto* input = dialog<InputDialog>();
    ASSERT_NE(input, nullptr);
    retype(input->field(), QStringLiteral("office"));
    // The message comes with the typing; nothing has been submitted yet.
    EXPECT_TRUE(topRouteTexts().contains(QStringLiteral("Current SSID already exists")));
    // A 33rd character cannot be typed.
    retype(input->field(), QString(40, QLatin1Char('x')));
    // Of the 40 characters entered the field keeps 32.
    EXPECT_EQ(input->field()->text().size(), 32);
    tapBarrier();

    // An unchanged edit stores nothing; editing the first moves it to the end.
    detach(page->_handleAddOrEdit(QStringLiteral("home")), QStringLiteral("edit"));
    drawFrames(20);
    // Submitting the old name must neither count as a duplicate of itself nor move the entry.
    click(dialog<InputDialog>()->submitButton());
    EXPECT_EQ(names(), QList<QString>({"home", "office", "cafe"}));
    // The handler is a task that waits for its dialog, so it is detached and the test goes on to
    // serve that dialog.
    detach(page->_handleAddOrEdit(QStringLiteral("home")), QStringLiteral("edit"));
    drawFrames(20);
    submitInput(QStringLiteral("house"));
    // The old name is taken out and the new one appended, so "house" does not take the first place
    // that "home" had.
    EXPECT_EQ(names(), QList<QString>({"office", "cafe", "house"}));
}

TEST_F(OnDemandViewTest, SelectAllTwiceClearsAndDeleteLeavesSelection) {
    OnDemandView* page = open<OnDemandView>();
    ASSERT_NE(page, nullptr);
    change(excludeSSIDsProvider, [](QList<QString>& names) { names = {"a", "b", "c"}; });
    // The delete button exists only while something is selected.
    EXPECT_EQ(page->deleteButton(), nullptr);
    page->_handleSelected(QStringLiteral("b"));
    drawFrames(5);
    ASSERT_NE(page->deleteButton(), nullptr);
    // With a selection the main button changes its role from adding to selecting all.
    EXPECT_EQ(page->mainButton()->text(), AppLocalizations().selectAll());
    click(page->mainButton());
    // The first click completes the selection from one to three. With all selected, the second one
    // clears it, and the button goes back to adding.
    EXPECT_EQ(page->selection().size(), 3);
    click(page->mainButton());
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_EQ(page->mainButton()->text(), AppLocalizations().add());

    // The two outer names are picked, so the one left over shows that deletion goes by name and
    // not by a run of rows.
    page->_handleSelected(QStringLiteral("a"));
    page->_handleSelected(QStringLiteral("c"));
    drawFrames(5);
    click(page->deleteButton());
    EXPECT_EQ(rootContainer().read(excludeSSIDsProvider), QList<QString>({"b"}));
    EXPECT_TRUE(page->selection().isEmpty());
    EXPECT_EQ(page->deleteButton(), nullptr);
    // Moving down counts the place before the row was taken out.
    change(excludeSSIDsProvider, [](QList<QString>& names) { names = {"a", "b", "c"}; });
    // Target 2 still counts the place of "a". Taking "a" out shifts the rest up, so it lands at
    // index 1, between "b" and "c"; used unadjusted, the 2 would give b, c, a.
    page->_handleReorder(0, 2);
    EXPECT_EQ(rootContainer().read(excludeSSIDsProvider), QList<QString>({"b", "a", "c"}));
}

struct PermissionCase {
    const char* name;
    // The state the page believes in when its button is pressed.
    WifiSsidPermission stored;
    std::optional<qint64> answer;
    // Whether the press may reach the channel at all.
    bool requested;
    // The dialog's text key: none for no dialog.
    const char* dialogText;
};

void PrintTo(const PermissionCase& c, std::ostream* os) {
    *os << c.name;
}

class PermissionTable : public NetworkSettings,
                        public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionTable, TheAnswerDecidesTheDialog) {
    const PermissionCase& c = GetParam();
    // Set before the click, as the channel reads it at the moment of the request.
    wifi->requestAnswer = c.answer;
    OnDemandView* page = open<OnDemandView>();
    ASSERT_NE(page, nullptr);
    // Set after the page is open, so that nothing done while opening can replace the state of the
    // case.
    rootContainer().read(locationPermissionsProvider.notifier())->set(c.stored);
    drawFrames(5);
    click(page->permissionButton());
    drawFrames(30);
    // Only a plain denied state asks the system; a granted or permanently denied one is settled
    // without a request.
    EXPECT_EQ(wifi->requests, c.requested ? 1 : 0);
    const QStringList texts = dialogTexts();
    if (!c.dialogText) {
        EXPECT_EQ(dialogRoute(), nullptr) << texts.join(", ").toStdString();
    } else {
        EXPECT_TRUE(texts.contains(AppLocalizations().locationPermissionRequired()))
            << texts.join(", ").toStdString();
        const QString body = QString::fromLatin1(c.dialogText);
        // Compares only the beginning, because the message may go on after the text of the case.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.startsWith(body);
        })) << texts.join(", ").toStdString();
    }
}

// After a request, answer 0 ends without a dialog, while 1, 2 and no answer at all show the same
// refusal. A state already known as permanently denied goes straight to the instructions for the
// system settings.
INSTANTIATE_TEST_SUITE_P(
    OnDemandViewTest, PermissionTable,
    ::testing::Values(PermissionCase{"Granted", WifiSsidPermission::granted, 0, false, nullptr},
                      PermissionCase{"DeniedThenGranted", WifiSsidPermission::denied, 0, true,
                                     nullptr},
                      PermissionCase{"DeniedAgain", WifiSsidPermission::denied, 1, true,
                                     "Location permission was denied"},
                      PermissionCase{"DeniedThenPermanently", WifiSsidPermission::denied, 2, true,
                                     "Location permission was denied"},
                      PermissionCase{"NoAnswer", WifiSsidPermission::denied, std::nullopt, true,
                                     "Location permission was denied"},
                      PermissionCase{"PermanentlyDenied", WifiSsidPermission::permanentlyDenied, 0,
                                     false, "1. Open System Settings"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDemandViewTest, AClosedPageTellsOnlyOfAPermanentRefusal) {
    // Keeps each request open until the page that made it is gone.
    wifi->hold = true;
    for (const qint64 answer : {1, 2}) {
        SCOPED_TRACE(answer);
        OnDemandView* page = open<OnDemandView>();
        ASSERT_NE(page, nullptr);
        click(page->permissionButton());
        // Exactly one, since the round before removed its own request from the queue.
        ASSERT_EQ(wifi->held.size(), 1u);
        Navigator::popRouteOf(page);
        // The page must really be gone before the answer comes, or the test would check the
        // open-page behaviour again.
        ASSERT_TRUE(settle([&] { return find<OnDemandView>() == nullptr; }, 5000));
        drawFrames(30);
        // Resumes the waiting request with its page already destroyed, so the code after the wait
        // must not touch that page.
        wifi->held.front().complete(answer);
        wifi->held.pop_front();
        drawFrames(30);
        // Answer 1 passes silently once the page is closed; answer 2 still opens a dialog.
        EXPECT_EQ(dialogRoute() != nullptr, answer == 2);
        if (dialogRoute())
            tapBarrier();
    }
}

// ---- Hotkeys ----

constexpr qint64 kShift = 0x000700e1;
// These are USB HID usages: the keyboard page 7 in the upper half and the key in the lower, with
// 0x04 for A. The reader turns them into the X keycodes sent below.
constexpr qint64 kControl = 0x000700e0;
constexpr qint64 kAlt = 0x000700e2;
constexpr qint64 kA = 0x00070004;
constexpr qint64 kK = 0x0007000e;

struct KeyStep {
    // A usage of the table, or 0 for a key the table does not list.
    qint64 usage;
    // True for a key going down, false for a release.
    bool press;
};

struct RecorderCase {
    const char* name;
    QList<KeyStep> steps;
    // Lose the window's focus before the last step.
    bool focusLostBeforeLast;
    // The key expected in the recording; the modifiers below are those still held when it went
    // down.
    std::optional<qint64> key;
    QSet<KeyboardModifier> modifiers;
    // The text the recording is shown as, with the modifiers before the plus sign.
    QString shown;
};

void PrintTo(const RecorderCase& c, std::ostream* os) {
    *os << c.name;
}

class HotKeyRecorderTable : public NetworkSettings,
                            public ::testing::WithParamInterface<RecorderCase> {};

TEST_P(HotKeyRecorderTable, RecordsWhatIsHeldWhenTheLastKeyGoesDown) {
    const RecorderCase& c = GetParam();
    ASSERT_TRUE(mountAt({1000, 760}));
    // The dialog's task is kept and run to its end at the bottom of the test, after the dialog has
    // been dismissed.
    auto shown = showCommonDialog<Unit>(
        [] { return new HotKeyRecorder(HotKeyAction{.action = HotAction::start}); });
    drawFrames(20);
    auto* recorder = find<HotKeyRecorder>();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->shownTexts().contains(AppLocalizations().pressKeyboard()));
    for (int i = 0; i < c.steps.size(); ++i) {
        if (c.focusLostBeforeLast && i == c.steps.size() - 1) {
            // The event is sent by hand, so the test does not depend on a window manager moving
            // the focus.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(recorder->window(), &deactivate);
        }
        const KeyStep& step = c.steps[i];
        // An X keycode that names no key of the table.
        const quint32 code = step.usage ? keys->keycodeOf(step.usage) : 8;
        // X keycodes start at 8, so 0 would mean that the reader knows no code for this key.
        ASSERT_NE(code, 0u);
        // Qt's own key and modifiers are left blank on purpose: the recorder has to read the
        // native scan code and work out the modifiers from the presses it has seen.
        QKeyEvent event(step.press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown,
                        Qt::NoModifier, code, 0, 0);
        QApplication::sendEvent(recorder, &event);
        // Even an unlisted key must be consumed, so that it does not travel on to the widgets
        // around the recorder.
        EXPECT_TRUE(event.isAccepted());
    }
    drawFrames(5);
    EXPECT_EQ(recorder->recorded().key, c.key);
    EXPECT_EQ(recorder->recorded().modifiers, c.modifiers);
    EXPECT_EQ(hotKeyText(recorder->recorded()), c.shown);
    tapBarrier();
    runTask(std::move(shown));
}

// The last key pressed becomes the key, and whatever is held then becomes its modifiers. With A
// released before Shift goes down, Shift is itself the key and there are no modifiers. When the
// focus is lost between Shift and A, the held Shift is forgotten and A stands alone. The text
// orders modifiers in its own way: Control pressed before Alt still reads ALT CTRL+K. An unlisted
// key is recorded as unknown but keeps its modifiers.
INSTANTIATE_TEST_SUITE_P(HotKeyRecorderTest, HotKeyRecorderTable,
                         ::testing::Values(RecorderCase{"ShiftThenA",
                                                        {{kShift, true}, {kA, true}},
                                                        false,
                                                        kA,
                                                        {KeyboardModifier::shift},
                                                        QStringLiteral("SHIFT+A")},
                                           RecorderCase{
                                               "CtrlAltK",
                                               {{kControl, true}, {kAlt, true}, {kK, true}},
                                               false,
                                               kK,
                                               {KeyboardModifier::alt, KeyboardModifier::control},
                                               QStringLiteral("ALT CTRL+K")},
                                           RecorderCase{"ModifierLastIsTheKey",
                                                        {{kA, true}, {kA, false}, {kShift, true}},
                                                        false,
                                                        kShift,
                                                        {},
                                                        QStringLiteral("SHIFT")},
                                           RecorderCase{"FocusLostForgetsHeldKeys",
                                                        {{kShift, true}, {kA, true}},
                                                        true,
                                                        kA,
                                                        {},
                                                        QStringLiteral("A")},
                                           RecorderCase{"UnlistedKey",
                                                        {{kControl, true}, {0, true}},
                                                        false,
                                                        PhysicalKeyReader::kUnknownKey,
                                                        {KeyboardModifier::control},
                                                        QStringLiteral("CTRL+Unknown")}),
                         [](const auto& info) { return std::string(info.param.name); });

class HotKeyViewTest : public NetworkSettings {
public:
    HotKeyView* page = nullptr;

    void openPage() {
        page = open<HotKeyView>();
        ASSERT_NE(page, nullptr);
    }
    // Opens the recorder of an action and presses the combination in it. Without a key nothing is
    // pressed and the modifiers are ignored, which leaves the recorder as it opened. Null means
    // that no recorder appeared.
    HotKeyRecorder* record(HotAction action, std::optional<qint64> key,
                           QSet<KeyboardModifier> modifiers) {
        tapRow(QStringLiteral("HotKeyItem_") + enumName(action));
        drawFrames(20);
        auto* recorder = find<HotKeyRecorder>();
        if (!recorder)
            return nullptr;
        if (key) {
            // The modifiers go down first and are never released, because the recorder takes the
            // last key pressed as the key. Their order in the set does not matter.
            for (KeyboardModifier modifier : modifiers) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                               keys->keycodeOf(physicalKeys(modifier).first().usbHidUsage), 0, 0);
                QApplication::sendEvent(recorder, &down);
            }
            QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, keys->keycodeOf(*key),
                           0, 0);
            QApplication::sendEvent(recorder, &down);
        }
        drawFrames(5);
        return recorder;
    }
    QList<HotKeyAction> stored() const { return rootContainer().read(hotKeyActionsProvider); }
};

TEST_F(HotKeyViewTest, ConfirmRefusesIncompleteAndTakenCombinations) {
    openPage();
    // Starts from a state with no action bound, so the conflicts below come only from what this
    // test stores.
    for (HotAction action : enumValues<HotAction>()) {
        EXPECT_TRUE(subtitle(QStringLiteral("HotKeyItem_") + enumName(action))
                        .contains(AppLocalizations().noHotKey()));
    }
    // A letter alone.
    click(record(HotAction::start, kA, {})->confirmButton());
    // A letter without a modifier is refused, and the list stays empty.
    EXPECT_TRUE(dialogTexts().contains(QStringLiteral("Please enter the correct hotkey")));
    EXPECT_TRUE(stored().isEmpty());
    tapBarrier();

    click(record(HotAction::start, kK, {KeyboardModifier::control, KeyboardModifier::alt})
              ->confirmButton());
    // A valid combination closes the dialog by itself.
    EXPECT_EQ(dialogRoute(), nullptr);
    // Kept to show that the refused attempts below do not touch the stored list.
    const QList<HotKeyAction> first = stored();
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(
        subtitle(QStringLiteral("HotKeyItem_start")).contains(QStringLiteral("ALT CTRL+K")));

    // The same combination on another action, and again on its own.
    for (HotAction action : {HotAction::view, HotAction::start}) {
        // The modifiers are given in the other order, which makes no difference in a set. The
        // action's own binding counts as taken too, so recording it again is a conflict.
        click(record(action, kK, {KeyboardModifier::alt, KeyboardModifier::control})
                  ->confirmButton());
        EXPECT_TRUE(dialogTexts().contains(QStringLiteral("Hotkey conflict")));
        EXPECT_EQ(stored(), first);
        tapBarrier();
    }

    // Remove keeps an entry without a key; one for an action without any is appended.
    click(record(HotAction::start, std::nullopt, {})->removeButton());
    // This action never had an entry, unlike the one removed just before.
    click(record(HotAction::tun, std::nullopt, {})->removeButton());
    // The first entry keeps its place and loses its key and modifiers; the second is added at the
    // end although there was nothing to remove.
    EXPECT_EQ(stored(), (QList<HotKeyAction>{{HotAction::start, std::nullopt, {}},
                                             {HotAction::tun, std::nullopt, {}}}));
    EXPECT_TRUE(
        subtitle(QStringLiteral("HotKeyItem_start")).contains(AppLocalizations().noHotKey()));
}

TEST_F(HotKeyViewTest, GrabsAreReleasedWhileRecordingAndARefusalShowsOnItsRow) {
    hotKeys.refusedKeys = {kA};
    openPage();
    change(hotKeyActionsProvider, [](QList<HotKeyAction>& list) {
        list = {{HotAction::start, kK, {KeyboardModifier::control}},
                {HotAction::mode, kA, {KeyboardModifier::control}}};
    });
    drawFrames(10);
    // Two bindings are stored but only the one with K is accepted.
    ASSERT_EQ(hotKeys.registrations.size(), 1);
    // A copy, since the list of registrations is emptied while the recorder is open.
    const auto registered = hotKeys.registrations.first();
    EXPECT_TRUE(
        subtitle(QStringLiteral("HotKeyItem_mode")).contains(QStringLiteral("Not registered")));
    EXPECT_FALSE(
        subtitle(QStringLiteral("HotKeyItem_start")).contains(QStringLiteral("Not registered")));

    HotKeyRecorder* recorder = record(HotAction::view, std::nullopt, {});
    ASSERT_NE(recorder, nullptr);
    // With the grabs released, a combination already bound reaches the recorder and does not start
    // its action.
    EXPECT_TRUE(hotKeys.registrations.isEmpty());
    // A press of the bound combination runs nothing now.
    EXPECT_FALSE(hotKeys.press(kK));
    tapBarrier();
    // The grabs come back only after the recorder has closed, so the test waits until it is gone.
    ASSERT_TRUE(settle([&] { return find<HotKeyRecorder>() == nullptr; }, 5000));
    drawFrames(10);
    // Again a single registration with the same key and modifiers: the refused one stays out and
    // the accepted one is not doubled.
    ASSERT_EQ(hotKeys.registrations.size(), 1);
    EXPECT_EQ(hotKeys.registrations.first().key, registered.key);
    EXPECT_EQ(hotKeys.registrations.first().modifiers, registered.modifiers);
}

// ---- Geo data ----

class ResourcesViewTest : public NetworkSettings {
public:
    ResourcesView* page = nullptr;
    void openPage() {
        page = open<ResourcesView>();
        ASSERT_NE(page, nullptr);
    }
    // Searches anew at each call, so no pointer is kept over a rebuild of the page.
    GeoDataListItem* geoRow(const char* label) const {
        return find<GeoDataListItem>(QStringLiteral("GeoDataListItem_") + QLatin1String(label));
    }
    void sync(const char* label) {
        GeoDataListItem* item = geoRow(label);
        ASSERT_NE(item, nullptr);
        // A row that is busy may have no chip to click, so a second sync has to wait for the first
        // to end.
        ASSERT_NE(item->syncChip(), nullptr);
        click(item->syncChip());
    }
};

TEST_F(ResourcesViewTest, RowsInOrderAndASyncShowsTheNewFile) {
    // The core will write a file of 1536 bytes and hold its reply back for 300 ms, which leaves
    // time to see the busy state.
    coreFiles.setScript({{"geoFiles", {{"GEOIP.dat", 1536}}},
                         {"methods", {{"updateGeoData", {{"delayMs", 300}}}}}});
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfile));
    openPage();
    int lastY = -1;
    for (const GeoItem& item : geoItems()) {
        GeoDataListItem* geo = geoRow(item.label.toLatin1().constData());
        ASSERT_NE(geo, nullptr) << item.label.toStdString();
        EXPECT_GT(geo->mapTo(page, QPoint()).y(), lastY);
        lastY = geo->mapTo(page, QPoint()).y();
    }
    EXPECT_EQ(geoItems()[2].fileName, QStringLiteral("GEOIP.metadb"));
    // Any file from the start is removed, so the one found after the sync is the one it wrote.
    QFile::remove(home.file(QStringLiteral("GEOIP.dat")));
    sync("GEOIP");
    // Checked right after the click, while the delayed reply is still outstanding.
    EXPECT_TRUE(geoRow("GEOIP")->isUpdating());
    EXPECT_NE(find<QWidget>(QStringLiteral("geoSyncing")), nullptr);
    ASSERT_TRUE(settle([&] { return !geoRow("GEOIP")->isUpdating(); }, 10000));
    drawFrames(10);
    QFile file(home.file(QStringLiteral("GEOIP.dat")));
    // Changing the file time needs an open file, and append mode opens it for writing without
    // cutting its content.
    ASSERT_TRUE(file.open(QIODevice::Append));
    EXPECT_EQ(file.size(), 1536);
    // Ages are read against the application's clock.
    ASSERT_TRUE(
        file.setFileTime(scheduler().now().addSecs(-90 * 60), QFileDevice::FileModificationTime));
    file.close();
    // Every build reads the file again.
    Navigator::popRouteOf(page);
    // Waits for the old page to go, so that looking up rows by name cannot find the old ones.
    ASSERT_TRUE(settle([&] { return find<ResourcesView>() == nullptr; }, 5000));
    openPage();
    // 1536 bytes divided by 1024 give 1.5KB, and an age of 90 minutes is rounded down to one hour.
    EXPECT_EQ(geoRow("GEOIP")->fileLine()->text(), QStringLiteral("1.5KB  ·  1 hour ago"));
}

struct GeoFailureCase {
    const char* name;
    // The core's behaviour for the update call, as JSON text that the test parses into the script.
    const char* rule;
    const char* shown;
};

void PrintTo(const GeoFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class GeoFailureTable : public ResourcesViewTest,
                        public ::testing::WithParamInterface<GeoFailureCase> {};

TEST_P(GeoFailureTable, ShowsInADialogAndClearsTheBusyFlag) {
    const GeoFailureCase& c = GetParam();
    // Set before the mount, so the rule is in place when the core gets its first call.
    coreFiles.setScript({{"methods", {{"updateGeoData", nlohmann::ordered_json::parse(c.rule)}}}});
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfile));
    openPage();
    sync("GEOIP");
    // The request must have reached the core before the clock is moved; a jump made earlier would
    // not count towards the wait for the reply.
    ASSERT_TRUE(settle(
        [&] { return coreFiles.journalMethods().contains(QStringLiteral("updateGeoData")); }));
    // Past the wait for a reply that never comes.
    if (QByteArray(c.rule).contains("silent"))
        clock.advance(std::chrono::seconds(181));
    ASSERT_TRUE(settle([&] { return dialogRoute() != nullptr; }, 30000));
    drawFrames(10);
    const QStringList texts = dialogTexts();
    // Matches the whole text, so the core's message has to appear without additions.
    EXPECT_TRUE(texts.contains(QString::fromLatin1(c.shown))) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(AppLocalizations().tip()));
    EXPECT_FALSE(geoRow("GEOIP")->isUpdating());
    // The chip is back, so the user can try again after the failure.
    EXPECT_NE(geoRow("GEOIP")->syncChip(), nullptr);
}

// In the first case the reply carries a text, which counts as the error and is shown as it is. In
// the second no reply comes, so the application has to end the wait itself with its own message.
INSTANTIATE_TEST_SUITE_P(
    ResourcesViewTest, GeoFailureTable,
    ::testing::Values(GeoFailureCase{"ErrorReply", R"({"data": "download failed"})",
                                     "download failed"},
                      GeoFailureCase{"Silence", R"({"behavior": "silent"})",
                                     "Core did not acknowledge updateGeoData"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourcesViewTest, AChangedAddressIsAppliedBeforeTheDownload) {
    ASSERT_TRUE(mountAt({1000, 760}));
    ASSERT_TRUE(importProfile(kProfile));
    openPage();
    // Fetches the journal at each call, so counts taken at different times can be compared.
    const auto methods = [&] { return coreFiles.journalMethods(); };
    // Unchanged: the configuration in force already has the address.
    qsizetype setups = methods().count(QStringLiteral("setupConfig"));
    sync("ASN");
    ASSERT_TRUE(settle([&] { return methods().contains(QStringLiteral("updateGeoData")); }));
    // The update went out without a new setup, as the core already runs with this address.
    EXPECT_EQ(methods().count(QStringLiteral("setupConfig")), setups);
    // Lets the first download finish, so the row accepts the second sync.
    ASSERT_TRUE(settle([&] { return !geoRow("ASN")->isUpdating(); }));

    click(geoRow("ASN")->editChip());
    auto* form = dialog<UpdateGeoUrlFormDialog>();
    ASSERT_NE(form, nullptr);
    retype(form->field(), QStringLiteral("https://mirror.example/asn.mmdb"));
    click(form->submitButton());
    EXPECT_EQ(patch().geoXUrl.asn, QStringLiteral("https://mirror.example/asn.mmdb"));
    // Editing one address leaves the others at their defaults.
    EXPECT_EQ(patch().geoXUrl.geoip, GeoXUrl{}.geoip);
    // The first sync is already in the journal, so the second is recognised by a higher count and
    // not by the name being present.
    const qsizetype updates = methods().count(QStringLiteral("updateGeoData"));
    sync("ASN");
    ASSERT_TRUE(
        settle([&] { return methods().count(QStringLiteral("updateGeoData")) > updates; }, 20000));
    // One snapshot for both positions, so the two indexes refer to the same list.
    const QStringList journal = methods();
    const qsizetype lastSetup = journal.lastIndexOf(QStringLiteral("setupConfig"));
    const qsizetype lastUpdate = journal.lastIndexOf(QStringLiteral("updateGeoData"));
    EXPECT_GT(journal.count(QStringLiteral("setupConfig")), setups);
    // Without this order the core would download from the old address.
    EXPECT_LT(lastSetup, lastUpdate);
}

TEST_F(ResourcesViewTest, TheAddressDialogRefusesAndResets) {
    openPage();
    GeoDataListItem* geo = geoRow("GEOSITE");
    // At the default there is no Reset.
    click(geo->editChip());
    auto* form = dialog<UpdateGeoUrlFormDialog>();
    ASSERT_NE(form, nullptr);
    // There is nothing to go back to while the stored address is the default, so the button is not
    // built.
    EXPECT_EQ(form->resetButton(), nullptr);
    retype(form->field(), QString());
    click(form->submitButton());
    EXPECT_EQ(dialog<UpdateGeoUrlFormDialog>(), form) << "an empty field closed the dialog";
    // An address without a scheme is not empty, so it gets past the first check and is refused by
    // the second.
    retype(form->field(), QStringLiteral("mirror.example/geosite.dat"));
    click(form->submitButton());
    EXPECT_TRUE(dialogTexts().contains(QStringLiteral("Invalid url")));
    EXPECT_TRUE(dialogTexts().contains(QStringLiteral("GEOSITE")));
    // Neither refusal has stored anything.
    EXPECT_EQ(patch().geoXUrl, GeoXUrl{});
    tapBarrier();

    change(patchClashConfigProvider,
           [](PatchClashConfig& c) { c.geoXUrl.geosite = QStringLiteral("https://b.example/g"); });
    click(geoRow("GEOSITE")->editChip());
    // The pointer is fetched again, because the earlier form belonged to a dialog that has been
    // dismissed.
    form = dialog<UpdateGeoUrlFormDialog>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->resetButton(), nullptr);
    click(form->resetButton());
    // Comparing the whole structure shows that the reset gave back the default and left the other
    // addresses alone.
    EXPECT_EQ(patch().geoXUrl, GeoXUrl{});
}

// ---- The pages as a person sees them ----

struct ShotCase {
    // Goes into the picture names and the test names. It repeats between the widths, so both add
    // the width to it.
    const char* name;
    int width;
    ThemeMode mode;
};

void PrintTo(const ShotCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsPagesAcceptance : public NetworkSettings,
                                public ::testing::WithParamInterface<ShotCase> {
public:
    void back() {
        // Closes whatever route is on top, dialog or page, so each call has to match exactly one
        // open route.
        Navigator::popRouteOf(navigator()->topRoute()->view());
        drawFrames(30);
    }
};

// Visits the pages in one run and takes a picture of each, so every page has to be left again
// before the next one opens.
TEST_P(SettingsPagesAcceptance, Screenshots) {
    const ShotCase& c = GetParam();
    // The reply is held back for 3000 ms, long enough to draw frames and take the picture of a
    // running download.
    coreFiles.setScript({{"geoFiles", {{"GEOIP.dat", 1536}}},
                         {"methods", {{"updateGeoData", {{"delayMs", 3000}}}}}});
    ASSERT_TRUE(mountAt({c.width, 760}));
    ASSERT_TRUE(importProfile(kProfile));
    updateSetting(themeSettingProvider, [&](ThemeProps& p) { p.themeMode = c.mode; });
    drawFrames(30);
    // Width first, then name, as in network_1000_light.
    const QString suffix = QStringLiteral("_%1_%2").arg(c.width).arg(QLatin1String(c.name));

    // The size is passed again so that opening the page keeps the width of the case.
    ASSERT_TRUE(open<AdvancedConfigView>(QSize(c.width, 760)));
    tapRow(QStringLiteral("NetworkItem"));
    drawFrames(40);
    EXPECT_NE(find<NetworkListView>(), nullptr);
    shot(QStringLiteral("network") + suffix);
    back();
    tapRow(QStringLiteral("DnsItem"));
    drawFrames(40);
    EXPECT_NE(find<DnsListView>(), nullptr);
    shot(QStringLiteral("dns") + suffix);
    back();
    // The second call leaves the advanced page itself, which the DNS page was opened from.
    back();

    change(excludeSSIDsProvider, [](QList<QString>& names) {
        // The last name has 32 characters, the most the dialog accepts, to show how the row copes
        // with the longest one.
        names = {"home", "office-5G", QString(32, 'w')};
    });
    OnDemandView* wifiPage = open<OnDemandView>();
    ASSERT_NE(wifiPage, nullptr);
    wifiPage->_handleSelected(QStringLiteral("office-5G"));
    drawFrames(30);
    shot(QStringLiteral("wifi_selected") + suffix);
    back();

    // Set before the bindings are stored, so the row with A appears as refused in the picture.
    hotKeys.refusedKeys = {kA};
    change(hotKeyActionsProvider, [](QList<HotKeyAction>& list) {
        list = {{HotAction::start, kK, {KeyboardModifier::control, KeyboardModifier::alt}},
                {HotAction::mode, kA, {KeyboardModifier::control}}};
    });
    ASSERT_TRUE(open<HotKeyView>());
    drawFrames(20);
    shot(QStringLiteral("hotkeys_refused") + suffix);
    tapRow(QStringLiteral("HotKeyItem_view"));
    drawFrames(20);
    auto* recorder = find<HotKeyRecorder>();
    ASSERT_NE(recorder, nullptr);
    // The two modifiers come first and K last, so the recorder shows a full combination.
    for (const qint64 usage : {kControl, kShift, kK}) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, keys->keycodeOf(usage), 0,
                       0);
        QApplication::sendEvent(recorder, &down);
    }
    drawFrames(30);
    shot(QStringLiteral("hotkey_recorder") + suffix);
    tapBarrier();
    back();

    ASSERT_TRUE(open<ResourcesView>());
    auto* geo = find<GeoDataListItem>(QStringLiteral("GeoDataListItem_GEOIP"));
    ASSERT_NE(geo, nullptr);
    click(geo->syncChip());
    drawFrames(20);
    // Confirms that the picture is taken during the download and not after it.
    EXPECT_TRUE(geo->isUpdating());
    shot(QStringLiteral("resources_syncing") + suffix);
    ASSERT_TRUE(settle([&] { return !geo->isUpdating(); }, 20000));
    drawFrames(20);
    shot(QStringLiteral("resources_synced") + suffix);
}

// Both themes at a wide and a narrow window.
INSTANTIATE_TEST_SUITE_P(SettingsPagesAcceptanceTest, SettingsPagesAcceptance,
                         ::testing::Values(ShotCase{"light", 1000, ThemeMode::light},
                                           ShotCase{"dark", 1000, ThemeMode::dark},
                                           ShotCase{"light", 500, ThemeMode::light},
                                           ShotCase{"dark", 500, ThemeMode::dark}),
                         [](const auto& info) {
                             // Gives light_1000 and light_500; the name alone would occur twice,
                             // and gtest demands unique names.
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace ostrune::test
