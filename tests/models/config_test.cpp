/*
 * Pins how the stored settings record, Config, is read, repaired and written. Damage has graded
 * effects: some values make the whole read throw with a message and a path, some reset the group
 * they belong to, and a bad dashboard card resets just its list. Most tests are tables of JSON
 * fragments handed to checkDamageCases, which compares the result with a default Config altered by
 * `changed`, or the thrown error with an expected text. A golden file fixes the written default,
 * and round trips cover a filled record, with the WebDAV password as the one value that is
 * deliberately lost.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "models/config.h"
#include "models/record_json.h"
#include "print.h"
#include "read_error.h"
#include "test_paths.h"

namespace ostrune {
namespace {

// Gives an empty array when the file cannot be opened, so the caller has to check for that before
// it parses. The file is opened without text mode, which leaves its line endings untouched for the
// exact comparison.
QByteArray goldenDefaultConfig() {
    QFile file(ostrune::test::sourcePath(QStringLiteral("tests/models/data/default_config.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Builds an expected record by applying a change to a default Config. An empty function is allowed
// and means no change, which lets a table write `{}` for a fragment that reads as the default.
Config changed(const std::function<void(Config&)>& change) {
    Config config;
    // Calling an empty std::function would throw std::bad_function_call.
    if (change)
        change(config);
    return config;
}

// Changing a default value, a key name or the order of the keys makes this test fail until the
// golden file is brought in line.
TEST(ConfigTest, DefaultJsonMatchesTheGoldenFileAndReadsBack) {
    const QByteArray golden = goldenDefaultConfig();
    // Stops here when the file is missing, since an empty text would otherwise fail further down
    // as a parse error that hides the cause.
    ASSERT_FALSE(golden.isEmpty());
    // The text is compared byte for byte, so the two-space indent and the closing line break
    // belong to the expected format.
    const std::string written = Config{}.toJson().dump(2) + "\n";
    EXPECT_EQ(written, golden.toStdString());

    // Three inputs lead to the default record: the golden file, an empty object, and a null handed
    // to realFromJson.
    EXPECT_EQ(Config::fromJson(Json::parse(golden.toStdString())), Config{});
    EXPECT_EQ(Config::fromJson(Json::object()), Config{});
    EXPECT_EQ(Config::realFromJson(Json(nullptr)), Config{});
    // The default record is the fallback theme, not the bare ThemeProps.
    EXPECT_EQ(Config{}.themeProps.primaryColor, defaultPrimaryColor);
    EXPECT_EQ(Config{}.davProps, std::nullopt);
}

// Sends a record with values in each group through text and back. It includes the awkward ones: an
// id too large for a double, repeated list entries, an emptied list, and optional fields without a
// value.
TEST(ConfigTest, FilledConfigRoundTrips) {
    const Config config = changed([](Config& c) {
        c.currentProfileId = 1234567890123456789;
        c.overrideDns = true;
        // The modifiers are given as shift, alt and are written as alt, shift: they form a set, so
        // the order in which they were entered is not kept.
        c.hotKeyActions = {{HotAction::tun, 44, {KeyboardModifier::shift, KeyboardModifier::alt}},
                           {HotAction::view, std::nullopt, {}}};
        c.appSettingProps.locale = "zh_CN";
        // The same card twice on purpose. Cards are a list, and a repeated one must not be merged.
        c.appSettingProps.dashboardWidgets = {DashboardWidget::memoryInfo,
                                              DashboardWidget::memoryInfo};
        c.appSettingProps.restoreStrategy = RestoreStrategy::override;
        // The password is left empty because toJson omits it; any other value would make the
        // comparison below fail.
        c.davProps = DAVProps{"https://dav.example/remote.php", "me", "", "ostrune.zip"};
        // An empty list is a stored choice and has to read back as empty.
        c.networkProps.bypassDomain = {};
        c.networkProps.routeMode = RouteMode::bypassPrivate;
        c.vpnProps.accessControlProps.acceptList = {"com.example.app"};
        c.vpnProps.accessControlProps.sort = AccessSortType::time;
        // The default record has a seed colour, so this checks that a written null reads as no
        // colour and is not replaced by the default.
        c.themeProps.primaryColor = std::nullopt;
        c.themeProps.schemeVariant = DynamicSchemeVariant::fruitSalad;
        c.themeProps.textScale = {true, 1.2};
        c.proxiesStyleProps.cardType = ProxyCardType::min;
        // Width, height, top and left, in that order. A negative position is valid, and a missing
        // one stays missing.
        c.windowProps = {1024.5, 768, -20, std::nullopt};
        c.patchClashConfig.mixedPort = 7891;
        c.patchClashConfig.hosts = {{"router.lan", "192.168.1.1"}};
        c.beginnerHomeProps.onboardingDismissed = true;
        c.excludeSSIDs = {"Office", "Home"};
    });
    const Json written = config.toJson();
    // Goes through dumped text rather than the Json value itself, so number formatting and text
    // encoding are part of the check.
    EXPECT_EQ(Config::fromJson(Json::parse(written.dump())), config);
    EXPECT_EQ(written["hotKeyActions"].dump(),
              R"([{"action":"tun","key":44,"modifiers":["alt","shift"]},)"
              R"({"action":"view","key":null,"modifiers":[]}])");
    EXPECT_EQ(written["davProps"].dump(),
              R"({"uri":"https://dav.example/remote.php","user":"me","fileName":"ostrune.zip"})");
}

// A settings fragment with its expected outcome: either a change to the default Config or an error
// text. Since error defaults to null, a case with two values describes a successful read.
struct DamageCase {
    const char* json;
    // The record the fragment reads as, from the default Config; unused when error is set.
    std::function<void(Config&)> change;
    const char* error = nullptr;
};

// Runs each case on its own and keeps going after a failure, with the fragment added to the
// failure output by SCOPED_TRACE. Cases with an error text must throw exactly that; the others
// must equal the default Config with the change applied, which also proves that no other field
// moved.
void checkDamageCases(const QList<DamageCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Parsed outside the try block: a fragment that is not valid JSON is a mistake in the
        // table and must not pass for damage the reader handles.
        const Json json = Json::parse(c.json);
        if (c.error) {
            EXPECT_EQ(readError([&] { Config::fromJson(json); }), QString::fromUtf8(c.error));
            continue;
        }
        // An unexpected JsonReadError is turned into a failure that describes it, so that the
        // remaining cases are still checked.
        try {
            EXPECT_EQ(Config::fromJson(json), changed(c.change));
        } catch (const JsonReadError& error) {
            ADD_FAILURE() << error.describe().toStdString();
        }
    }
}

// Null counts as absent for each top-level key, and unknown keys are ignored. Values of the wrong
// type throw: unlike a proxy group, the settings accept neither `7` in quotes as a number nor
// `true` in quotes as a boolean. A fraction is cut, so 7.9 gives 7.
TEST(ConfigTest, TopLevelFieldsReadStrictly) {
    checkDamageCases({
        {R"({"currentProfileId": null, "overrideDns": null, "hotKeyActions": null,
             "appSettingProps": null, "davProps": null, "networkProps": null, "vpnProps": null,
             "themeProps": null, "proxiesStyleProps": null, "windowProps": null,
             "patchClashConfig": null, "beginnerHomeProps": null, "excludeSSIDs": null})",
         {}},
        {R"({"currentProfileId": 1234567890123456789, "overrideDns": true, "unknown": 1})",
         [](Config& c) {
             c.currentProfileId = 1234567890123456789;
             c.overrideDns = true;
         }},
        {R"({"currentProfileId": 7.9})", [](Config& c) { c.currentProfileId = 7; }},
        {R"({"excludeSSIDs": ["Home", "Home", "Café"]})",
         [](Config& c) {
             // Repeated names stay in the list, and so does their order.
             c.excludeSSIDs = {"Home", "Home", "Café"};
         }},
        {R"({"currentProfileId": "7"})", {}, "expected a number, found a text @ currentProfileId"},
        {R"({"overrideDns": "true"})", {}, "expected a boolean, found a text @ overrideDns"},
        {R"({"excludeSSIDs": "Home"})", {}, "expected an array, found a text @ excludeSSIDs"},
        {R"({"excludeSSIDs": ["Home", null]})",
         {},
         "expected a text, found null @ excludeSSIDs[1]"},
    });
    // When the root itself has the wrong type the path is empty, which is why the expected text
    // ends right after the `@`.
    EXPECT_EQ(readError([] { Config::fromJson(Json::array()); }),
              "expected an object, found an array @ ");
    // realFromJson takes a null as the default record, as checked earlier, but not a text.
    EXPECT_EQ(readError([] { Config::realFromJson(Json("config")); }),
              "expected an object, found a text @ ");
}

// One bad hot key throws away the whole read instead of being skipped. An entry needs its action
// alone: in the second case `{"action": "start"}` gets through without key or modifiers, and the
// error names the entry after it.
TEST(ConfigTest, HotKeyActionsFailTheWholeRead) {
    checkDamageCases({
        {R"({"hotKeyActions": [{"action": "mode", "key": 30, "modifiers": ["meta", "fn", "meta"]}]})",
         [](Config& c) {
             // The stored modifiers are meta, fn, meta. The set drops the repeat, and the order
             // does not matter for equality.
             c.hotKeyActions = {
                 {HotAction::mode, 30, {KeyboardModifier::fn, KeyboardModifier::meta}}};
         }},
        {R"({"hotKeyActions": [{"action": "start"}, {"key": 4}]})",
         {},
         "A value must be provided. Supported values: start, view, mode, proxy, tun @ "
         "hotKeyActions[1].action"},
        {R"({"hotKeyActions": [{"action": "quit"}]})",
         {},
         "`quit` is not one of the supported values: start, view, mode, proxy, tun @ "
         "hotKeyActions[0].action"},
        {R"({"hotKeyActions": [{"action": "view", "modifiers": ["hyper"]}]})",
         {},
         "`hyper` is not one of the supported values: alt, capsLock, control, fn, meta, shift @ "
         "hotKeyActions[0].modifiers[0]"},
        {R"({"hotKeyActions": {"action": "view"}})",
         {},
         "expected an array, found an object @ hotKeyActions"},
    });
}

// Three degrees of damage meet in this group. If it is not an object, the whole read throws; if a
// value inside has the wrong type or an unknown name, the group goes back to its defaults; if a
// card in the list is bad, only the list does.
TEST(ConfigTest, AppSettingsFallBackWholeWhenDamaged) {
    checkDamageCases({
        {R"({"appSettingProps": {"locale": "ja", "autoRun": true, "testUrl": "http://t/204",
                                 "restoreStrategy": "override", "showTrayTitle": false}})",
         [](Config& c) {
             c.appSettingProps.locale = "ja";
             c.appSettingProps.autoRun = true;
             c.appSettingProps.testUrl = "http://t/204";
             c.appSettingProps.restoreStrategy = RestoreStrategy::override;
             c.appSettingProps.showTrayTitle = false;
         }},
        // One bad value resets the whole group; the other groups keep what was stored.
        {R"({"appSettingProps": {"locale": "ja", "autoRun": "yes"}, "overrideDns": true,
             "networkProps": {"systemProxy": false}})",
         [](Config& c) {
             // The valid locale `ja` is absent here because it is given up together with the bad
             // autoRun.
             c.overrideDns = true;
             c.networkProps.systemProxy = false;
         }},
        {R"({"appSettingProps": {"autoRun": true, "restoreStrategy": "merge"}})", {}},
        {R"({"appSettingProps": {"autoRun": true, "locale": 3}})", {}},
        // A card list that is not a list at all is damage of the group.
        {R"({"appSettingProps": {"autoRun": true, "dashboardWidgets": "networkSpeed"}})", {}},
        {R"({"appSettingProps": {"autoRun": true, "dashboardWidgets": {}}})", {}},
        // One bad card resets the list alone.
        {R"({"appSettingProps": {"autoRun": true, "dashboardWidgets": ["networkSpeed", "clock"]}})",
         [](Config& c) { c.appSettingProps.autoRun = true; }},
        {R"({"appSettingProps": []})", {}, "expected an object, found an array @ appSettingProps"},
        {R"({"appSettingProps": "default"})",
         {},
         "expected an object, found a text @ appSettingProps"},
    });
}

// Calls the list reader directly, so its own fallback is seen without that of the surrounding
// settings group.
TEST(ConfigTest, DashboardCardListResetsAsAWhole) {
    using W = DashboardWidget;
    const QList<W> defaults = AppSettingProps::defaultDashboardWidgets();
    // Fixes the default cards and their order first, because several cases below only say
    // `defaults` and would otherwise accept whatever the function returns.
    ASSERT_EQ(defaults,
              (QList<W>{W::networkSpeed, W::systemProxyButton, W::tunButton, W::outboundMode,
                        W::networkDetection, W::trafficUsage, W::intranetIp}));
    struct Case {
        const char* json;
        QList<W> expected;
    };
    // An empty list is kept as empty, while null means the defaults. One unknown card discards the
    // valid ones next to it, and names are case-sensitive, so `NetworkSpeed` is unknown.
    const QList<Case> cases = {
        {"null", defaults},
        {"[]", {}},
        {R"(["tunButton", "memoryInfo", "tunButton"])",
         {W::tunButton, W::memoryInfo, W::tunButton}},
        {R"(["networkSpeed", "notACard"])", defaults},
        {R"(["networkSpeed", 3])", defaults},
        {R"(["networkSpeed", null])", defaults},
        {R"(["NetworkSpeed"])", defaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(AppSettingProps::dashboardWidgetsSafeFormJson(Json::parse(c.json)), c.expected);
    }
    // A value that is no list throws from this function. Inside appSettingProps the same damage
    // ends as a reset of the group, so the exception is dealt with one level up.
    EXPECT_EQ(readError([] { AppSettingProps::dashboardWidgetsSafeFormJson(Json(true)); }),
              "expected an array, found a boolean @ ");
    EXPECT_EQ(AppSettingProps{}.toJson()["dashboardWidgets"].dump(),
              R"(["networkSpeed","systemProxyButton","tunButton","outboundMode",)"
              R"("networkDetection","trafficUsage","intranetIp"])");
}

// There are two different defaults. With no stored theme, or a damaged one, the result is the
// fallback record with its seed colour; a stored theme that merely lacks keys takes them from a
// plain ThemeProps.
TEST(ConfigTest, ThemeFallsBackToTheSeededRecord) {
    // The later damaged fragments store a null primaryColor on purpose. If just the bad value were
    // replaced, that null would survive and the record would differ from the default, which has a
    // colour.
    checkDamageCases({
        // A stored theme without a seed colour keeps none: the system accent colour is used.
        {R"({"themeProps": {"themeMode": "light"}})",
         [](Config& c) {
             // Clears the theme first, because the Config built by `changed` starts with the
             // fallback theme and its seed colour.
             c.themeProps = ThemeProps{};
             c.themeProps.themeMode = ThemeMode::light;
         }},
        {R"({"themeProps": {"primaryColor": 4278190335, "primaryColors": [],
                            "schemeVariant": "tonalSpot", "pureBlack": true,
                            "textScale": {"enable": true, "scale": 1}}})",
         [](Config& c) {
             // 4278190335 is 0xFF0000FF: 4278190080 for the top byte plus 255 for the lowest. The
             // stored empty colour list stays empty, the missing themeMode gives dark, and the
             // whole number 1 is accepted as the scale 1.0.
             c.themeProps = {0xFF0000FF, {}, ThemeMode::dark, DynamicSchemeVariant::tonalSpot, true,
                             {true, 1.0}};
         }},
        {R"({"themeProps": {"themeMode": "dusk", "pureBlack": true}, "overrideDns": true})",
         [](Config& c) { c.overrideDns = true; }},
        {R"({"themeProps": {"primaryColor": null, "primaryColors": [1, "red"]}})", {}},
        {R"({"themeProps": {"primaryColor": null, "textScale": {"scale": "big"}}})", {}},
        {R"({"themeProps": {"primaryColor": null, "schemeVariant": "TonalSpot"}})", {}},
        {R"({"themeProps": "dark"})", {}, "expected an object, found a text @ themeProps"},
    });
}

// In these groups a wrong type or an unknown name throws, with the full path down to nested
// values. The last case is the exception: an unknown tun stack does not fail the read but puts the
// group back to its default, while overrideDns keeps its stored value.
TEST(ConfigTest, StrictGroupsFailTheWholeRead) {
    checkDamageCases({
        {R"({"networkProps": {"systemProxy": false, "routeMode": "bypassPrivate"}})",
         [](Config& c) {
             c.networkProps.systemProxy = false;
             c.networkProps.routeMode = RouteMode::bypassPrivate;
         }},
        {R"({"vpnProps": {"enable": false, "accessControlProps": {"mode": "acceptSelected",
                                                                  "rejectList": ["a"]}}})",
         [](Config& c) {
             // The nested group is read key by key as well: the keys it does not mention keep
             // their defaults.
             c.vpnProps.enable = false;
             c.vpnProps.accessControlProps.mode = AccessControlMode::acceptSelected;
             c.vpnProps.accessControlProps.rejectList = {"a"};
         }},
        {R"({"proxiesStyleProps": {"type": "list", "sortType": "delay", "layout": "tight",
                                   "iconStyle": "icon", "cardType": "shrink"}})",
         [](Config& c) {
             c.proxiesStyleProps = {ProxiesType::list, ProxiesSortType::delay, ProxiesLayout::tight,
                                    ProxiesIconStyle::icon, ProxyCardType::shrink};
         }},
        {R"({"windowProps": {"width": 800, "height": 600.5, "top": 10, "left": null}})",
         [](Config& c) {
             // Whole numbers and fractions are both accepted for the window, and a null position
             // means that none is known.
             c.windowProps = {800, 600.5, 10, std::nullopt};
         }},
        {R"({"networkProps": {"routeMode": "direct"}})",
         {},
         "`direct` is not one of the supported values: bypassPrivate, config @ "
         "networkProps.routeMode"},
        {R"({"networkProps": {"bypassDomain": ["localhost", 1]}})",
         {},
         "expected a text, found a number @ networkProps.bypassDomain[1]"},
        {R"({"networkProps": "on"})", {}, "expected an object, found a text @ networkProps"},
        {R"({"vpnProps": {"accessControlProps": {"sort": "size"}}})",
         {},
         "`size` is not one of the supported values: none, name, time @ "
         "vpnProps.accessControlProps.sort"},
        {R"({"vpnProps": {"ipv6": 1}})", {}, "expected a boolean, found a number @ vpnProps.ipv6"},
        {R"({"proxiesStyleProps": {"type": "grid"}})",
         {},
         "`grid` is not one of the supported values: tab, list @ proxiesStyleProps.type"},
        {R"({"windowProps": {"width": "800"}})",
         {},
         "expected a number, found a text @ windowProps.width"},
        {R"({"windowProps": [800, 600]})", {}, "expected an object, found an array @ windowProps"},
        {R"({"patchClashConfig": {"log-level": "verbose"}})",
         {},
         "`verbose` is not one of the supported values: debug, info, warning, error, silent @ "
         "patchClashConfig.log-level"},
        {R"({"patchClashConfig": {"tun": {"enable": true, "stack": "lwip"}}, "overrideDns": true})",
         [](Config& c) { c.overrideDns = true; }},
    });
    // The strict groups read no object as their default; the settings reader never hands them
    // one, so check it directly.
    EXPECT_EQ(NetworkProps::fromJson(Json(nullptr)), NetworkProps{});
    EXPECT_EQ(VpnProps::fromJson(Json(nullptr)), VpnProps{});
    EXPECT_EQ(ProxiesStyleProps::fromJson(Json(nullptr)), ProxiesStyleProps{});
    EXPECT_EQ(WindowProps::fromJson(Json(nullptr)), WindowProps{});
}

// The most lenient group: a number for modules and a text for recommendations do not throw, and
// the valid onboardingDismissed next to them is kept. The group itself still has to be an object.
TEST(ConfigTest, BeginnerHomeGroupReadsTolerantlyInsideTheSettings) {
    checkDamageCases({
        {R"({"beginnerHomeProps": {"onboardingDismissed": true, "modules": 3,
                                   "recommendations": "none"}})",
         [](Config& c) { c.beginnerHomeProps.onboardingDismissed = true; }},
        {R"({"beginnerHomeProps": ["dailyMode"]})",
         {},
         "expected an object, found an array @ beginnerHomeProps"},
    });
}

// The password is accepted on reading but left out on writing, so it has to be kept by some other
// means than this JSON. Uri and user are required, unlike the two remaining fields.
TEST(ConfigTest, DavPasswordStaysOutOfEveryWrittenForm) {
    checkDamageCases({
        {R"({"davProps": {"uri": "https://dav.example/", "user": "me"}})",
         [](Config& c) {
             // A missing password reads as an empty text and a missing file name as backup.zip.
             c.davProps = DAVProps{"https://dav.example/", "me", "", "backup.zip"};
         }},
        // Settings written by older versions still hold the password.
        {R"({"davProps": {"uri": "u", "user": "me", "password": "old", "fileName": "b.zip"}})",
         [](Config& c) {
             c.davProps = DAVProps{"u", "me", "old", "b.zip"};
         }},
        {R"({"davProps": {"uri": "u"}})", {}, "a value must be provided @ davProps.user"},
        {R"({"davProps": {"uri": 1, "user": "me"}})",
         {},
         "expected a text, found a number @ davProps.uri"},
        {R"({"davProps": {"uri": "u", "user": "me", "password": 1234}})",
         {},
         "expected a text, found a number @ davProps.password"},
    });

    // A password that occurs nowhere else in the record, so that searching the output for it is
    // conclusive.
    const DAVProps dav{"https://dav.example/", "me", "hunter2", "backup.zip"};
    const Config config = changed([&](Config& c) { c.davProps = dav; });
    EXPECT_EQ(toString(dav), "DAVProps(uri: https://dav.example/, user: me, fileName: backup.zip)");
    // Covers the account's own JSON, the JSON of the whole Config and its text form. The latter
    // two matter because the account is nested in them and would carry the password along.
    for (const QString& written : {fromStdString(dav.toJson().dump()),
                                   fromStdString(config.toJson().dump()), toString(config)}) {
        // Looks for the value and for the key name, since even an empty or masked password entry
        // would count as a change of format.
        EXPECT_FALSE(written.contains("hunter2")) << written.toStdString();
        EXPECT_FALSE(written.contains("password")) << written.toStdString();
    }
    // Read back from its JSON, the account has lost the password, so it is another record.
    const Config reread = Config::fromJson(config.toJson());
    EXPECT_EQ(reread.davProps->password, "");
    // The password takes part in equality, so a Config read back from its JSON differs from the
    // one in memory as long as a password was set.
    EXPECT_NE(reread, config);
    // Clearing the password on a copy of the account gives an equal record, which proves that
    // nothing else was lost.
    EXPECT_EQ(reread, changed([&](Config& c) {
                  c.davProps = copyWith(dav, [](DAVProps& d) { d.password.clear(); });
              }));
}

// A side of zero or less counts as unknown, and then the whole size is replaced, not just that
// side: 0 by 900 gives 680 by 580 and not 680 by 900. There is no lower limit beyond that, so 1 by
// 1 is returned as it is.
TEST(ConfigTest, WindowSizeFallsBackUntilBothSidesAreKnown) {
    const auto window = [](double width, double height) {
        WindowProps props;
        props.width = width;
        props.height = height;
        return props;
    };
    const QList<std::pair<WindowProps, QSizeF>> cases = {
        {window(0, 900), {680, 580}},         {window(900, 0), {680, 580}},
        {window(-5, 700), {680, 580}},        {window(1, 1), {1, 1}},
        {window(1280.5, 800), {1280.5, 800}},
    };
    for (const auto& [props, size] : cases)
        EXPECT_EQ(WindowPropsExt::size(props), size) << toString(props).toStdString();
}

// The text form has fixed conventions: an enumeration value carries its type name, a double always
// shows a decimal part, and a missing value is printed as null.
TEST(ConfigTest, TextFormNamesEnumerationsAndShowsDoubles) {
    // Colours are printed as decimal integers. The seed colour 4292395203 is also the sixth entry
    // of the list.
    EXPECT_EQ(toString(ThemeProps::fallback()),
              "ThemeProps(primaryColor: 4292395203, primaryColors: [4286141768, 4278430196, "
              "4294967040, 4290496972, 4289450903, 4292395203, 4284896144], themeMode: "
              "ThemeMode.dark, schemeVariant: DynamicSchemeVariant.content, pureBlack: false, "
              "textScale: TextScale(enable: false, scale: 1.0))");
    // The whole numbers 680 and 580 show that `.0` is added, and 12.5 that an existing fraction is
    // left alone.
    EXPECT_EQ(toString(WindowProps{680, 580, std::nullopt, 12.5}),
              "WindowProps(width: 680.0, height: 580.0, top: null, left: 12.5)");
    // The modifiers are given as shift, control and printed as control, shift, in the set's own
    // order, so equal sets give equal texts.
    EXPECT_EQ(toString(HotKeyAction{
                  HotAction::proxy, 4, {KeyboardModifier::shift, KeyboardModifier::control}}),
              "HotKeyAction(action: HotAction.proxy, key: 4, modifiers: "
              "{KeyboardModifier.control, KeyboardModifier.shift})");
}

}  // namespace
}  // namespace ostrune
