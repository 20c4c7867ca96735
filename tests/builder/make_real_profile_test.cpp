/*
 * Feeds hand-made states to the profile builder and checks the YAML text and the prepared result
 * that come back. States are made by changing a small base profile, then the settings around it;
 * the golden cases compare the text byte for byte with a file in the source tree, its MD5 with a
 * constant, and the parsed configuration with a check of their own. The tests after the golden
 * table parse the YAML and look at the sections they are about, with small case tables for DNS,
 * listening addresses, rules and broken sections. Golden files are rewritten when
 * OSTRUNE_UPDATE_GOLDEN is set, and their constants then have to be changed by hand. The last test
 * holds the asynchronous entry point to the result and the error text of the direct call.
 */
#include "builder/make_real_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <functional>
#include <optional>

#include "builder_test_support.h"
#include "common/yaml.h"
#include "models/clash_config.h"
#include "run_task.h"
#include "test_paths.h"

using namespace ostrune;
using namespace ostrune::test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

const QString kProfiles = QStringLiteral("/home/user/profiles");

// Gives 32 lower-case hex digits. The same form serves for the digest of the whole YAML text and
// for the file names of downloaded providers, so both kinds of check go through here.
QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

std::string urlHash(const char* url) {
    return md5Of(QByteArray(url)).toStdString();
}

// Parsed anew on each call, so a test may change its copy freely. The order of the keys matters:
// "mixed-port", "allow-lan", "mode" and "log-level" come first and "rules" is the seventh, and
// tests below rely on those positions. A key added here shifts them and changes the golden texts.
Json baseProfile() {
    return Json::parse(R"J({
        "mixed-port": 7890,
        "allow-lan": true,
        "mode": "rule",
        "log-level": "info",
        "proxies": [
            {"name": "HK 01", "type": "ss", "server": "hk1.example.com", "port": 8388,
             "cipher": "aes-128-gcm", "password": "pw1", "udp": true},
            {"name": "US 01", "type": "trojan", "server": "us1.example.com", "port": 443,
             "password": "pw2", "sni": "us1.example.com"}
        ],
        "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["HK 01", "US 01", "DIRECT"]}],
        "rules": ["DOMAIN-SUFFIX,google.com,Proxy", "GEOIP,CN,DIRECT", "MATCH,Proxy"]
    })J");
}

// The first callback runs before baseState() receives the profile, the second on the finished
// state. Changes to the profile therefore belong in the first and changes to settings, lanes,
// custom groups or added rules in the second. Either may be empty, and nullptr is accepted for the
// first; the checks are needed because calling an empty std::function throws
// std::bad_function_call.
MakeRealProfileState stateWith(const std::function<void(Json&)>& changeProfile,
                               const std::function<void(MakeRealProfileState&)>& changeState = {}) {
    Json profile = baseProfile();
    if (changeProfile)
        changeProfile(profile);
    MakeRealProfileState state = baseState(profile);
    if (changeState)
        changeState(state);
    return state;
}

Rule rule(const char* line) {
    return Rule::parse(QString::fromUtf8(line), 1);
}

// A null target leaves the lane's target as it is by default, which is how tests describe a lane
// without a chosen node. The direct lane is built that way and still gets the exit DIRECT, while
// an AI lane without a target is left out of the result, as the "no_lanes" case shows.
ProxyLane lane(LaneScene scene, bool enable, const char* target, QList<QString> extraDomains = {}) {
    ProxyLane lane;
    lane.scene = scene;
    lane.enable = enable;
    if (target) {
        BeginnerProxyTarget node;
        node.groupName = QStringLiteral("Proxy");
        node.proxyName = QString::fromUtf8(target);
        lane.target = node;
    }
    lane.extraDomains = std::move(extraDomains);
    return lane;
}

// Each group made here has the same id and profile id, so two groups in one state differ only by
// name, type and members. Tests must look them up by name or position.
ProxyGroup group(const char* name, GroupType type, QList<QString> proxies) {
    ProxyGroup group;
    group.profileId = 42;
    group.id = 7;
    group.name = QString::fromUtf8(name);
    group.type = type;
    group.proxies = std::move(proxies);
    return group;
}

// The keys the builder appends, in its order, to a profile that has none of them.
const std::vector<std::string> kAppendedKeys = {"external-controller",
                                                "external-ui",
                                                "interface-name",
                                                "external-ui-url",
                                                "tcp-concurrent",
                                                "unified-delay",
                                                "ipv6",
                                                "log-level",
                                                "port",
                                                "socks-port",
                                                "keep-alive-interval",
                                                "mixed-port",
                                                "redir-port",
                                                "tproxy-port",
                                                "find-process-mode",
                                                "allow-lan",
                                                "mode",
                                                "tun",
                                                "geodata-loader",
                                                "profile",
                                                "geox-url",
                                                "global-ua",
                                                "hosts",
                                                "dns"};

// A profile that brings the keys of the core's control interface, listeners and tunnels.
void exposingProfile(Json& p) {
    p["external-controller"] = "0.0.0.0:9090";
    p["external-controller-tls"] = "0.0.0.0:9443";
    p["external-controller-unix"] = "/tmp/core.sock";
    p["external-controller-pipe"] = "\\\\.\\pipe\\core";
    p["external-controller-cors"] = {{"allow-origins", {"*"}}, {"allow-private-network", true}};
    p["secret"] = "s3cret";
    p["external-doh-server"] = "/dns-query";
    p["bind-address"] = "*";
    // The order is part of the contract with the "closed_to_the_lan" check: entries 0 to 4 can
    // listen on an address and must all end on loopback, entry 5 is a TUN listener and must get no
    // "listen" key. They cover an IPv4 wildcard, a missing address, an IPv6 wildcard, a LAN
    // address and an address that is on loopback already.
    p["listeners"] = Json::parse(R"J([
        {"name": "mixed-in", "type": "mixed", "port": 7001, "listen": "0.0.0.0"},
        {"name": "socks-in", "type": "socks", "port": 7002},
        {"name": "http-in", "type": "http", "port": 7003, "listen": "::"},
        {"name": "lan-in", "type": "mixed", "port": 7004, "listen": "192.168.1.5"},
        {"name": "local-in", "type": "mixed", "port": 7005, "listen": "127.0.0.1"},
        {"name": "tun-in", "type": "tun", "stack": "system"}])J");
    // Tunnels come in two forms, a comma-separated text whose second field is the listening
    // address, and an object with an "address" key. The second text has no host and has spaces
    // around the address, so it shows both that a missing host is filled in and that the spacing
    // is kept.
    p["tunnels"] = Json::parse(R"J([
        "tcp/udp,0.0.0.0:6553,114.114.114.114:53,DIRECT",
        "tcp, :6554 ,example.com:80,Proxy",
        "tcp,127.0.0.1:6555,example.com:443,Proxy",
        {"network": ["tcp", "udp"], "address": "[::]:7777", "target": "target.example:80",
         "proxy": "Proxy"},
        {"network": ["tcp"], "address": "10.0.0.2:7778", "target": "t.example:1",
         "proxy": "Proxy"}])J");
}

