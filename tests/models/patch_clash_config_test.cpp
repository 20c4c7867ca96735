/*
 * Pins how the core configuration patch is written to JSON and read back, down to key order,
 * defaults and exact error texts. The large table parses JSON text, hands it to the reader and
 * compares the record with a default one on which a small function has changed the fields that
 * should differ. Reading has two levels: a bad value at the top level throws, whereas a tun, dns
 * or geox-url object that does not read is replaced by its defaults. The other tests cover the
 * section readers, the tun settings derived for a route mode, copying, hashing and entry order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "models/patch_clash_config.h"
#include "models/record_json.h"
#include "print.h"
#include "read_error.h"

namespace ostrune {
namespace {

// Starts from the defaults, so a case names only the fields it expects to differ. An empty
// function, written {} in the tables, means no difference; it has to be tested first because
// calling an empty std::function throws.
PatchClashConfig changed(const std::function<void(PatchClashConfig&)>& change) {
    PatchClashConfig config;
    if (change)
        change(config);
    return config;
}

TEST(PatchClashConfigTest, WritesTheCoreKeysInFieldOrder) {
    const Json json = PatchClashConfig{}.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // Comparing vectors makes the order count as well as the set of keys, so adding or moving a
    // field in the writer has to be matched here.
    EXPECT_EQ(keys, (std::vector<std::string>{"mixed-port",
                                              "socks-port",
                                              "port",
                                              "redir-port",
                                              "tproxy-port",
                                              "mode",
                                              "allow-lan",
                                              "log-level",
                                              "ipv6",
                                              "find-process-mode",
                                              "keep-alive-interval",
                                              "unified-delay",
                                              "tcp-concurrent",
                                              "tun",
                                              "dns",
                                              "geox-url",
                                              "geodata-loader",
                                              "global-ua",
                                              "external-controller",
                                              "hosts"}));
    // An unset value is written as null and its key stays in the object; it is not left out.
    EXPECT_EQ(json["global-ua"], nullptr);
    EXPECT_EQ(json["external-controller"], "");
    EXPECT_EQ(json["find-process-mode"], "always");
    // The dumped text pins the order of the nested keys too, which a comparison by key would not.
    EXPECT_EQ(json["tun"].dump(),
              R"({"enable":false,"device":"Ostrune","auto-route":false,"stack":"mixed",)"
              R"("dns-hijack":["any:53"],"route-address":[]})");
    EXPECT_EQ(json["dns"]["enhanced-mode"], "fake-ip");
    EXPECT_EQ(json["dns"]["fallback-filter"].dump(),
              R"({"geoip":true,"geoip-code":"CN","geosite":[],"ipcidr":["240.0.0.0/4"],)"
              R"("domain":["+.google.com","+.facebook.com","+.youtube.com"]})");

    // Fills fields across all sections for the round trip below. The emptied policy matters: the
    // default has three entries, so a reader that took an empty object for a missing one would
    // bring them back and fail the comparison.
    const PatchClashConfig filled = changed([](PatchClashConfig& c) {
        c.mode = Mode::global;
        c.logLevel = LogLevel::debug;
        c.findProcessMode = FindProcessMode::off;
        c.geodataLoader = GeodataLoader::standard;
        c.globalUa = "clash-test/1.0";
        c.externalController = ExternalControllerStatus::open;
        c.hosts = {{"*.lan", "10.0.0.2, 10.0.0.3"}};
        c.tun.stack = TunStack::gvisor;
        c.tun.routeAddress = {"0.0.0.0/1"};
        c.dns.enhancedMode = DnsMode::redirHost;
        c.dns.nameserverPolicy = {};
        c.dns.fallbackFilter.geosite = {"gfw"};
        c.geoXUrl.asn = "https://mirror.example/asn.mmdb";
    });
    const Json filledJson = filled.toJson();
    EXPECT_EQ(filledJson["external-controller"], "127.0.0.1:9090");
    EXPECT_EQ(filledJson["dns"]["enhanced-mode"], "redir-host");
    // Goes through text and a fresh parse, so the reader sees what a stored file would give it and
    // not the writer's own Json object.
    EXPECT_EQ(PatchClashConfig::fromJson(Json::parse(filledJson.dump())), filled);
    EXPECT_EQ(PatchClashConfig::fromJson(Json::object()), PatchClashConfig{});
}

// A case ends in one of three ways: the values are read, a section falls back to its defaults
// while the rest is kept, or the whole read throws. Null at the top level counts as a missing key,
// and a section that is not an object at all, such as a number or a list, throws instead of
// falling back.
TEST(PatchClashConfigTest, ReadsFragmentsIntoRecordsFallbacksOrErrors) {
    struct Case {
        const char* json;
        std::function<void(PatchClashConfig&)> change;
        // Null means the read must succeed and equal the changed defaults; otherwise this is the
        // full message, followed by " @ " and the path of the value.
        const char* error = nullptr;
    };
    const QList<Case> cases = {
        {R"({"mixed-port": null, "mode": null, "tun": null, "dns": null, "geox-url": null,
             "global-ua": null, "hosts": null})",
         {}},
        {R"({"mixed-port": 7890.9, "socks-port": 1080, "keep-alive-interval": -2.5})",
         [](PatchClashConfig& c) {
             c.socksPort = 1080;
             // Fractions are cut toward zero, so -2.5 gives -2. The mixed-port of 7890.9 has to
             // land on the default port, since this function leaves that field alone.
             c.keepAliveInterval = -2;
         }},
        {R"({"allow-lan": true, "ipv6": true, "unified-delay": false, "tcp-concurrent": false})",
         [](PatchClashConfig& c) {
             c.allowLan = true;
             c.ipv6 = true;
             c.unifiedDelay = false;
             c.tcpConcurrent = false;
         }},
        {R"({"external-controller": "127.0.0.1:9090", "geodata-loader": "standard"})",
         [](PatchClashConfig& c) {
             c.externalController = ExternalControllerStatus::open;
             c.geodataLoader = GeodataLoader::standard;
         }},
        {R"({"external-controller": ""})", {}},
        // Process lookup is the one enumeration that reads unlisted texts as a value.
        {R"({"find-process-mode": "strict"})", {}},
        {R"({"find-process-mode": "off"})",
         [](PatchClashConfig& c) { c.findProcessMode = FindProcessMode::off; }},
        {R"({"hosts": {"nas.lan": "192.168.1.2", "cdn.lan": "10.0.0.1;10.0.0.2"}})",
         [](PatchClashConfig& c) {
             // Several addresses for one host stay a single text with its separator; the reader
             // does not split them.
             c.hosts = {{"nas.lan", "192.168.1.2"}, {"cdn.lan", "10.0.0.1;10.0.0.2"}};
         }},
        // Texts are kept as typed: no trimming, no address checks.
        {R"({"global-ua": " ua ", "dns": {"listen": "not an address"}})",
         [](PatchClashConfig& c) {
             c.globalUa = " ua ";
             // The section holds one key only, and the other dns fields keep their defaults.
             c.dns.listen = "not an address";
         }},
        {R"({"tun": {"enable": true, "auto-route": true, "stack": "system", "dns-hijack": [],
                     "route-address": ["1.0.0.0/8"]}})",
         [](PatchClashConfig& c) {
             // The device is missing from the JSON and keeps its default, "Ostrune". The hijack
             // list is present but empty and must stay empty, not turn back into "any:53".
             c.tun = {true, "Ostrune", true, TunStack::system, {}, {"1.0.0.0/8"}};
         }},
        // A section that is an object but does not read falls back whole; the rest still reads.
        {R"({"tun": {"enable": true, "stack": "lwip"}, "mixed-port": 1})",
         [](PatchClashConfig& c) { c.mixedPort = 1; }},
        {R"({"tun": {"enable": true, "dns-hijack": ["any:53", 53]}})", {}},
        {R"({"dns": {"enable": false, "enhanced-mode": "fakeIp"}})", {}},
        {R"({"dns": {"enable": false, "fallback-filter": 3}})", {}},
        {R"({"dns": {"enable": false, "fallback-filter": {"ipcidr": "240.0.0.0/4"}}})", {}},
        {R"({"dns": {"enable": false, "nameserver-policy": {"geosite:cn": ["a", "b"]}}})", {}},
        {R"({"dns": {"enable": false, "fallback-filter": {"geoip": false}}})",
         [](PatchClashConfig& c) {
             // The false survives because the whole section reads. In the cases before it one bad
             // value, even deep in the filter, also discards the enable that stood beside it.
             c.dns.enable = false;
             c.dns.fallbackFilter.geoip = false;
         }},
        {R"({"geox-url": {"mmdb": "https://m/geo.metadb", "asn": 1}})", {}},
        {R"({"geox-url": {"mmdb": "https://m/geo.metadb"}})",
         [](PatchClashConfig& c) { c.geoXUrl.mmdb = "https://m/geo.metadb"; }},
        // Everything else fails the whole read.
        {R"({"mode": "Rule"})",
         {},
         "`Rule` is not one of the supported values: rule, global, direct @ mode"},
        {R"({"log-level": "trace"})",
         {},
         "`trace` is not one of the supported values: debug, info, warning, error, silent @ "
         "log-level"},
        {R"({"external-controller": "0.0.0.0:9090"})",
         {},
         "`0.0.0.0:9090` is not one of the supported values: , 127.0.0.1:9090 @ "
         "external-controller"},
        {R"({"geodata-loader": true})",
         {},
         "`true` is not one of the supported values: standard, memconservative @ "
         "geodata-loader"},
        {R"({"mixed-port": "7890"})", {}, "expected a number, found a text @ mixed-port"},
        {R"({"allow-lan": 1})", {}, "expected a boolean, found a number @ allow-lan"},
        {R"({"tun": 1})", {}, "expected an object, found a number @ tun"},
        {R"({"tun": []})", {}, "expected an object, found an array @ tun"},
        {R"({"dns": "1.1.1.1"})", {}, "expected an object, found a text @ dns"},
        {R"({"geox-url": ["x"]})", {}, "expected an object, found an array @ geox-url"},
        {R"({"global-ua": 5})", {}, "expected a text, found a number @ global-ua"},
        {R"({"hosts": {"a.lan": "10.0.0.1", "b.lan": ["10.0.0.2"]}})",
         {},
         "expected a text, found an array @ hosts.b.lan"},
    };
    for (const auto& c : cases) {
        // Names the JSON of the case in every failure below, as the checks themselves do not show
        // which row they belong to.
        SCOPED_TRACE(c.json);
        const Json json = Json::parse(c.json);
        if (c.error) {
            // The path in the text is part of the contract: a bad entry in a map is reported with
            // its key, as in hosts.b.lan.
            EXPECT_EQ(readError([&] { PatchClashConfig::fromJson(json); }),
                      QString::fromUtf8(c.error));
            continue;
        }
        // An exception that left the test body would end the test at this row. Caught here, it is
        // recorded as a failure with its description and the later rows still run.
        try {
            EXPECT_EQ(PatchClashConfig::fromJson(json), changed(c.change));
        } catch (const JsonReadError& error) {
            ADD_FAILURE() << error.describe().toStdString();
        }
    }
}

// The strict reader of a section throws, and its counterpart returns the defaults for the same
// input. Paths are relative to the section when it is read alone, so the error names stack, not
// tun.stack.
TEST(PatchClashConfigTest, SectionReadersFailPlainlyAndFallBackSafely) {
    const Json badTun = Json::parse(R"({"enable": true, "stack": "lwip"})");
    EXPECT_EQ(readError([&] { Tun::fromJson(badTun); }),
              "`lwip` is not one of the supported values: gvisor, system, mixed @ stack");
    // The enable of true did read, yet it is dropped with the rest: the fallback is the default
    // section, in which enable is false, and not a mix of good and default fields.
    EXPECT_EQ(Tun::safeFormJson(badTun), Tun{});
    EXPECT_EQ(Tun::safeFormJson(Json(nullptr)), Tun{});

    const Json badDns = Json::parse(R"({"fallback-filter": {"geoip-code": 86}})");
    EXPECT_EQ(readError([&] { Dns::fromJson(badDns); }),
              "expected a text, found a number @ fallback-filter.geoip-code");
    EXPECT_EQ(Dns::safeDnsFromJson(badDns), Dns{});

    // The null for geoip is passed over as missing, so the error is the one for asn.
    EXPECT_EQ(readError([] { GeoXUrl::fromJson(Json::parse(R"({"geoip": null, "asn": false})")); }),
              "expected a text, found a boolean @ asn");
    EXPECT_EQ(GeoXUrl::safeFormJson(Json(nullptr)), GeoXUrl{});
}

// Checks counts, schemes and file names in place of whole addresses, so a default resolver can be
// exchanged for another of the same kind without touching this test.
TEST(PatchClashConfigTest, DefaultSectionsKeepTheirShape) {
    const Dns dns;
    EXPECT_EQ(dns.defaultNameserver.size(), 1);
    EXPECT_EQ(dns.fakeIpFilter.size(), 2);
    EXPECT_EQ(dns.fakeIpFilter.first(), "*.lan");
    EXPECT_EQ(dns.nameserverPolicy.size(), 3);
    EXPECT_TRUE(dns.nameserverPolicy.contains("geosite:cn"));
    EXPECT_EQ(dns.nameserver.size(), 2);
    // Joins both lists, two resolvers and one, so that one loop covers all three.
    for (const QString& resolver : dns.nameserver + dns.proxyServerNameserver)
        EXPECT_TRUE(resolver.startsWith("https://")) << resolver.toStdString();
    EXPECT_EQ(dns.fallback.size(), 2);
    for (const QString& resolver : dns.fallback)
        EXPECT_TRUE(resolver.startsWith("tls://")) << resolver.toStdString();
    EXPECT_EQ(dns.proxyServerNameserver.size(), 1);
    EXPECT_EQ(dns.fallbackFilter.domain.size(), 3);
    for (const QString& domain : dns.fallbackFilter.domain)
        EXPECT_TRUE(domain.startsWith("+.")) << domain.toStdString();

    const GeoXUrl urls;
    EXPECT_TRUE(urls.mmdb.endsWith("/geoip.metadb"));
    EXPECT_TRUE(urls.asn.endsWith("/GeoLite2-ASN.mmdb"));
    EXPECT_TRUE(urls.geoip.endsWith("/geoip.dat"));
    EXPECT_TRUE(urls.geosite.endsWith("/geosite.dat"));
    const QString release = urls.mmdb.left(urls.mmdb.lastIndexOf('/') + 1);
    for (const QString& url : {urls.asn, urls.geoip, urls.geosite})
        EXPECT_TRUE(url.startsWith(release)) << url.toStdString();
}

TEST(PatchClashConfigTest, RealTunAlwaysRoutesEverythingItself) {
    // Automatic routing is off and one route is stored, so both values that getRealTun must
    // replace differ from the expected ones. The remaining four have to pass through unchanged, in
    // either route mode.
    const Tun stored{
        true, "utun7", false, TunStack::gvisor, {"any:53", "tcp://8.8.8.8:53"}, {"10.0.0.0/8"}};
    for (RouteMode routeMode : {RouteMode::bypassPrivate, RouteMode::config}) {
        SCOPED_TRACE(enumText(routeMode).toStdString());
        const Tun real = TunExt::getRealTun(stored, routeMode);
        EXPECT_EQ(real,
                  (Tun{true, "utun7", true, TunStack::gvisor, {"any:53", "tcp://8.8.8.8:53"}, {}}));
    }
    EXPECT_EQ(stored.routeAddress, QList<QString>{"10.0.0.0/8"});
}

TEST(PatchClashConfigTest, NestedCopiesChangeOneSectionField) {
    const PatchClashConfig original = changed([](PatchClashConfig& c) { c.mixedPort = 7000; });
    const auto withTun = copyWith(original, [](PatchClashConfig& c) { c.tun.enable = true; });
    EXPECT_TRUE(withTun.tun.enable);
    // The change was made on a copy, so the source must keep its value.
    EXPECT_FALSE(original.tun.enable);
    EXPECT_EQ(withTun.mixedPort, 7000);
    EXPECT_NE(withTun, original);
    // Unequal values may share a hash in general. With the seed fixed at 0 this pair must not,
    // which shows that a field nested in tun takes part in the hash.
    EXPECT_NE(qHash(withTun, 0), qHash(original, 0));

    const auto withFilter =
        copyWith(original, [](PatchClashConfig& c) { c.dns.fallbackFilter.geoipCode = "US"; });
    EXPECT_EQ(withFilter.dns.fallbackFilter.geoipCode, "US");
    EXPECT_EQ(withFilter.dns.nameserver, original.dns.nameserver);
    // Setting a field to nullopt has to clear it and not read as "leave it alone". Since an unset
    // agent is the default, the cleared copy equals a fresh record.
    const auto cleared = copyWith(changed([](PatchClashConfig& c) { c.globalUa = "ua"; }),
                                  [](PatchClashConfig& c) { c.globalUa = std::nullopt; });
    EXPECT_EQ(cleared, PatchClashConfig{});
}

// Lists the keys as the object iterates them, so that a comparison of two lists also compares
// order.
std::vector<std::string> objectKeys(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(PatchClashConfigTest, HostsAndPolicyKeepTheUsersOrder) {
    // The keys are deliberately out of alphabetical order: a container that sorts would give aa,
    // mm, zz and fail, on reading as well as on writing.
    const Json stored = Json::parse(
        R"({"hosts": {"zz.lan": "10.0.0.1", "aa.lan": "10.0.0.2", "mm.lan": "10.0.0.3"},
            "dns": {"nameserver-policy": {"z.example": "1.1.1.1", "a.example": "8.8.8.8"}}})");
    const PatchClashConfig read = PatchClashConfig::fromJson(stored);
    EXPECT_EQ(read.hosts.keys(), QList<QString>({"zz.lan", "aa.lan", "mm.lan"}));
    EXPECT_EQ(read.dns.nameserverPolicy.keys(), QList<QString>({"z.example", "a.example"}));
    const Json written = read.toJson();
    EXPECT_EQ(objectKeys(written["hosts"]),
              (std::vector<std::string>{"zz.lan", "aa.lan", "mm.lan"}));
    EXPECT_EQ(objectKeys(written["dns"]["nameserver-policy"]),
              (std::vector<std::string>{"z.example", "a.example"}));
    // Another order is another value.
    PatchClashConfig reordered = read;
    // Holds the same three entries with only the first two exchanged, so nothing but the order can
    // make the values differ.
    reordered.hosts = {{"aa.lan", "10.0.0.2"}, {"zz.lan", "10.0.0.1"}, {"mm.lan", "10.0.0.3"}};
    EXPECT_NE(reordered, read);
}

}  // namespace
}  // namespace ostrune
