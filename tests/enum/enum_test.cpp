/*
 * Pins the enumeration tables and the helpers built on them: names, wire texts, lookups, JSON
 * reading and writing, and the properties attached to single values. Most tests hold a literal
 * table of expected rows and walk it beside the values that enumValues() yields, so a reordered,
 * renamed or missing value shows up as a mismatch. The name, the wire text and the text from
 * value() are separate forms that may differ for one value, and the tests check which function
 * accepts or returns which form. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "enum/enum_ext.h"
#include "models/record_json.h"
#include "print.h"

namespace ostrune {
namespace {

// "Name: a b c | wire: x, y, z"
template <Enumeration E>
QString describe() {
    // Names are joined with spaces and wire texts with commas, so one line shows both the order
    // and the spelling of an enumeration's values.
    QStringList names;
    for (E value : enumValues<E>())
        names.append(enumName(value));
    return enumTypeName<E>() + QLatin1String(": ") + names.join(QLatin1Char(' ')) +
           QLatin1String(" | wire: ") + enumWireList<E>();
}

// Compares each enumeration with a one-line description of it. The two lists are matched by
// position, so a new enumeration needs its describe() call and its expected text at the same
// index.
TEST(EnumTablesTest, ValuesInOrderWithTheirWireTexts) {
    const QStringList actual = {
        describe<ActionMethod>(),
        describe<CoreEventType>(),
        describe<ResultType>(),
        describe<CoreStatus>(),
        describe<AuthorizeCode>(),
        describe<RuleTarget>(),
        describe<RuleScene>(),
        describe<GroupType>(),
        describe<GroupName>(),
        describe<Mode>(),
        describe<LogLevel>(),
        describe<FindProcessMode>(),
        describe<GeodataLoader>(),
        describe<ExternalControllerStatus>(),
        describe<TunStack>(),
        describe<DnsMode>(),
        describe<RouteMode>(),
        describe<OverwriteType>(),
        describe<ProfileType>(),
        describe<RestoreStrategy>(),
        describe<RestoreOption>(),
        describe<DashboardWidget>(),
        describe<SupportPlatform>(),
        describe<HotAction>(),
        describe<KeyboardModifier>(),
        describe<ProxiesType>(),
        describe<ProxiesSortType>(),
        describe<ProxiesLayout>(),
        describe<ProxyCardType>(),
        describe<ProxiesIconStyle>(),
        describe<AccessControlMode>(),
        describe<AccessSortType>(),
        describe<PageLabel>(),
        describe<NavigationItemMode>(),
        describe<ViewMode>(),
        describe<ItemPosition>(),
        describe<CommonCardType>(),
        describe<SheetType>(),
        describe<ChipType>(),
        describe<TrafficUnit>(),
        describe<Language>(),
        describe<FunctionTag>(),
        describe<LoadingTag>(),
        describe<QueryTag>(),
        describe<WifiSsidPermission>(),
        describe<ConnectivityKind>(),
        describe<SmartProxyProbeEventType>(),
    };
    // The two halves of a line differ for four enumerations: ResultType is written as numbers,
    // GroupType and DnsMode use hyphenated lower-case texts, and ExternalControllerStatus uses an
    // empty text and an address. For the others a value's name is also its wire text, so renaming
    // such a value changes what is stored or sent.
    const QStringList expected = {
        "ActionMethod: message initClash getIsInit forceGc shutdown validateConfig updateConfig "
        "getConfig getProxies changeProxy getTraffic getTotalTraffic resetTraffic asyncTestDelay "
        "getConnections closeConnections resetConnections closeConnection getExternalProviders "
        "getExternalProvider updateGeoData updateExternalProvider sideLoadExternalProvider "
        "startLog stopLog startListener stopListener getCountryCode getMemory crash setupConfig "
        "deleteFile setState startTun stopTun getRunTime updateDns getAndroidVpnOptions "
        "getCurrentProfileName | wire: message, initClash, getIsInit, forceGc, shutdown, "
        "validateConfig, updateConfig, getConfig, getProxies, changeProxy, getTraffic, "
        "getTotalTraffic, resetTraffic, asyncTestDelay, getConnections, closeConnections, "
        "resetConnections, closeConnection, getExternalProviders, getExternalProvider, "
        "updateGeoData, updateExternalProvider, sideLoadExternalProvider, startLog, stopLog, "
        "startListener, stopListener, getCountryCode, getMemory, crash, setupConfig, deleteFile, "
        "setState, startTun, stopTun, getRunTime, updateDns, getAndroidVpnOptions, "
        "getCurrentProfileName",
        "CoreEventType: log delay request loaded crash | wire: log, delay, request, loaded, crash",
        "ResultType: success error | wire: 0, -1",
        "CoreStatus: connecting connected disconnected | wire: connecting, connected, disconnected",
        "AuthorizeCode: none success error | wire: none, success, error",
        "RuleTarget: DIRECT REJECT | wire: DIRECT, REJECT",
        "RuleScene: added disabled custom | wire: added, disabled, custom",
        "GroupType: Selector URLTest Fallback LoadBalance Relay | wire: select, url-test, "
        "fallback, load-balance, relay",
        "GroupName: GLOBAL | wire: GLOBAL",
        "Mode: rule global direct | wire: rule, global, direct",
        "LogLevel: debug info warning error silent | wire: debug, info, warning, error, silent",
        "FindProcessMode: always off | wire: always, off",
        "GeodataLoader: standard memconservative | wire: standard, memconservative",
        "ExternalControllerStatus: close open | wire: , 127.0.0.1:9090",
        "TunStack: gvisor system mixed | wire: gvisor, system, mixed",
        "DnsMode: normal fakeIp redirHost hosts | wire: normal, fake-ip, redir-host, hosts",
        "RouteMode: bypassPrivate config | wire: bypassPrivate, config",
        "OverwriteType: standard script custom | wire: standard, script, custom",
        "ProfileType: file url | wire: file, url",
        "RestoreStrategy: compatible override | wire: compatible, override",
        "RestoreOption: all onlyProfiles | wire: all, onlyProfiles",
        "DashboardWidget: networkSpeed outboundModeV2 outboundMode trafficUsage networkDetection "
        "tunButton vpnButton systemProxyButton intranetIp memoryInfo | wire: networkSpeed, "
        "outboundModeV2, outboundMode, trafficUsage, networkDetection, tunButton, vpnButton, "
        "systemProxyButton, intranetIp, memoryInfo",
        "SupportPlatform: Windows MacOS Linux Android | wire: Windows, MacOS, Linux, Android",
        "HotAction: start view mode proxy tun | wire: start, view, mode, proxy, tun",
        "KeyboardModifier: alt capsLock control fn meta shift | wire: alt, capsLock, control, fn, "
        "meta, shift",
        "ProxiesType: tab list | wire: tab, list",
        "ProxiesSortType: none delay name | wire: none, delay, name",
        "ProxiesLayout: loose standard tight | wire: loose, standard, tight",
        "ProxyCardType: expand shrink min | wire: expand, shrink, min",
        "ProxiesIconStyle: none standard icon | wire: none, standard, icon",
        "AccessControlMode: acceptSelected rejectSelected | wire: acceptSelected, rejectSelected",
        "AccessSortType: none name time | wire: none, name, time",
        "PageLabel: home dashboard recommendations proxies profiles tools logs requests resources "
        "connections | wire: home, dashboard, recommendations, proxies, profiles, tools, logs, "
        "requests, resources, connections",
        "NavigationItemMode: mobile desktop more | wire: mobile, desktop, more",
        "ViewMode: mobile laptop desktop | wire: mobile, laptop, desktop",
        "ItemPosition: start middle end startAndEnd | wire: start, middle, end, startAndEnd",
        "CommonCardType: plain filled | wire: plain, filled",
        "SheetType: page bottomSheet sideSheet | wire: page, bottomSheet, sideSheet",
        "ChipType: action delete | wire: action, delete",
        "TrafficUnit: B KB MB GB TB | wire: B, KB, MB, GB, TB",
        "Language: yaml javaScript json | wire: yaml, javaScript, json",
        "FunctionTag: updateConfig updateStatus updateGroups applyProfile savePreferences "
        "changeProxy checkIp handleWill updateDelay autoLaunch renderPause logs requests "
        "loadedProvider suspend | wire: updateConfig, updateStatus, updateGroups, applyProfile, "
        "savePreferences, changeProxy, checkIp, handleWill, updateDelay, autoLaunch, renderPause, "
        "logs, requests, loadedProvider, suspend",
        "LoadingTag: profiles backup_restore proxies batteryOptimization | wire: profiles, "
        "backup_restore, proxies, batteryOptimization",
        "QueryTag: proxies | wire: proxies",
        "WifiSsidPermission: granted denied permanentlyDenied | wire: granted, denied, "
        "permanentlyDenied",
        "ConnectivityKind: wifi ethernet vpn none | wire: wifi, ethernet, vpn, none",
        "SmartProxyProbeEventType: manualTest applyModeProbe startupProbe backgroundProbe "
        "connectivityChanged switchEvent | wire: manualTest, applyModeProbe, startupProbe, "
        "backgroundProbe, connectivityChanged, switchEvent",
    };
    // A fatal check, because the loop below indexes both lists with one counter and would run past
    // the end of a shorter expected list.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]);
    // Indexes start at 0, so the last of 39 methods has index 38. Adding a method changes both
    // numbers.
    EXPECT_EQ(enumCount<ActionMethod>(), 39u);
    EXPECT_EQ(enumIndex(ActionMethod::getCurrentProfileName), 38u);
    // The module holds 48 enumerations: the 47 above and RuleAction, checked on its own.
    EXPECT_EQ(actual.size() + 1, 48);
}

// Covers the text forms derived from a value and the two lookups back from text, which accept
// different spellings.
TEST(EnumTablesTest, TextFormsAndLookups) {
    EXPECT_EQ(enumText(RuleAction::DOMAIN_SUFFIX), "RuleAction.DOMAIN_SUFFIX");
    EXPECT_EQ(enumText(LogLevel::info), "LogLevel.info");
    // The enumerator carries a trailing underscore because delete is a C++ keyword; the text form
    // drops it.
    EXPECT_EQ(enumText(ChipType::delete_), "ChipType.delete");
    EXPECT_EQ(enumText(SheetType::bottomSheet), "SheetType.bottomSheet");
    EXPECT_EQ(enumText(DnsMode::fakeIp), "DnsMode.fakeIp");
    // Name and wire lookups don't overlap for this value: "fakeIp" is found by name, and the wire
    // lookup answers it with an empty optional instead of throwing.
    EXPECT_EQ(enumFromName<DnsMode>(u"fakeIp"), DnsMode::fakeIp);
    EXPECT_EQ(enumFromWire<DnsMode>(u"fakeIp"), std::nullopt);
    EXPECT_EQ(enumFromWire<DnsMode>(u"fake-ip"), DnsMode::fakeIp);
    // The empty string is a real wire text here, so it must be looked up like any other and not be
    // treated as a missing value.
    EXPECT_EQ(enumFromWire<ExternalControllerStatus>(u""), ExternalControllerStatus::close);
    // The prefix is chosen per enumeration: RestoreStrategy uses its own name in lower camel case,
    // while HotAction shortens to "action".
    EXPECT_EQ(textKey(RestoreStrategy::override), "restoreStrategy_override");
    EXPECT_EQ(textKey(HotAction::start), "action_start");
}

// Checks all properties of RuleAction row by row. The rows have to stand in the order of the
// enumeration, because row i is compared with value i.
TEST(EnumTablesTest, RuleActionTable) {
    // The name doubles as the expected wire text, so it has no field of its own; added tells
    // whether addedRuleActions() is to contain the action.
    struct Row {
        const char* name;
        const char* value;
        const char* descKey;
        bool hasParams;
        bool added;
    };
    // Seven rows have hasParams set, RULE_SET among them. Three rows have added cleared: RULE_SET,
    // SUB_RULE and MATCH. A source rule doesn't simply follow its counterpart: IP_CIDR has
    // parameters and SRC_IP_CIDR has none, yet IP_ASN and SRC_IP_ASN both do.
    const QList<Row> rows = {
        {"DOMAIN", "DOMAIN", "ruleActionDomainDesc", false, true},
        {"DOMAIN_SUFFIX", "DOMAIN-SUFFIX", "ruleActionDomainSuffixDesc", false, true},
        {"DOMAIN_KEYWORD", "DOMAIN-KEYWORD", "ruleActionDomainKeywordDesc", false, true},
        {"DOMAIN_WILDCARD", "DOMAIN-WILDCARD", "ruleActionDomainWildcardDesc", false, true},
        {"DOMAIN_REGEX", "DOMAIN-REGEX", "ruleActionDomainRegexDesc", false, true},
        {"GEOSITE", "GEOSITE", "ruleActionGeositeDesc", false, true},
        {"IP_CIDR", "IP-CIDR", "ruleActionIpCidrDesc", true, true},
        {"IP_CIDR6", "IP-CIDR6", "ruleActionIpCidr6Desc", true, true},
        {"IP_SUFFIX", "IP-SUFFIX", "ruleActionIpSuffixDesc", true, true},
        {"IP_ASN", "IP-ASN", "ruleActionIpAsnDesc", true, true},
        {"GEOIP", "GEOIP", "ruleActionGeoipDesc", true, true},
        {"SRC_GEOIP", "SRC-GEOIP", "ruleActionSrcGeoipDesc", false, true},
        {"SRC_IP_ASN", "SRC-IP-ASN", "ruleActionSrcIpAsnDesc", true, true},
        {"SRC_IP_CIDR", "SRC-IP-CIDR", "ruleActionSrcIpCidrDesc", false, true},
        {"SRC_IP_SUFFIX", "SRC-IP-SUFFIX", "ruleActionSrcIpSuffixDesc", false, true},
        {"DST_PORT", "DST-PORT", "ruleActionDstPortDesc", false, true},
        {"SRC_PORT", "SRC-PORT", "ruleActionSrcPortDesc", false, true},
        {"IN_PORT", "IN-PORT", "ruleActionInPortDesc", false, true},
        {"IN_TYPE", "IN-TYPE", "ruleActionInTypeDesc", false, true},
        {"IN_USER", "IN-USER", "ruleActionInUserDesc", false, true},
        {"IN_NAME", "IN-NAME", "ruleActionInNameDesc", false, true},
        {"PROCESS_PATH", "PROCESS-PATH", "ruleActionProcessPathDesc", false, true},
        {"PROCESS_PATH_WILDCARD", "PROCESS-PATH-WILDCARD", "ruleActionProcessPathWildcardDesc",
         false, true},
        {"PROCESS_PATH_REGEX", "PROCESS-PATH-REGEX", "ruleActionProcessPathRegexDesc", false, true},
        {"PROCESS_NAME", "PROCESS-NAME", "ruleActionProcessNameDesc", false, true},
        {"PROCESS_NAME_WILDCARD", "PROCESS-NAME-WILDCARD", "ruleActionProcessNameWildcardDesc",
         false, true},
        {"PROCESS_NAME_REGEX", "PROCESS-NAME-REGEX", "ruleActionProcessNameRegexDesc", false, true},
        {"UID", "UID", "ruleActionUidDesc", false, true},
        {"NETWORK", "NETWORK", "ruleActionNetworkDesc", false, true},
        {"DSCP", "DSCP", "ruleActionDscpDesc", false, true},
        {"RULE_SET", "RULE-SET", "ruleActionRuleSetDesc", true, false},
        {"AND", "AND", "ruleActionAndDesc", false, true},
        {"OR", "OR", "ruleActionOrDesc", false, true},
        {"NOT", "NOT", "ruleActionNotDesc", false, true},
        {"SUB_RULE", "SUB-RULE", "ruleActionSubRuleDesc", false, false},
        {"MATCH", "MATCH", "ruleActionMatchDesc", false, false},
    };
    const auto values = enumValues<RuleAction>();
    // Fatal for the same reason as in the first test: values[i] is read for every row. The cast
    // makes both sides unsigned, since Qt's size() is signed.
    ASSERT_EQ(values.size(), static_cast<std::size_t>(rows.size()));
    const QList<RuleAction> added = addedRuleActions();
    // Built from the rows during the loop, so it comes out in table order and checks the order of
    // addedRuleActions() as well as its content.
    QList<RuleAction> expectedAdded;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RuleAction action = values[i];
        const Row& row = rows[i];
        // Adds the row's name to any failure below, which would otherwise report just a line
        // shared by all the rows.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(enumName(action), row.name);
        EXPECT_EQ(enumWire(action), row.name);  // JSON and the database keep the underscore
        // This form has hyphens in place of underscores: DOMAIN_SUFFIX gives "DOMAIN-SUFFIX". For
        // one-word actions such as MATCH it equals the name.
        EXPECT_EQ(value(action), row.value);
        EXPECT_EQ(RuleActionExt::getDescKey(action), row.descKey);
        EXPECT_EQ(RuleActionExt::hasParams(action), row.hasParams);
        if (row.added)
            expectedAdded.append(action);
    }
    EXPECT_EQ(added, expectedAdded);
    // 36 rows less the three that are not added leave 33. It is fatal because the next check
    // indexes into the list.
    ASSERT_EQ(added.size(), 33);
    // RULE_SET stands between these two in the enumeration, so their being neighbours here shows
    // that it was left out and that the order was kept.
    EXPECT_EQ(added[added.indexOf(RuleAction::DSCP) + 1], RuleAction::AND);
    EXPECT_EQ(baseTargets(), QStringList({"DIRECT", "REJECT"}));
}

// Parsing takes a group type's name or its wire text in any case, and throws on everything else
// tried here.
TEST(EnumOperationsTest, GroupTypeParseIsCaseBlindAndStrict) {
    // Both spellings lead to the same value: "url-test" is the wire text and "URLTest" the name,
    // while "urltest" and "RELAY" show that case doesn't matter.
    const QList<std::pair<const char*, GroupType>> accepted = {
        {"url-test", GroupType::URLTest},        {"URLTest", GroupType::URLTest},
        {"urltest", GroupType::URLTest},         {"select", GroupType::Selector},
        {"Selector", GroupType::Selector},       {"fallback", GroupType::Fallback},
        {"Fallback", GroupType::Fallback},       {"load-balance", GroupType::LoadBalance},
        {"LoadBalance", GroupType::LoadBalance}, {"RELAY", GroupType::Relay},
    };
    for (const auto& [text, type] : accepted)
        EXPECT_EQ(parseGroupType(QString(text)), type) << text;
    // Underscores don't stand in for hyphens, spaces aren't trimmed and an empty text has no
    // default. "direct" belongs to Mode and not to GroupType.
    for (const char* text : {"url_test", "load_balance", "", " select", "direct"})
        EXPECT_THROW(parseGroupType(QString(text)), UnimplementedError) << text;

    // The list holds the names, not the wire texts that value() returns a few lines below.
    EXPECT_EQ(GroupTypeExtension::valueList(),
              QStringList({"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
    // Filtering all the values, instead of testing two, also proves that the other three group
    // types answer false.
    QList<GroupType> computed;
    for (GroupType type : enumValues<GroupType>())
        if (GroupTypeExtension::isComputedSelected(type))
            computed.append(type);
    EXPECT_EQ(computed, QList<GroupType>({GroupType::URLTest, GroupType::Fallback}));
    EXPECT_EQ(value(GroupType::LoadBalance), "load-balance");
    EXPECT_EQ(value(ExternalControllerStatus::close), "");
    EXPECT_EQ(value(ExternalControllerStatus::open), "127.0.0.1:9090");
}

// JSON reading is stricter than parseGroupType(): it takes the exact wire text, and a value's name
// fails wherever the two differ.
TEST(EnumJsonTest, WireTextsAreTheOnlyTextsRead) {
    EXPECT_EQ(writeJson(DnsMode::fakeIp), "fake-ip");
    EXPECT_EQ(writeJson(RuleAction::DOMAIN_SUFFIX), "DOMAIN_SUFFIX");
    EXPECT_EQ(writeJson(GroupType::URLTest), "url-test");
    EXPECT_EQ(writeJson(ExternalControllerStatus::close), "");
    // ResultType is written as a JSON number, so the comparison is with -1 and not with the text
    // "-1".
    EXPECT_EQ(writeJson(ResultType::error), -1);
    EXPECT_EQ(readJson<ExternalControllerStatus>(Json("")), ExternalControllerStatus::close);
    EXPECT_EQ(readJson<ResultType>(Json(-1)), ResultType::error);
    // FindProcessMode has a fallback: an unknown text reads as always instead of throwing. The
    // check with "off" shows that known texts still get through and that the fallback doesn't
    // swallow them.
    EXPECT_EQ(readJson<FindProcessMode>(Json("sometimes")), FindProcessMode::always);
    EXPECT_EQ(readJson<FindProcessMode>(Json("off")), FindProcessMode::off);

    // A try block is used because the message is compared too, which EXPECT_THROW can't do.
    try {
        readJson<DnsMode>(Json("fakeIp"));
        // Reached when the read returns normally; it ends the test with a failure, so a missing
        // exception can't pass unnoticed.
        FAIL();
    } catch (const JsonReadError& error) {
        // The message quotes the refused text and then lists the wire texts in the order of the
        // enumeration, so reordering the values changes it.
        EXPECT_EQ(
            error.message(),
            "`fakeIp` is not one of the supported values: normal, fake-ip, redir-host, hosts");
    }
    try {
        // parseGroupType() accepts this same text; here it is refused because the wire text is
        // "select".
        readJson<GroupType>(Json("Selector"));
        FAIL();
    } catch (const JsonReadError& error) {
        EXPECT_EQ(error.message(),
                  "`Selector` is not one of the supported values: select, url-test, "
                  "fallback, load-balance, relay");
    }
    try {
        readJson<ExternalControllerStatus>(Json("0.0.0.0:9090"));
        FAIL();
    } catch (const JsonReadError& error) {
        // The list starts with the empty wire text of close, hence the comma right after the
        // colon.
        EXPECT_EQ(error.message(),
                  "`0.0.0.0:9090` is not one of the supported values: , 127.0.0.1:9090");
    }
    // The outer parentheses keep the comma inside the braces from being taken as a separator
    // between macro arguments.
    EXPECT_EQ((readJson<QList<DashboardWidget>>(Json::parse(R"(["networkSpeed", "vpnButton"])"))),
              (QList<DashboardWidget>{DashboardWidget::networkSpeed, DashboardWidget::vpnButton}));
}

// Each widget has one grid item that lives at a fixed address, and the way back from item to
// widget goes by that address, not by content.
TEST(EnumOperationsTest, DashboardGridItemsAreConstantObjects) {
    struct Row {
        DashboardWidget widget;
        const char* card;
        int columns;
        QList<SupportPlatform> platforms;
    };
    // The two platform lists differ by Android alone. They are compared as ordered lists, so the
    // order given here matters.
    const QList<SupportPlatform> all = {SupportPlatform::Windows, SupportPlatform::MacOS,
                                        SupportPlatform::Linux, SupportPlatform::Android};
    const QList<SupportPlatform> desktop = {SupportPlatform::Windows, SupportPlatform::MacOS,
                                            SupportPlatform::Linux};
    const QList<Row> rows = {
        {DashboardWidget::networkSpeed, "NetworkSpeed", 8, all},
        {DashboardWidget::outboundModeV2, "OutboundModeV2", 8, all},
        {DashboardWidget::outboundMode, "OutboundMode", 4, all},
        {DashboardWidget::trafficUsage, "TrafficUsage", 4, all},
        {DashboardWidget::networkDetection, "NetworkDetectionCard", 4, all},
        {DashboardWidget::tunButton, "TUNButton", 4, desktop},
        {DashboardWidget::vpnButton, "VpnButton", 4, {SupportPlatform::Android}},
        {DashboardWidget::systemProxyButton, "SystemProxyButton", 4, desktop},
        {DashboardWidget::intranetIp, "IntranetIP", 4, all},
        {DashboardWidget::memoryInfo, "MemoryInfo", 4, all},
    };
    // A widget added to the enumeration without a row here fails at this point, before its
    // properties go unchecked.
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), enumCount<DashboardWidget>());
    QList<DashboardWidget> offeredHere;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.card);
        const DashboardGridItem& item = gridItem(row.widget);
        // Two calls must return the same object. If gridItem() built a new one each time,
        // getDashboardWidget() below couldn't recognise it.
        EXPECT_EQ(&item, &gridItem(row.widget));
        EXPECT_EQ(item.card, row.card);
        EXPECT_EQ(item.crossAxisCellCount, row.columns);
        // No widget sets a main-axis count, so the optional stays empty for every row.
        EXPECT_EQ(item.mainAxisCellCount, std::nullopt);
        EXPECT_EQ(platforms(row.widget), row.platforms);
        EXPECT_EQ(getDashboardWidget(item), row.widget);
        if (platforms(row.widget).contains(currentPlatform()))
            offeredHere.append(row.widget);
    }
    // The next two checks hold for this platform: seven widgets offered everywhere plus the two
    // desktop ones make 9. On Android the same rows would give 8, with vpnButton among them.
    EXPECT_EQ(currentPlatform(), SupportPlatform::MacOS);
    EXPECT_EQ(offeredHere.size(), 9);
    EXPECT_FALSE(offeredHere.contains(DashboardWidget::vpnButton));
    // Same content, another object: not a grid item of any value.
    const DashboardGridItem lookalike("NetworkSpeed", 8);
    // The arguments equal those of the networkSpeed row, so a lookup by content would find that
    // widget instead of throwing.
    EXPECT_THROW(getDashboardWidget(lookalike), std::invalid_argument);
}

// Turns each modifier's keys into one line of text, so that their number, order, names and codes
// are checked by a single comparison.
TEST(EnumOperationsTest, ModifierPhysicalKeys) {
    const auto describeKeys = [](KeyboardModifier modifier) {
        QStringList parts;
        // The name is passed with its length, so it needs no terminating zero. Codes are printed
        // in hexadecimal without padding, so a Qt key of 0x01000023 appears as 1000023.
        for (const PhysicalKey& key : physicalKeys(modifier))
            parts.append(QString::fromLatin1(key.name.data(), key.name.size()) + "=0x" +
                         QString::number(key.usbHidUsage, 16) + "/" +
                         QString::number(key.qtKey, 16));
        return parts.join(", ");
    };
    // Left and right keys share the Qt key and are told apart by the usage code alone, which is 4
    // higher on the right: e2 and e6 here. Anything that must know the side can't rely on qtKey.
    EXPECT_EQ(describeKeys(KeyboardModifier::alt),
              "Alt Left=0x700e2/1000023, Alt Right=0x700e6/1000023");
    EXPECT_EQ(describeKeys(KeyboardModifier::capsLock), "Caps Lock=0x70039/1000024");
    EXPECT_EQ(describeKeys(KeyboardModifier::control),
              "Control Left=0x700e0/1000021, Control Right=0x700e4/1000021");
    // Like Caps Lock, this modifier has a single key, so code that walks the keys can't assume a
    // left and right pair.
    EXPECT_EQ(describeKeys(KeyboardModifier::fn), "Fn=0x12/1ffffff");
    EXPECT_EQ(describeKeys(KeyboardModifier::meta),
              "Meta Left=0x700e3/1000022, Meta Right=0x700e7/1000022");
    EXPECT_EQ(describeKeys(KeyboardModifier::shift),
              "Shift Left=0x700e1/1000020, Shift Right=0x700e5/1000020");
}

// An item's position is worked out as if the items set apart were not in the list, while those
// items themselves read as middle.
TEST(EnumOperationsTest, VisualPositionAmongItemsNotSetApart) {
    using P = ItemPosition;
    struct Case {
        QList<QString> items;
        QSet<QString> setApart;
        QList<ItemPosition> expected;
    };
    // With "a" and "c" set apart, "b" is the one item left and becomes startAndEnd. With "a" alone
    // set apart, "b" moves up to start and "c" stays end. In the last row the unknown "x" lowers
    // the count from two to one, so both items read as startAndEnd.
    const QList<Case> cases = {
        {{"a", "b", "c"}, {}, {P::start, P::middle, P::end}},
        {{"a", "b", "c"}, {"b"}, {P::start, P::middle, P::end}},
        {{"a", "b", "c"}, {"a", "c"}, {P::middle, P::startAndEnd, P::middle}},
        {{"a", "b", "c"}, {"a"}, {P::middle, P::start, P::end}},
        {{"a", "b", "c", "d"}, {"a"}, {P::middle, P::start, P::middle, P::end}},
        {{"a"}, {}, {P::startAndEnd}},
        {{"a", "b"}, {"a", "b"}, {P::middle, P::middle}},
        // Members of the set that are not in the list still count against it.
        {{"a", "b"}, {"x"}, {P::startAndEnd, P::startAndEnd}},
    };
    for (const Case& c : cases) {
        QList<ItemPosition> actual;
        // The function takes an index, not an item, and is called for each one, so the items set
        // apart are checked too.
        for (qsizetype i = 0; i < c.items.size(); ++i)
            actual.append(calculateVisualPosition(i, c.items, c.setApart));
        // Names for the failure message, which then reads like "a,b,c -> start,middle,end".
        QStringList texts;
        for (ItemPosition p : actual)
            texts.append(enumName(p));
        EXPECT_EQ(actual, c.expected)
            << c.items.join(",").toStdString() << " -> " << texts.join(",").toStdString();
    }
}

// Shows which palette entry each level takes and which entry replaces it when the first is empty.
TEST(EnumOperationsTest, LogLevelColourFromTheScheme) {
    // Seven different colours, so that a level reading the wrong entry can't match by chance.
    LogLevelPalette<QColor> full{Qt::gray, Qt::black,    Qt::magenta, Qt::blue,
                                 Qt::red,  Qt::darkGray, Qt::white};
    EXPECT_EQ(LogLevelExt::color(LogLevel::debug, full), QColor(Qt::gray));
    // info has no colour even with every entry filled, so callers must handle an empty result
    // whatever the palette holds.
    EXPECT_EQ(LogLevelExt::color(LogLevel::info, full), std::nullopt);
    EXPECT_EQ(LogLevelExt::color(LogLevel::warning, full), QColor(Qt::magenta));
    EXPECT_EQ(LogLevelExt::color(LogLevel::error, full), QColor(Qt::red));
    EXPECT_EQ(LogLevelExt::color(LogLevel::silent, full), QColor(Qt::darkGray));

    // The first, third, fifth and sixth entries are empty, which are the ones debug, warning,
    // error and silent took from the full palette.
    LogLevelPalette<QColor> sparse{std::nullopt, Qt::black,    std::nullopt, Qt::blue,
                                   std::nullopt, std::nullopt, Qt::white};
    // debug falls back from the first entry to the second, and warning likewise from the third to
    // the fourth.
    EXPECT_EQ(LogLevelExt::color(LogLevel::debug, sparse), QColor(Qt::black));
    EXPECT_EQ(LogLevelExt::color(LogLevel::warning, sparse), QColor(Qt::blue));
    // error has no substitute: once its own entry is empty the result is empty, although other
    // colours are present.
    EXPECT_EQ(LogLevelExt::color(LogLevel::error, sparse), std::nullopt);
    // silent goes from the sixth entry to the seventh.
    EXPECT_EQ(LogLevelExt::color(LogLevel::silent, sparse), QColor(Qt::white));
}

}  // namespace
}  // namespace ostrune