// "external-controller" itself is not in the list because the builder writes it in both
// situations: empty while the control interface is closed, an address while it is open. The keys
// listed here must be missing when it is closed. When it is open they pass from the profile,
// except "secret", which comes from the state.
const std::vector<std::string> kControllerKeys = {"external-controller-tls",
                                                  "external-controller-unix",
                                                  "external-controller-pipe",
                                                  "external-controller-cors",
                                                  "secret",
                                                  "external-doh-server"};

// One row of the golden table. The name is also the name of the YAML file under
// tests/builder/golden and of the generated test, so it has to be unique and made of letters,
// digits and underscores, as GoogleTest demands of parameter names.
struct GoldenCase {
    const char* name;
    // A function rather than a finished state: nothing is built until the test runs, and the test
    // calls it twice to get two separate but equal inputs.
    std::function<MakeRealProfileState()> state;
    // Digest of the UTF-8 bytes of the expected text. It has to change together with the golden
    // file, so a new file alone does not make a changed output pass.
    const char* md5;
    // What the case is about, read back from the YAML.
    std::function<void(const Json& config, const PreparedProfile& prepared)> check;
};

const GoldenCase kGoldenCases[] = {
    {"minimal",
     [] {
         // Only the nodes come from the profile, so each other value checked below is one the
         // builder supplies by itself.
         return baseState(Json{{"proxies", baseProfile()["proxies"]}});
     },
     "6f0533f882ae223d17a11aad54281a52",
     [](const Json& c, const PreparedProfile& p) {
         // The expected order is the profile's own key first, then what the builder appends, then
         // "rules". In the other cases "rules" is already in the profile and keeps its place
         // there; here it is missing and is added at the end as an empty list.
         std::vector<std::string> keys = {"proxies"};
         keys.insert(keys.end(), kAppendedKeys.begin(), kAppendedKeys.end());
         keys.push_back("rules");
         EXPECT_EQ(keysOf(c), keys) << "no proxy-groups key is added";
         EXPECT_EQ(c["rules"], Json::array());
         EXPECT_EQ(c["external-controller"], "");
         EXPECT_EQ(c["log-level"], "error");
         EXPECT_EQ(c["mode"], "rule");
         EXPECT_EQ(c["find-process-mode"], "always");
         EXPECT_EQ(c["geodata-loader"], "memconservative");
         EXPECT_EQ(c["profile"], Json({{"store-selected", false}}));
         EXPECT_EQ(c["global-ua"], "Ostrune/v0.8.92 vivod-ivodo Platform/macos");
         EXPECT_EQ(c["hosts"], Json::object());
         EXPECT_EQ(c["dns"]["nameserver"].back(), "system://");
         EXPECT_TRUE(p.laneExits.isEmpty());
     }},
    {"overrides",
     [] {
         return stateWith(nullptr, [](MakeRealProfileState& s) {
             auto& p = s.realPatchConfig;
             // "mixed-port", "allow-lan", "mode" and "log-level" are in the base profile too, so
             // these settings show that a user's value replaces the profile's value. The other
             // settings made here have no counterpart in the profile and are appended.
             p.mixedPort = 7899, p.socksPort = 7891, p.port = 7892, p.redirPort = 7893;
             p.tproxyPort = 7894, p.keepAliveInterval = 15;
             p.allowLan = false, p.ipv6 = true, p.unifiedDelay = false, p.tcpConcurrent = false;
             p.mode = Mode::global, p.logLevel = LogLevel::debug;
             p.findProcessMode = FindProcessMode::off;
             p.externalController = ExternalControllerStatus::open;
             s.controllerSecret = QStringLiteral("test-secret");
             p.geodataLoader = GeodataLoader::standard;
             p.globalUa = QStringLiteral("custom-agent/1.0");
         });
     },
     "14351f944ebc1960ba1aecdae1801be2",
     [](const Json& c, const PreparedProfile&) {
         // The first 13 keys are the seven of the base profile, in their old places though four of
         // them have new values, and the first six of kAppendedKeys.
         const auto keys = keysOf(c);
         // The profile's keys keep their places; the rest follows in the builder's order.
         EXPECT_THAT(
             std::vector<std::string>(keys.begin(), keys.begin() + 13),
             ElementsAre("mixed-port", "allow-lan", "mode", "log-level", "proxies", "proxy-groups",
                         "rules", "external-controller", "external-ui", "interface-name",
                         "external-ui-url", "tcp-concurrent", "unified-delay"));
         // This continues through kAppendedKeys with the keys the profile already has left out:
         // "log-level" would stand between "ipv6" and "port", and "mixed-port" between
         // "keep-alive-interval" and "redir-port". A key written twice or moved to the end would
         // show up here.
         EXPECT_THAT(std::vector<std::string>(keys.begin() + 13, keys.begin() + 20),
                     ElementsAre("ipv6", "port", "socks-port", "keep-alive-interval", "redir-port",
                                 "tproxy-port", "find-process-mode"));
         EXPECT_EQ(c["allow-lan"], false);
         EXPECT_EQ(c["log-level"], "debug");
         EXPECT_EQ(c["mixed-port"], 7899);
         EXPECT_EQ(c["mode"], "global");
         EXPECT_EQ(c["external-controller"], "127.0.0.1:9090");
         EXPECT_EQ(c["find-process-mode"], "off");
         EXPECT_EQ(c["geodata-loader"], "standard");
         EXPECT_EQ(c["global-ua"], "custom-agent/1.0");
         EXPECT_EQ(c["keep-alive-interval"], 15);
         EXPECT_EQ(c["rules"], baseProfile()["rules"]);
         EXPECT_EQ(c["proxy-groups"], baseProfile()["proxy-groups"]);
     }},
    {"kept_sections",
     [] {
         return stateWith([](Json& p) {
             // These values are awkward for a YAML writer: a very long key, texts with line
             // breaks, leading spaces and trailing newlines, empty maps and lists, and a key
             // spelled "true", which has to be quoted to be read back as text and not as a
             // boolean. The golden text fixes how each is laid out.
             p[std::string(1001, 'k')] = Json::array({"long key"});
             p["secret"] = "line 1\nline 2";
             // The backslashes stand in a raw string, so it is the JSON parser that turns "\n"
             // into real line breaks. The empty list and the empty map after the listener must
             // come out untouched; in particular the empty map gets no "listen" key.
             p["listeners"] = Json::parse(R"J([{"name": "in", "type": "mixed", "port": 7000,
                 "note": "  indented\nblock\n\n"}, [], {}])J");
             p["sub-rules"] = Json::object();
             p["experimental"] = {{"quic-go-disable-gso", true}, {"ratio", 0.5}};
             p["true"] = nullptr;
         });
     },
     "72e6fc650e7908b6a17f5b74d7835b08",
     [](const Json& c, const PreparedProfile&) {
         // Sections the builder leaves alone are written from the state, and read back the same.
         const Json profile = baseProfile();
         EXPECT_EQ(c[std::string(1001, 'k')], Json::array({"long key"}));
         EXPECT_FALSE(c.contains("secret")) << "the control interface is closed";
         // Without LAN access, a listener without an address listens on loopback.
         EXPECT_EQ(c["listeners"], Json::parse(R"J([{"name": "in", "type": "mixed", "port": 7000,
             "note": "  indented\nblock\n\n", "listen": "127.0.0.1"}, [], {}])J"));
         EXPECT_EQ(c["sub-rules"], Json::object());
         EXPECT_EQ(c["experimental"], Json({{"quic-go-disable-gso", true}, {"ratio", 0.5}}));
         EXPECT_EQ(c["true"], nullptr);
         EXPECT_EQ(c["proxies"], profile["proxies"]);
     }},
    {"closed_to_the_lan", [] { return stateWith(exposingProfile); },
     "c7f806015bcf5b67fff87fb92bea2d2f",
     [](const Json& c, const PreparedProfile&) {
         // The user keeps the control interface closed: no key of the profile opens it.
         EXPECT_EQ(c["external-controller"], "");
         for (const std::string& key : kControllerKeys)
             EXPECT_FALSE(c.contains(key)) << key;
         // Without LAN access, everything listens on loopback.
         EXPECT_EQ(c["allow-lan"], false);
         for (std::size_t i = 0; i < 5; ++i)
             EXPECT_EQ(c["listeners"][i]["listen"], "127.0.0.1") << i;
         EXPECT_FALSE(c["listeners"][5].contains("listen")) << "a TUN listener has no address";
         EXPECT_EQ(c["tunnels"], Json::parse(R"J([
             "tcp/udp,127.0.0.1:6553,114.114.114.114:53,DIRECT",
             "tcp, 127.0.0.1:6554 ,example.com:80,Proxy",
             "tcp,127.0.0.1:6555,example.com:443,Proxy",
             {"network": ["tcp", "udp"], "address": "127.0.0.1:7777",
              "target": "target.example:80", "proxy": "Proxy"},
             {"network": ["tcp"], "address": "127.0.0.1:7778", "target": "t.example:1",
              "proxy": "Proxy"}])J"));
         EXPECT_EQ(c["dns"]["listen"], "127.0.0.1:1053");
     }},
    {"open_to_the_lan",
     [] {
         return stateWith(exposingProfile, [](MakeRealProfileState& s) {
             s.realPatchConfig.externalController = ExternalControllerStatus::open;
             s.controllerSecret = QStringLiteral("test-secret");
             s.realPatchConfig.allowLan = true;
         });
     },
     "3eea83dd166c860789fafa1fa4b1a808",
     [](const Json& c, const PreparedProfile&) {
         // The user's own address wins; the rest of the profile's keys pass as written.
         EXPECT_EQ(c["external-controller"], "127.0.0.1:9090");
         // The expectation is built with the same helpers as the input, so keys added to
         // kControllerKeys and exposingProfile() are compared here without further changes.
         Json profile = baseProfile();
         exposingProfile(profile);
         for (const std::string& key : kControllerKeys) {
             if (key != "secret")
                 EXPECT_EQ(c[key], profile[key]) << key;
         }
         EXPECT_EQ(c["secret"], "test-secret") << "ours, not the profile's";
         EXPECT_EQ(c["allow-lan"], true);
         EXPECT_EQ(c["listeners"], profile["listeners"]);
         EXPECT_EQ(c["tunnels"], profile["tunnels"]);
     }},
    {"tun",
     [] {
         return stateWith(
             [](Json& p) {
                 // The profile's map is the base and the app's settings are laid over it.
                 // "enable", "stack" and "dns-hijack" are replaced where they stand, "mtu" and
                 // "strict-route" stay because the app's settings do not write them, and the
                 // remaining settings are added behind.
                 p["tun"] = Json::parse(R"J({"enable": false, "stack": "gvisor", "mtu": 9000,
                     "strict-route": true, "dns-hijack": ["any:53", "tcp://any:53"]})J");
             },
             [](MakeRealProfileState& s) {
                 Tun tun;
                 tun.enable = true;
                 tun.device = QStringLiteral("utun7");
                 tun.stack = TunStack::system;
                 tun.routeAddress = {QStringLiteral("10.0.0.0/8")};
                 s.realPatchConfig.tun = TunExt::getRealTun(tun, RouteMode::bypassPrivate);
             });
     },
     "aa7513e33f0ea9bd3c150f578ee71c2a",
     [](const Json& c, const PreparedProfile& p) {
         EXPECT_EQ(c["tun"], Json::parse(R"J({"enable": true, "stack": "system", "mtu": 9000,
             "strict-route": true, "dns-hijack": ["any:53"], "device": "utun7",
             "route-address": [], "auto-route": true, "auto-detect-interface": true})J"));
         EXPECT_FALSE(c.contains("sniffer")) << "TUN alone adds no sniffer";
         EXPECT_TRUE(p.laneExits.isEmpty());
     }},
    {"sniffer_ports",
     [] {
         return stateWith([](Json& p) {
             // Ports may be numbers or texts in a profile but are always texts in the result here:
             // 443 becomes "443" and the range "8080-8880" stays as it is. A protocol without
             // settings, the null of "QUIC", and keys next to "ports" must survive the conversion.
             p["sniffer"] = Json::parse(R"J({"enable": true, "sniff": {
                 "TLS": {"ports": [443, 8443]},
                 "HTTP": {"ports": [80, "8080-8880"], "override-destination": true},
                 "QUIC": null}, "skip-domain": ["Mijia Cloud"]})J");
         });
     },
     "d905ad59eb123292d48538063da03675",
     [](const Json& c, const PreparedProfile&) {
         EXPECT_EQ(c["sniffer"], Json::parse(R"J({"enable": true, "sniff": {
             "TLS": {"ports": ["443", "8443"]},
             "HTTP": {"ports": ["80", "8080-8880"], "override-destination": true},
             "QUIC": null}, "skip-domain": ["Mijia Cloud"]})J"));
     }},
    {"provider_paths",
     [] {
         return stateWith([](Json& p) {
             // The providers with a URL get a path made from its hash in place of the path the
             // profile asked for. "local" and "nourl" have no URL to hash, so their own paths
             // stay, even though "nourl" says it is of type "http".
             p["proxy-providers"] = Json::parse(R"J({
                 "airport": {"type": "http", "url": "https://sub.example.com/a?token=x",
                             "interval": 3600, "path": "./airport.yaml",
                             "health-check": {"enable": true, "interval": 600}},
                 "local": {"type": "file", "path": "./local.yaml"},
                 "nourl": {"type": "http", "path": "./nourl.yaml"}})J");
             p["rule-providers"] = Json::parse(R"J({
                 "reject": {"type": "http", "behavior": "domain",
                            "url": "https://rules.example.com/reject.txt",
                            "path": "./ruleset/reject.yaml", "interval": 86400},
                 "custom": {"type": "file", "behavior": "classical", "path": "./custom.yaml"}})J");
         });
     },
     "eb712cb497f1d63b86652880cb69b1b9",
     [](const Json& c, const PreparedProfile&) {
         const auto& proxies = c["proxy-providers"];
         // Nodes and rules go to separate folders, "proxies" and "rules", below a folder named
         // after the number 42. The file name is the bare hash without an extension.
         EXPECT_EQ(proxies["airport"]["path"], "/home/user/profiles/providers/42/proxies/" +
                                                   urlHash("https://sub.example.com/a?token=x"));
         EXPECT_EQ(proxies["local"]["path"], "./local.yaml");
         EXPECT_EQ(proxies["nourl"]["path"], "./nourl.yaml");
         EXPECT_EQ(c["rule-providers"]["reject"]["path"],
                   "/home/user/profiles/providers/42/rules/" +
                       urlHash("https://rules.example.com/reject.txt"));
         EXPECT_EQ(c["rule-providers"]["custom"]["path"], "./custom.yaml");
         // The new path replaces the old one in place, between "interval" and "health-check", and
         // is not moved to the end.
         EXPECT_THAT(keysOf(proxies["airport"]),
                     ElementsAre("type", "url", "interval", "path", "health-check"));
     }},
    {"hosts_and_policy",
     [] {
         return stateWith(
             [](Json& p) {
                 p["hosts"] = {{"router.lan", "192.168.1.1"}};
             },
             [](MakeRealProfileState& s) {
                 s.realPatchConfig.hosts = {
                     {QStringLiteral("pair.example"), QStringLiteral("1.1.1.1, 2.2.2.2")},
                     {QStringLiteral("single.example"), QStringLiteral("3.3.3.3")},
                     {QStringLiteral("mixed.example"), QStringLiteral("4.4.4.4;5.5.5.5  6.6.6.6")},
                     {QStringLiteral("router.lan"), QStringLiteral("10.0.0.1")},
                 };
                 s.realPatchConfig.dns.nameserverPolicy = {
                     {QStringLiteral("geosite:cn"), QStringLiteral("223.5.5.5, 119.29.29.29")},
                     {QStringLiteral("+.corp.internal"), QStringLiteral("10.0.0.53")},
                 };
             });
     },
     "a27b26349e652cf34935863b8d7d4dc5",
     [](const Json& c, const PreparedProfile&) {
         // The profile's host keeps its place; the user's follow in the user's order.
         EXPECT_EQ(c["hosts"], Json::parse(R"J({"router.lan": "10.0.0.1",
             "pair.example": ["1.1.1.1", "2.2.2.2"], "single.example": "3.3.3.3",
             "mixed.example": ["4.4.4.4", "5.5.5.5", "6.6.6.6"]})J"));
         EXPECT_EQ(c["dns"]["nameserver-policy"], Json::parse(R"J({
             "geosite:cn": ["223.5.5.5", "119.29.29.29"], "+.corp.internal": "10.0.0.53"})J"));
         // No DNS in the profile: the override is written with the system resolver last.
         EXPECT_EQ(c["dns"]["nameserver"], Json({"https://doh.pub/dns-query",
                                                 "https://dns.alidns.com/dns-query", "system://"}));
         EXPECT_EQ(c["dns"]["listen"], "127.0.0.1:1053") << "without LAN access";
     }},
    {"profile_dns_append_system",
     [] {
         return stateWith(
             [](Json& p) {
                 // The profile's DNS is switched on, so its map is kept whole, including the
                 // "redir-host" mode, and appendSystemDns adds just one entry at the end of its
                 // server list.
                 p["dns"] = Json::parse(R"J({"enable": true, "ipv6": false,
                     "enhanced-mode": "redir-host", "nameserver": ["223.5.5.5", "tls://dns.example"]})J");
             },
             [](MakeRealProfileState& s) { s.appendSystemDns = true; });
     },
     "fd109d6f1f47afc5eb0fb0c61e8dd5e2",
     [](const Json& c, const PreparedProfile&) {
         EXPECT_EQ(c["dns"], Json::parse(R"J({"enable": true, "ipv6": false,
             "enhanced-mode": "redir-host",
             "nameserver": ["223.5.5.5", "tls://dns.example", "system://"]})J"));
     }},
    {"match_target",
     [] {
         return stateWith(
             [](Json& p) {
                 p["rules"] = {"DOMAIN-SUFFIX,google.com,Proxy", "MATCH,Final", "GEOIP,CN,DIRECT",
                               "MATCH,"};
             },
             [](MakeRealProfileState& s) {
                 // An added rule whose target is MATCH, in upper or lower case, takes the exit of
                 // the profile's catch-all rule, here "Final". A rule with a target of its own
                 // passes unchanged with its "no-resolve" option. Added rules go in front of the
                 // profile's, because rules are tried from the top and a catch-all would otherwise
                 // hide them.
                 s.addedRules = {rule("DOMAIN,example.com,MATCH"),
                                 rule("DOMAIN-SUFFIX,lower.example,match"),
                                 rule("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve")};
             });
     },
     "0ad55a555a76f99ec7f3ae24d0762d44",
     [](const Json& c, const PreparedProfile&) {
         // The last MATCH rule names no exit, so the one before it gives the target.
         EXPECT_EQ(c["rules"],
                   Json({"DOMAIN,example.com,Final", "DOMAIN-SUFFIX,lower.example,Final",
                         "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "DOMAIN-SUFFIX,google.com,Proxy",
                         "MATCH,Final", "GEOIP,CN,DIRECT", "MATCH,"}));
     }},
    {"custom_groups_and_rules",
     [] {
         return stateWith(nullptr, [](MakeRealProfileState& s) {
             ProxyGroup automatic = group("Auto", GroupType::URLTest, {"HK 01", "US 01"});
             automatic.url = QStringLiteral("https://www.gstatic.com/generate_204");
             automatic.interval = 300;
             // The two custom groups take the place of the profile's list rather than joining it,
             // so the base profile's "Proxy" group is gone and exactly two are left. The custom
             // rules replace the profile's rules in the same way.
             s.proxyGroups = {automatic, group("Select", GroupType::Selector, {"Auto", "DIRECT"})};
             s.rules = {rule("DOMAIN-SUFFIX,example.com,Select"),
                        rule("AND,((DOMAIN,a.example),(NETWORK,UDP)),REJECT"), rule("MATCH,Auto")};
         });
     },
     "46b828538d5959707bf6089f91dc8306",
     [](const Json& c, const PreparedProfile&) {
         ASSERT_EQ(c["proxy-groups"].size(), 2u);
         const Json& first = c["proxy-groups"][0];
         EXPECT_EQ(first["name"], "Auto");
         EXPECT_EQ(first["type"], "url-test");
         EXPECT_EQ(first["proxies"], Json({"HK 01", "US 01"}));
         EXPECT_EQ(first["interval"], 300);
         // The group above never sets this field, and an unset field is written as null.
         EXPECT_EQ(first["lazy"], nullptr);
         EXPECT_EQ(c["proxy-groups"][1]["type"], "select");
         EXPECT_EQ(c["rules"],
                   Json({"DOMAIN-SUFFIX,example.com,Select",
                         "AND,((DOMAIN,a.example),(NETWORK,UDP)),REJECT", "MATCH,Auto"}));
     }},
    {"lanes_unique_names",
     [] {
         return stateWith(
             [](Json& p) {
                 // This group and the rule provider below occupy the names the builder would give
                 // its own entries for the AI lane. It has to step aside with "Ostrune-AI (2)" for
                 // the group and "ostrune-AI-aicn-2" for the provider, and must leave the
                 // profile's entries alone.
                 p["proxy-groups"].push_back(
                     {{"name", "Ostrune-AI"}, {"type", "select"}, {"proxies", {"US 01"}}});
                 p["rule-providers"] = {
                     {"ostrune-AI-aicn",
                      {{"type", "file"}, {"behavior", "domain"}, {"path", "./ai.yaml"}}}};
                 // The streaming lane's node is not among the profile's own nodes, so it can only
                 // come from a provider. Two providers are needed to show that the lane's group
                 // draws on all of them.
                 p["proxy-providers"] = {{"a", {{"type", "file"}, {"path", "./a.yaml"}}},
                                         {"b", {{"type", "file"}, {"path", "./b.yaml"}}}};
             },
             [](MakeRealProfileState& s) {
                 s.realPatchConfig.tun.enable = true;
                 s.addedRules = {rule("DOMAIN,added.example,DIRECT")};
                 // The node name of the second lane holds characters with a meaning in regular
                 // expressions. The extra domains of the third include one with spaces around it,
                 // which must be trimmed, and an empty one, which must produce no rule.
                 s.lanes = {lane(LaneScene::ai, true, "HK 01"),
                            lane(LaneScene::streaming, true, "日本 (JP) 01.x+"),
                            lane(LaneScene::direct, true, nullptr, {"  bank.example ", ""})};
             });
     },
     "90b450ab345c97eb3a6d54199818a4f1",
     [](const Json& c, const PreparedProfile& p) {
         EXPECT_EQ(p.laneExits, (QMap<LaneScene, QString>{
                                    {LaneScene::ai, QStringLiteral("Ostrune-AI (2)")},
                                    {LaneScene::streaming, QStringLiteral("Ostrune-Streaming")},
                                    {LaneScene::direct, QStringLiteral("DIRECT")}}));
         const Json& groups = c["proxy-groups"];
         ASSERT_EQ(groups.size(), 4u);
         EXPECT_EQ(groups[2], Json::parse(R"J({"name": "Ostrune-AI (2)", "type": "select",
             "proxies": ["HK 01", "DIRECT"]})J"));
         // A node that is not listed in "proxies" is picked by a filter over the providers. The
         // name is escaped and anchored at both ends, since an unescaped "." or "+" or a missing
         // anchor would let other nodes match.
         EXPECT_EQ(groups[3], Json::parse(R"J({"name": "Ostrune-Streaming", "type": "select",
             "use": ["a", "b"], "filter": "^日本 \\(JP\\) 01\\.x\\+$"})J"));
         const Json& rules = c["rules"];
         // The sum follows the order of the list: one rule for the AI lane at 0, seven for
         // streaming at 1 to 7, two for the direct lane at 8 and 9, the added rule at 10, and the
         // three of the base profile from 11. Extra domains come before the rule sets of their
         // lane, and lanes come before added rules.
         ASSERT_EQ(rules.size(), 1u + 7u + 2u + 1u + 3u);
         EXPECT_EQ(rules[0], "RULE-SET,ostrune-AI-aicn-2,Ostrune-AI (2)");
         EXPECT_EQ(rules[1], "RULE-SET,ostrune-Streaming-netflix,Ostrune-Streaming");
         EXPECT_EQ(rules[7], "RULE-SET,ostrune-Streaming-tiktok,Ostrune-Streaming");
         EXPECT_EQ(rules[8], "DOMAIN-SUFFIX,bank.example,DIRECT");
         EXPECT_EQ(rules[9], "RULE-SET,ostrune-Direct-cn,DIRECT");
         EXPECT_EQ(rules[10], "DOMAIN,added.example,DIRECT");
         EXPECT_EQ(rules[11], "DOMAIN-SUFFIX,google.com,Proxy");
         // The URL is read back from the result and hashed again, so the check ties the path to
         // whatever URL was written without repeating that URL here.
         const Json& provider = c["rule-providers"]["ostrune-AI-aicn-2"];
         EXPECT_EQ(keysOf(provider), (std::vector<std::string>{"type", "behavior", "format",
                                                               "interval", "url", "path"}));
         EXPECT_EQ(provider["interval"], 86400);
         EXPECT_EQ(provider["path"],
                   "/home/user/profiles/providers/42/rules/" +
                       md5Of(provider["url"].get<std::string>().c_str()).toStdString());
         EXPECT_EQ(c["rule-providers"]["ostrune-AI-aicn"]["path"], "./ai.yaml");
         // TUN and active lanes together bring in a sniffer when the profile has none. The "tun"
         // and "no_lanes" cases show the other side: TUN without an active lane adds nothing.
         EXPECT_EQ(c["sniffer"], Json::parse(R"J({"enable": true, "parse-pure-ip": true, "sniff": {
             "TLS": {"ports": ["443", "8443"]}, "QUIC": {"ports": ["443"]},
             "HTTP": {"ports": ["80", "8080"]}}})J"));
         EXPECT_EQ(keysOf(c).back(), "sniffer");
     }},
    {"no_lanes",
     [] {
         return stateWith(nullptr, [](MakeRealProfileState& s) {
             // Two ways for a lane to have no effect: switched on without a node, and switched off
             // with one. TUN is on so that a lane wrongly counted as active would also bring in
             // the sniffer.
             s.realPatchConfig.tun.enable = true;
             s.lanes = {lane(LaneScene::ai, true, nullptr),
                        lane(LaneScene::streaming, false, "HK 01")};
         });
     },
     "206ef07197f4ecc8672beb22bb66d5f0",
     [](const Json& c, const PreparedProfile& p) {
         EXPECT_TRUE(p.laneExits.isEmpty());
         EXPECT_FALSE(c.contains("sniffer"));
         EXPECT_FALSE(c.contains("rule-providers"));
         EXPECT_EQ(c["proxy-groups"], baseProfile()["proxy-groups"]);
         EXPECT_EQ(c["rules"], baseProfile()["rules"]);
     }},
    {"custom_groups_seen_by_lanes",
     [] {
         return stateWith(nullptr, [](MakeRealProfileState& s) {
             // Lanes are worked out after the custom groups have replaced the profile's. The name
             // "Ostrune-AI" is taken only by a custom group, and the target "Relay Out" exists
             // only as one, so a look at the profile's list alone would give a clashing name and
             // miss the target.
             s.proxyGroups = {group("Ostrune-AI", GroupType::Selector, {"HK 01"}),
                              group("Relay Out", GroupType::Relay, {"HK 01", "US 01"})};
             s.rules = {rule("MATCH,Ostrune-AI")};
             s.lanes = {lane(LaneScene::ai, true, "Relay Out")};
         });
     },
     "cf69e157a20d9acaf598037f639d621e",
     [](const Json& c, const PreparedProfile& p) {
         EXPECT_EQ(p.laneExits.value(LaneScene::ai), QStringLiteral("Ostrune-AI (2)"));
         ASSERT_EQ(c["proxy-groups"].size(), 3u);
         EXPECT_EQ(c["proxy-groups"][2], Json::parse(R"J({"name": "Ostrune-AI (2)",
             "type": "select", "proxies": ["Relay Out", "DIRECT"]})J"));
     }},
};

// GoogleTest finds this overload by the type of its argument and uses it to describe the
// parameter. Without it a failure would print the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, MatchesGoldenTextAndReadsBack) {
    const GoldenCase& c = GetParam();
    const PreparedProfile prepared = _makeRealProfileTask(c.state());
    const QByteArray bytes = prepared.yaml.toUtf8();
    const QString path =
        ostrune::test::sourcePath(QStringLiteral("tests/builder/golden/%1.yaml").arg(c.name));

    // For a new case or an intended change, run once with this variable set: the file is written
    // and the new digest printed. The run goes on to the comparisons below, so the text matches by
    // construction while the digest still fails until the constant in the table is replaced. The
    // file has to be closed at the end of this block, before it is opened again for reading.
    if (qEnvironmentVariableIsSet("OSTRUNE_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        std::printf("%s %s\n", c.name, qPrintable(prepared.md5));
    }

    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden " << path.toStdString();
    EXPECT_EQ(prepared.yaml.toStdString(), golden.readAll().toStdString());
    // The builder's own digest is tested twice: against the text it came with, and against the
    // recorded constant.
    EXPECT_EQ(prepared.md5, md5Of(bytes));
    EXPECT_EQ(prepared.md5.toStdString(), c.md5);

    const Json config = readYaml(prepared.yaml);
    // Stops here if the text is not a map, because the checks index into it by key.
    ASSERT_TRUE(config.is_object());
    c.check(config, prepared);
    // The text is laid out exactly as the YAML writer lays out the whole map.
    EXPECT_EQ(yaml.encode(config).toStdString(), prepared.yaml.toStdString());

    // The state is built again, so this compares two full runs from separate inputs and would
    // catch output that depends on time, addresses or the order of a hash table.
    EXPECT_EQ(_makeRealProfileTask(c.state()), prepared) << "the same input gives the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An enabled DNS section of the profile is kept unless overrideDns is set; otherwise the app's own
// DNS is written in its place. The system resolver is added on request through appendSystemDns,
// and also without a request when the profile has no enabled DNS to replace.
TEST(MakeRealProfileTest, DnsIsReplacedOrCompleted) {
    const Json on = Json::parse(R"({"enable": true, "nameserver": ["1.1.1.1"]})");
    const Json withSystem =
        Json::parse(R"({"enable": true, "nameserver": ["system://", "1.1.1.1"]})");
    // The app's default DNS is written as YAML and read back, so the expected value has been
    // through the same conversion as the configuration it is compared with.
    const Json overrideWithSystem = [] {
        Dns dns;
        dns.nameserver.append(QStringLiteral("system://"));
        dns.listen = QStringLiteral("127.0.0.1:1053");  // without LAN access
        return readYaml(QString::fromUtf8(yaml.encode(dns.toJson())));
    }();
    struct Case {
        const char* name;
        // An empty optional leaves the key out of the profile, which is not the same input as the
        // JSON null of the last case.
        std::optional<Json> profileDns;  // none: absent
        bool overrideDns;
        bool appendSystemDns;
        std::function<void(const Json& dns)> check;
    };
    const Case cases[] = {
        {"profile on stays", on, false, false, [&](const Json& d) { EXPECT_EQ(d, on); }},
        {"system resolver once", withSystem, false, true,
         [&](const Json& d) { EXPECT_EQ(d, withSystem); }},
        {"profile on without a nameserver list", Json{{"enable", true}}, false, true,
         [](const Json& d) { EXPECT_EQ(d["nameserver"], Json({"system://"})); }},
        {"override of an enabled profile DNS adds no system resolver", on, true, false,
         [](const Json& d) {
             EXPECT_EQ(d["nameserver"],
                       Json({"https://doh.pub/dns-query", "https://dns.alidns.com/dns-query"}));
         }},
        {"override with appendSystemDns", on, true, true,
         [](const Json& d) { EXPECT_EQ(d["nameserver"].back(), "system://"); }},
        {"enable as a text is not on", Json{{"enable", "true"}}, false, false,
         [&](const Json& d) { EXPECT_EQ(d, overrideWithSystem); }},
        {"disabled profile DNS", Json{{"enable", false}, {"listen", ":53"}}, false, true,
         [&](const Json& d) { EXPECT_EQ(d, overrideWithSystem); }},
        {"null DNS", Json(nullptr), false, false,
         [&](const Json& d) { EXPECT_EQ(d, overrideWithSystem); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeRealProfileState state = stateWith(
            [&](Json& p) {
                if (c.profileDns)
                    p["dns"] = *c.profileDns;
            },
            [&](MakeRealProfileState& s) {
                s.overrideDns = c.overrideDns;
                s.appendSystemDns = c.appendSystemDns;
            });
        c.check(readYaml(_makeRealProfileTask(state).yaml)["dns"]);
    }
}

// Without LAN access every address the configuration listens on is a loopback address with its
// port kept, however it is spelled; with LAN access all of them stay as the profile wrote them.
TEST(MakeRealProfileTest, WithoutLanAccessEveryListeningAddressIsOnLoopback) {
    struct Case {
        Json host;  // null: a listener without "listen"
        bool loopback;
    };
    const Case cases[] = {
        {"0.0.0.0", false},
        {"::", false},
        {"[::]", false},
        {"0:0::0", false},
        {"::ffff:0.0.0.0", false},
        {"0", false},
        {0, false},
        {"", false},
        {nullptr, false},
        {"192.168.1.10", false},
        {"0.0.0.1", false},
        {"fe80::1", false},
        {"::ffff:127.0.0.1", false},
        {"localhost", false},
        {"127.0.0.1 ", false},
        {std::string("127.0.0.1\0", 10), false},
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"::1", true},
        {"[::1]", true},
        {"0:0:0:0:0:0:0:1", true},
    };
    for (const Case& c : cases) {
        for (const bool allowLan : {false, true}) {
            SCOPED_TRACE(c.host.dump() + (allowLan ? " with LAN access" : ""));
            Json listener = {{"name", "in"}, {"type", "mixed"}, {"port", 7001}};
            if (!c.host.is_null())
                listener["listen"] = c.host;
            // The same host in the "host:port" of the other listening keys.
            std::optional<std::string> address;
            // A number or a missing host has no "host:port" form, so for those only the listener
            // is checked.
            if (c.host.is_string()) {
                const std::string host = c.host.get<std::string>();
                // An IPv6 host needs brackets to set its colons apart from the one before the
                // port: "::1" becomes "[::1]:6553", while "[::1]" is used as it is. The empty host
                // gives ":6553".
                const bool bare6 = host.find(':') != std::string::npos && !host.starts_with('[');
                address = (bare6 ? "[" + host + "]" : host) + ":6553";
            }
            const auto state = stateWith(
                [&](Json& p) {
                    // Brace lists of one value copy it under some compilers: arrays spelled out.
                    p["listeners"] = Json::array({listener});
                    if (!address)
                        return;
                    p["tunnels"] =
                        Json::array({"tcp/udp," + *address + ",114.114.114.114:53,DIRECT",
                                     Json{{"network", Json::array({"tcp"})},
                                          {"address", *address},
                                          {"target", "t:1"}}});
                    p["dns"] = {{"enable", true}, {"listen", *address}};
                    p["external-controller-tls"] = *address;
                },
                [&](MakeRealProfileState& s) {
                    s.realPatchConfig.allowLan = allowLan;
                    // The control interface has to be open, since a closed one drops
                    // "external-controller-tls" and there would be no address left to compare.
                    s.realPatchConfig.externalController = ExternalControllerStatus::open;
                    s.controllerSecret = QStringLiteral("test-secret");
                });
            const Json config = readYaml(_makeRealProfileTask(state).yaml);
            const bool moved = !c.loopback && !allowLan;
            // A missing key reads as null here, which equals the null host of the case without
            // "listen". With LAN access that case must therefore stay without the key and not get
            // a default one.
            EXPECT_EQ(config["listeners"][0].value("listen", Json()),
                      moved ? Json("127.0.0.1") : c.host);
            if (!address)
                continue;
            const std::string expected = moved ? "127.0.0.1:6553" : *address;
            EXPECT_EQ(config["tunnels"][0], "tcp/udp," + expected + ",114.114.114.114:53,DIRECT");
            EXPECT_EQ(config["tunnels"][1]["address"], expected);
            EXPECT_EQ(config["dns"]["listen"], expected);
            EXPECT_EQ(config["external-controller-tls"], expected);
        }
    }
}

// Addresses without a port listen nowhere and pass as written; the app's own DNS server listens
// on loopback without LAN access.
TEST(MakeRealProfileTest, ListeningAddressesWithoutAPortAndTheAppsOwnDns) {
    // The colons of "[::]" are inside the brackets and must not be taken for the start of a port.
    for (const char* address : {"0.0.0.0", "[::]", "192.168.1.10"}) {
        SCOPED_TRACE(address);
        const auto state = stateWith([&](Json& p) {
            p["tunnels"] = Json::array({Json{{"address", address}}});
            p["dns"] = {{"enable", true}, {"listen", address}};
        });
        const Json config = readYaml(_makeRealProfileTask(state).yaml);
        EXPECT_EQ(config["tunnels"][0]["address"], address);
        EXPECT_EQ(config["dns"]["listen"], address);
    }
    for (const bool allowLan : {false, true}) {
        const auto state = stateWith(nullptr, [&](MakeRealProfileState& s) {
            s.realPatchConfig.allowLan = allowLan;
            s.realPatchConfig.dns.listen = QStringLiteral("0.0.0.0:1053");
        });
        EXPECT_EQ(readYaml(_makeRealProfileTask(state).yaml)["dns"]["listen"],
                  allowLan ? "0.0.0.0:1053" : "127.0.0.1:1053");
    }
}

// The builder passes the profile's own groups on as the profile wrote them; the core reads an
// interval in quotes and a bare status code alike.
TEST(MakeRealProfileTest, ProfileValuesInTheOtherFormPassUnchanged) {
    // No custom groups are set, so the list must pass without being converted: the node name 2024
    // stays a number, and "300" and "true" stay texts.
    const Json groups = Json::parse(R"J([{"name": "Auto", "type": "url-test",
        "proxies": ["HK 01", 2024], "interval": "300", "expected-status": 204,
        "lazy": "true"}])J");
    const auto state = stateWith([&](Json& p) { p["proxy-groups"] = groups; });
    EXPECT_EQ(readYaml(_makeRealProfileTask(state).yaml)["proxy-groups"], groups);
}

// A name that begins with U+FEFF is another name to the core. It survives the reading of the
// profile, the custom groups and rules built from it, and the text written for the core, and a
// key that differs from another only by it stays a key of its own.
TEST(MakeRealProfileTest, ALeadingByteOrderMarkIsPartOfTheName) {
    // The UTF-8 bytes of U+FEFF. They are joined to the names at run time because a hex escape
    // swallows every hex digit that follows: in one literal, "\xBFAuto" would read the "A" as part
    // of the escape.
    const std::string bom = "\xEF\xBB\xBF";
    const Json profile = {
        {"proxies",
         {{{"name", bom + "HK 01"}, {"type", "ss"}}, {{"name", "HK 01"}, {"type", "ss"}}}},
        {"proxy-groups",
         {{{"name", bom + "Auto"}, {"type", "select"}, {"proxies", {bom + "HK 01", "HK 01"}}}}},
        {"rules", {"MATCH," + bom + "Auto"}},
        {bom + "mode", "kept"},
    };
    const ClashConfig parsed = ClashConfig::fromJson(profile);
    ASSERT_EQ(parsed.proxies.size(), 2);
    EXPECT_EQ(parsed.proxies[0].name, QChar(0xFEFF) + QStringLiteral("HK 01"));
    EXPECT_NE(parsed.proxies[0].name, parsed.proxies[1].name);
    ASSERT_EQ(parsed.proxyGroups.size(), 1);
    // value(0) returns a default rule if the list is empty, so a rule lost in parsing fails this
    // comparison instead of reading past the end.
    EXPECT_EQ(parsed.rules.value(0).ruleTarget, QChar(0xFEFF) + QStringLiteral("Auto"));

    MakeRealProfileState state = baseState(profile);
    EXPECT_EQ(state.rawConfig.json().size(), 4u) << "the two mode keys stay two";
    // Setting the parsed groups and rules as custom ones sends the names through the app's own
    // types and back. Left unset, the profile's JSON would be used and that path would not be
    // tested.
    state.proxyGroups = parsed.proxyGroups;
    state.rules = parsed.rules;
    const PreparedProfile prepared = _makeRealProfileTask(state);
    // Looks for the six characters of the escape as they stand, since a raw string does not
    // interpret them. The writer has to quote and escape the mark rather than put it into the text
    // as an invisible character.
    EXPECT_TRUE(prepared.yaml.contains(QStringLiteral(R"("\uFEFFHK 01")")));
    const Json config = readYaml(prepared.yaml);
    EXPECT_EQ(config["proxies"], profile["proxies"]);
    EXPECT_EQ(config["proxy-groups"][0]["name"], bom + "Auto");
    EXPECT_EQ(config["proxy-groups"][0]["proxies"], Json({bom + "HK 01", "HK 01"}));
    EXPECT_EQ(config["rules"], Json({"MATCH," + bom + "Auto"}));
    // The key from the profile and the builder's own "mode" stand side by side. Had the mark been
    // stripped, they would have become one key and one value would have been lost.
    EXPECT_EQ(config[bom + "mode"], "kept");
    EXPECT_EQ(config["mode"], "rule");
}

// Custom groups made from a profile's own keep the keys the app does not model, written after
// the modelled ones in the profile's order, so they pick their nodes as before.
TEST(GroupExtraKeysTest, CustomGroupsKeepTheKeysTheAppDoesNotModel) {
    const Json profile = Json::parse(R"J({"proxies": [{"name": "HK 01", "type": "ss"}],
        "proxy-groups": [
          {"name": "Auto", "type": "url-test", "tolerance": 50, "proxies": ["HK 01"],
           "interval": 300},
          {"name": "Balance", "strategy": "round-robin", "type": "load-balance",
           "proxies": ["HK 01"], "hash-options": {"a": [1, 2]}}],
        "rules": ["MATCH,Auto"]})J");
    const ClashConfig parsed = ClashConfig::fromJson(profile);
    ASSERT_EQ(parsed.proxyGroups.size(), 2);
    // "interval" is missing here because the app has a field for it; only keys without a field are
    // gathered in extra.
    EXPECT_EQ(parsed.proxyGroups[0].extra.json(), Json::parse(R"({"tolerance": 50})"));

    MakeRealProfileState state = baseState(profile);
    state.proxyGroups = parsed.proxyGroups;
    state.rules = parsed.rules;
    const Json config = readYaml(_makeRealProfileTask(state).yaml);
    const Json& groups = config["proxy-groups"];
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]["tolerance"], 50);
    EXPECT_EQ(groups[1]["strategy"], "round-robin");
    EXPECT_EQ(groups[1]["hash-options"], Json::parse(R"({"a": [1, 2]})"));
    // After every modelled key, in the profile's order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : groups[1].items())
        keys.push_back(key);
    // Guards the step back by two below, which would be undefined on a shorter list.
    ASSERT_GE(keys.size(), 2u);
    // "strategy" stands before "type" in the profile but still moves behind all modelled keys.
    // Only the order among the extra keys themselves is kept.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()),
              (std::vector<std::string>{"strategy", "hash-options"}));
}

TEST(MakeRealProfileTest, AddedRulesTakeTheCatchAllExitOnlyWhenThereIsOne) {
    struct Case {
        Json profileRules;
        Json expected;
    };
    // The exit is read from the trimmed fields of the rule, so " MATCH , Spaced " gives "Spaced",
    // while the line itself is written back with its spaces. An added rule that finds no exit is
    // kept rather than dropped.
    const Case cases[] = {
        // No MATCH rule with an exit: the added rule keeps "MATCH".
        {{"GEOIP,CN,DIRECT"}, {"DOMAIN,a.example,MATCH", "GEOIP,CN,DIRECT"}},
        {{"MATCH,"}, {"DOMAIN,a.example,MATCH", "MATCH,"}},
        // A line after the last MATCH that is no rule at all does not stop the scan.
        {{"MATCH,Final", "JUNK"}, {"DOMAIN,a.example,Final", "MATCH,Final", "JUNK"}},
        {{" MATCH , Spaced "}, {"DOMAIN,a.example,Spaced", " MATCH , Spaced "}},
        // The profile's rules are null when the core found none.
        {nullptr, {"DOMAIN,a.example,MATCH"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profileRules.dump());
        const auto state = stateWith(
            [&](Json& p) { p["rules"] = c.profileRules; },
            [](MakeRealProfileState& s) { s.addedRules = {rule("DOMAIN,a.example,MATCH")}; });
        const Json config = readYaml(_makeRealProfileTask(state).yaml);
        EXPECT_EQ(config["rules"], c.expected);
        // Index 6 is where baseProfile() has its rules, so this fails if the key is removed and
        // added again at the end, also when its value was null.
        EXPECT_EQ(keysOf(config)[6], "rules") << "the profile's rules key keeps its place";
    }
}

// The profile sections whose shape the builder relies on.
const std::pair<const char*, Json> kBrokenSections[] = {
    {"tun", "on"},
    {"dns", Json::array({1})},
    {"hosts", "127.0.0.1 localhost"},
    {"profile", 5},
    {"proxy-providers", {{"airport", "https://sub.example.com"}}},
    {"proxy-providers", Json::array()},
    {"rule-providers", {{"reject", {{"type", "http"}, {"url", 12}}}}},
    {"rules", Json::array({"MATCH,DIRECT", 1})},
    {"rules", "MATCH,DIRECT"},
    {"sniffer", {{"sniff", Json::array()}}},
};

// A section the builder has to read must have the expected shape, down to single entries such as a
// URL that is a number or a rule that is not a text. The build then ends with an error instead of
// skipping the section.
TEST(MakeRealProfileTest, SectionsOfTheWrongShapeFailTheBuild) {
    for (const auto& [key, value] : kBrokenSections) {
        SCOPED_TRACE(std::string(key) + " = " + value.dump());
        const auto state = stateWith([&](Json& p) { p[key] = value; });
        try {
            _makeRealProfileTask(state);
            ADD_FAILURE() << "built";
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error is accepted. An exception of an unrelated type leaves the
            // test body and counts as a failure, so errors have to be turned into this form with
            // this text before they reach the caller.
            EXPECT_THAT(e.what(), ::testing::HasSubstr("Invalid configuration"));
        }
    }
}

TEST(MakeRealProfileTest, WorkerGivesTheSameResultAndTheSameFailure) {
    // The case is looked up by its name, so renaming it in the table means changing it here as
    // well. It is a rich input for the comparison, with lanes, providers, added rules and TUN.
    const auto lanes = std::find_if(
        std::begin(kGoldenCases), std::end(kGoldenCases),
        [](const GoldenCase& c) { return std::string(c.name) == "lanes_unique_names"; });
    const auto good = lanes->state();
    const PreparedProfile direct = _makeRealProfileTask(good);

    // All four tasks are created from the same state before the first is waited for, so their runs
    // may overlap. Each must still give the result of the direct call.
    std::vector<QCoro::Task<PreparedProfile>> running;
    for (int i = 0; i < 4; ++i)
        running.push_back(makeRealProfileTask(good));
    for (auto& task : running)
        EXPECT_EQ(runTask(std::move(task)), direct);

    // "hosts" must be a map, so this list makes the build fail.
    const auto bad = stateWith([](Json& p) { p["hosts"] = Json::array(); });
    std::string expected;
    try {
        _makeRealProfileTask(bad);
    } catch (const std::runtime_error& e) {
        expected = e.what();
    }
    // Without this check a direct call that wrongly succeeded would leave an empty text as the
    // expectation.
    ASSERT_FALSE(expected.empty());
    try {
        // The error has to travel from the worker to the waiting caller as the same exception type
        // with the same text, so callers can handle both entry points alike.
        runTask(makeRealProfileTask(bad));
        ADD_FAILURE() << "the worker built a broken profile";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), expected);
    }
}

}  // namespace
