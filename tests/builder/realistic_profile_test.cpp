// A profile as subscription services hand them out: a few hundred nodes of the usual kinds,
// groups of every type, proxy and rule providers and thousands of rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <string>

#include "builder/make_real_profile.h"
#include "builder_test_support.h"
#include "common/yaml.h"
#include "run_task.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Runs parallel to kRegionCodes: index r in both arrays is the same region, and the group filters
// pair them that way. The length five is also written out as a literal in nodeName and in the loop
// over regional groups, so a new region has to be added in all of these places.
const char* const kRegions[] = {"🇭🇰 香港", "🇯🇵 日本", "🇺🇸 美国", "🇸🇬 新加坡", "🇹🇼 台湾"};
const char* const kRegionCodes[] = {"HK", "JP", "US", "SG", "TW"};
// Divides evenly by the five regions, giving 64 nodes each. The node count in SetUpTestSuite is
// checked against it.
constexpr int kNodes = 320;
constexpr int kRules = 4000;

// Cycles through the regions and raises the number after each full round, so no two indexes share
// a name: 0 is Hong Kong 1, 2 is US 1 and 7 is US 2. Groups and lanes refer to nodes by this text,
// so they must call this function too.
std::string nodeName(int i) {
    return std::string(kRegions[i % 5]) + " " + std::to_string(i / 5 + 1) + " | IEPL";
}

// Lower-case hex, used below to work out the file name expected for a downloaded provider from its
// URL.
std::string md5Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// Plain, unquoted YAML with flow-style nodes, the way subscription converters write it.
std::string subscriptionYaml() {
    // Built by plain concatenation with no escaping, so each value must be valid inside YAML flow
    // braces as it stands. An edit here that reaches the built output also changes the md5 pinned
    // at the end of the first test.
    std::string y =
        "port: 7890\nsocks-port: 7891\nallow-lan: true\nmode: Rule\nlog-level: info\n"
        "external-controller: 0.0.0.0:9090\nsecret: hunter2\n"
        "dns:\n  enable: true\n  ipv6: false\n  enhanced-mode: fake-ip\n"
        "  fake-ip-range: 198.18.0.1/16\n  nameserver:\n    - 223.5.5.5\n    - 119.29.29.29\n"
        "  fallback:\n    - tls://8.8.8.8:853\n    - https://1.1.1.1/dns-query\n"
        "  fallback-filter: {geoip: true, geoip-code: CN, ipcidr: [240.0.0.0/4]}\n"
        "proxies:\n";
    for (int i = 0; i < kNodes; ++i) {
        const std::string name = nodeName(i);
        const std::string server = "n" + std::to_string(i) + ".cdn.example.net";
        const std::string port = std::to_string(20000 + i);
        // Uses the same remainder as nodeName, so each region has a single protocol: Hong Kong is
        // ss, Japan vmess, US trojan, Singapore vless and Taiwan hysteria2.
        switch (i % 5) {
            case 0:
                y += "  - {name: " + name + ", server: " + server + ", port: " + port +
                     ", type: ss, cipher: chacha20-ietf-poly1305, password: k" +
                     std::to_string(i * 7919) + ", udp: true}\n";
                break;
            case 1:
                // Adding i to 100000 keeps the number at six digits, which with the six letters
                // after it fills the twelve-digit last block of the uuid: node 1 ends in
                // 100001abcdef. The vless nodes do the same.
                y += "  - {name: " + name + ", server: " + server + ", port: " + port +
                     ", type: vmess, uuid: 6f1c0a8e-3b2d-4c5e-9f70-" + std::to_string(100000 + i) +
                     "abcdef, alterId: 0, cipher: auto, tls: true, skip-cert-verify: false, "
                     "network: ws, ws-opts: {path: \"/v2ray?ed=2048\", headers: {Host: " +
                     server + "}}}\n";
                break;
            case 2:
                y += "  - {name: " + name + ", server: " + server +
                     ", port: 443, type: trojan, "
                     "password: t" +
                     std::to_string(i) + ", sni: " + server +
                     ", alpn: [h2, http/1.1], udp: true}\n";
                break;
            case 3:
                y += "  - {name: " + name + ", server: " + server + ", port: " + port +
                     ", type: vless, uuid: 0e7c3b5a-1111-2222-3333-" + std::to_string(100000 + i) +
                     "abcdef, network: tcp, tls: true, flow: xtls-rprx-vision, "
                     "reality-opts: {public-key: pk" +
                     std::to_string(i) + ", short-id: 0123abcd}, client-fingerprint: chrome}\n";
                break;
            default:
                y += "  - {name: " + name + ", server: " + server + ", port: " + port +
                     ", type: hysteria2, password: h" + std::to_string(i) +
                     ", up: 50 Mbps, down: 200 Mbps, sni: " + server + "}\n";
                break;
        }
    }
    // This first group names groups that are defined further down, so the profile holds forward
    // references. The regional names added by the loop must match the ones built later from
    // kRegionCodes.
    y += "proxy-groups:\n"
         "  - {name: 🚀 节点选择, type: select, proxies: [♻️ 自动选择, 🔯 故障转移, ⚖️ "
         "负载均衡, "
         "🔗 链式代理";
    for (const char* code : kRegionCodes)
        y += std::string(", ") + code + " 节点";
    y += ", DIRECT]}\n";
    // Joins all 320 names with commas and no trailing one. Both the url-test and the load-balance
    // group list every node, which makes these two lines very long.
    const auto allNodes = [&] {
        std::string list;
        for (int i = 0; i < kNodes; ++i)
            list += (i ? ", " : "") + nodeName(i);
        return list;
    };
    y += "  - {name: ♻️ 自动选择, type: url-test, url: http://www.gstatic.com/generate_204, "
         "interval: 300, tolerance: 50, proxies: [" +
         allNodes() + "]}\n";
    y += "  - {name: 🔯 故障转移, type: fallback, url: http://www.gstatic.com/generate_204, "
         "interval: 180, proxies: [" +
         nodeName(0) + ", " + nodeName(2) + ", " + nodeName(4) + "]}\n";
    y += "  - {name: ⚖️ 负载均衡, type: load-balance, strategy: consistent-hashing, "
         "url: http://www.gstatic.com/generate_204, interval: 300, lazy: true, proxies: [" +
         allNodes() + "]}\n";
    y += "  - {name: 🔗 链式代理, type: relay, proxies: [" + nodeName(0) + ", " + nodeName(2) +
         "]}\n";
    // These groups list no nodes themselves; they draw on the backup provider through a filter
    // matching either the code or the full region name. For r = 1 the filter is (?i)JP|🇯🇵 日本, and
    // the group "JP 节点" is the one the streaming lane targets.
    for (int r = 0; r < 5; ++r) {
        y += std::string("  - {name: ") + kRegionCodes[r] +
             " 节点, type: url-test, use: [backup], filter: '(?i)" + kRegionCodes[r] + "|" +
             kRegions[r] + "', url: http://www.gstatic.com/generate_204, interval: 300}\n";
    }
    y += "  - {name: 🎯 全球直连, type: select, proxies: [DIRECT, 🚀 节点选择]}\n"
         "  - {name: 🛑 广告拦截, type: select, proxies: [REJECT, DIRECT]}\n"
         "  - {name: 🐟 漏网之鱼, type: select, proxies: [🚀 节点选择, 🎯 全球直连]}\n";
    y += "proxy-providers:\n"
         "  backup:\n    type: http\n"
         "    url: "
         "https://sub.example.net/api/v1/client/subscribe?token=0123456789abcdef&flag=meta\n"
         "    interval: 86400\n    path: ./providers/backup.yaml\n"
         "    health-check: {enable: true, url: http://www.gstatic.com/generate_204, "
         "interval: 600}\n"
         "  local:\n    type: file\n    path: ./providers/local.yaml\n";
    y += "rule-providers:\n";
    const char* const providers[] = {
        "reject", "icloud",     "apple",        "google", "proxy",   "direct",      "private",
        "gfw",    "tld-not-cn", "telegramcidr", "cncidr", "lancidr", "applications"};
    for (const char* p : providers) {
        const std::string name(p);
        // The three names ending in cidr get ipcidr, applications gets classical and the other
        // nine get domain.
        const char* behavior = name.ends_with("cidr")   ? "ipcidr"
                               : name == "applications" ? "classical"
                                                        : "domain";
        y += "  " + name + ": {type: http, behavior: " + behavior +
             ", url: https://rules.example.org/" + name + ".txt, path: ./ruleset/" + name +
             ".yaml, interval: 86400}\n";
    }
    // The one rule provider of type file. It has no URL, so the test expects its path to stay as
    // written, and no rule below refers to it.
    y += "  mine: {type: file, behavior: classical, path: ./ruleset/mine.yaml}\n";
    y += "rules:\n";
    for (const char* p : providers) {
        const std::string name(p);
        // One rule for each of the 13 listed providers. The no-resolve option must follow the
        // target, as in RULE-SET,cncidr,🎯 全球直连,no-resolve.
        y += "  - RULE-SET," + name + "," +
             (name == "reject"                   ? "🛑 广告拦截"
              : name == "proxy" || name == "gfw" ? "🚀 节点选择"
                                                 : "🎯 全球直连") +
             (name.ends_with("cidr") ? ",no-resolve" : "") + "\n";
    }
    for (int r = 0; r < kRules; ++r) {
        const std::string n = std::to_string(r);
        // Eight kinds in turn, 500 of each. Every rule carries r in some form, so no two are the
        // same and a lost or swapped rule shows up in the comparison.
        switch (r % 8) {
            case 0:
                y += "  - DOMAIN-SUFFIX,site" + n + ".example.com,🚀 节点选择\n";
                break;
            case 1:
                y += "  - DOMAIN-KEYWORD,keyword" + n + ",🎯 全球直连\n";
                break;
            case 2:
                y += "  - DOMAIN,api" + n + ".example.org,♻️ 自动选择\n";
                break;
            case 3:
                // Splits r over two octets so that each stays below 256: r = 259 gives 3 and 1.
                y += "  - IP-CIDR,10." + std::to_string(r % 256) + "." + std::to_string(r / 256) +
                     ".0/24,DIRECT,no-resolve\n";
                break;
            case 4:
                y += "  - GEOSITE,category-" + n + ",🚀 节点选择\n";
                break;
            case 5:
                y += "  - PROCESS-NAME,App" + n + ",DIRECT\n";
                break;
            case 6:
                // A logical rule has commas inside its parentheses, so splitting it at every comma
                // would break it apart.
                y += "  - AND,((DOMAIN-SUFFIX,video" + n + ".example),(NETWORK,UDP)),REJECT\n";
                break;
            default:
                // The highest r of this kind is 3999, which gives port 4999, well within the valid
                // range.
                y += "  - DST-PORT," + std::to_string(1000 + r) + ",🔯 故障转移\n";
                break;
        }
    }
    // MATCH catches whatever is left, so it stays last. Its target is also what an added rule
    // aimed at MATCH is expected to receive. With these three the profile has 13 + 4000 + 3 = 4016
    // rules.
    y += "  - GEOIP,LAN,DIRECT,no-resolve\n  - GEOIP,CN,🎯 全球直连\n  - MATCH,🐟 漏网之鱼\n";
    return y;
}

ProxyLane lane(LaneScene scene, const std::string& target, QList<QString> domains = {}) {
    ProxyLane lane;
    lane.scene = scene;
    lane.enable = true;
    // An empty target leaves lane.target unset, as the direct lane needs. Otherwise the name may
    // be a node or a group; state() uses one of each.
    if (!target.empty()) {
        BeginnerProxyTarget node;
        node.groupName = QStringLiteral("🚀 节点选择");
        node.proxyName = QString::fromStdString(target);
        lane.target = node;
    }
    lane.extraDomains = std::move(domains);
    return lane;
}

// Parses the large profile once for the suite and shares it between tests. They must treat it as
// read-only: expected values are built on copies, and each call to state() gives a fresh input to
// change.
class RealisticProfileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        profile = new Json(readYaml(subscriptionYaml()));
        ASSERT_EQ((*profile)["proxies"].size(), static_cast<size_t>(kNodes));
        ASSERT_GT((*profile)["rules"].size(), static_cast<size_t>(kRules));
    }
    static void TearDownTestSuite() { delete profile; }

    // Dereferences profile, so it can only be called after SetUpTestSuite has run. Each setting
    // here has a matching expectation in the first test, apart from tun, which is not looked up by
    // name there.
    static MakeRealProfileState state() {
        MakeRealProfileState s = baseState(*profile);
        s.realPatchConfig.tun.enable = true;
        s.realPatchConfig.hosts = {{QStringLiteral("nas.home"), QStringLiteral("192.168.1.10")}};
        s.appendSystemDns = true;
        // The second rule names MATCH as its target rather than a group, to check that it is
        // replaced by the target of the profile's own closing rule.
        s.addedRules = {Rule::parse(QStringLiteral("DOMAIN-SUFFIX,corp.example,DIRECT"), 1),
                        Rule::parse(QStringLiteral("DOMAIN,chat.example,MATCH"), 2)};
        s.lanes = {lane(LaneScene::ai, nodeName(2)), lane(LaneScene::streaming, "JP 节点"),
                   lane(LaneScene::direct, "", {QStringLiteral("bank.example")})};
        return s;
    }

    static Json* profile;
};

Json* RealisticProfileTest::profile = nullptr;

TEST_F(RealisticProfileTest, KeepsEveryNodeGroupAndRuleAndReadsBack) {
    const PreparedProfile prepared = _makeRealProfileTask(state());
    const Json out = readYaml(prepared.yaml);
    const Json& in = *profile;
    // Encoding the parsed output again must give the same text, which shows both that it reads
    // back and that no part was written in a different style.
    EXPECT_EQ(yaml.encode(out).toStdString(), prepared.yaml.toStdString())
        << "laid out exactly as the YAML writer lays out the whole map";

    EXPECT_EQ(out["proxies"], in["proxies"]) << "nodes come through untouched";

    // The expected list is the profile's 13 groups followed by one for each lane with a target.
    // The direct lane adds none, and nodeName(2) appears as US 1.
    Json groups = in["proxy-groups"];
    groups.push_back(Json::parse(R"({"name": "Ostrune-AI", "type": "select",
        "proxies": ["🇺🇸 美国 1 | IEPL", "DIRECT"]})"));
    groups.push_back(Json::parse(R"({"name": "Ostrune-Streaming", "type": "select",
        "proxies": ["JP 节点", "DIRECT"]})"));
    EXPECT_EQ(out["proxy-groups"], groups);

    const Json& rules = out["rules"];
    // Ten lane rules at indexes 0 to 9, then the two added rules at 10 and 11, then the profile's
    // 4016, making 4028. The check is fatal because the lookups below would read out of range on a
    // shorter list.
    ASSERT_EQ(rules.size(), 1 + 7 + 2 + 2 + in["rules"].size());
    EXPECT_EQ(rules[0], "RULE-SET,ostrune-AI-aicn,Ostrune-AI");
    EXPECT_EQ(rules[8], "DOMAIN-SUFFIX,bank.example,DIRECT");
    EXPECT_EQ(rules[9], "RULE-SET,ostrune-Direct-cn,DIRECT");
    EXPECT_EQ(rules[10], "DOMAIN-SUFFIX,corp.example,DIRECT");
    EXPECT_EQ(rules[11], "DOMAIN,chat.example,🐟 漏网之鱼");
    EXPECT_EQ(Json(Json::array_t(rules.begin() + 12, rules.end())), in["rules"]);

    Json providers = in["rule-providers"];
    for (auto& [name, provider] : providers.items()) {
        // Only downloaded providers get a new path, and its file name comes from the URL, not from
        // the provider's name.
        if (provider["type"] == "http") {
            provider["path"] = "/home/user/profiles/providers/42/rules/" +
                               md5Hex(provider["url"].get<std::string>());
        }
    }
    Json leading = Json::object();
    // Collects just the first 14 entries of the output. A new provider placed ahead of the
    // profile's own would push one of them out and fail the comparison.
    for (const auto& [name, provider] : out["rule-providers"].items()) {
        if (leading.size() < providers.size())
            leading[name] = provider;
    }
    EXPECT_EQ(leading, providers)
        << "the profile's providers keep their order, downloads get a folder per profile";
    // The lanes bring nine providers of their own, for 23 in all.
    EXPECT_EQ(out["rule-providers"].size(), providers.size() + 9);
    EXPECT_EQ(out["proxy-providers"]["backup"]["path"],
              "/home/user/profiles/providers/42/proxies/" +
                  md5Hex(in["proxy-providers"]["backup"]["url"].get<std::string>()));
    EXPECT_EQ(out["proxy-providers"]["local"], in["proxy-providers"]["local"]);

    Json dns = in["dns"];
    // The effect of appendSystemDns: one entry at the end of the list, with the rest of the
    // section unchanged.
    dns["nameserver"].push_back("system://");
    EXPECT_EQ(out["dns"], dns);
    EXPECT_EQ(out["external-controller"], "");
    // The control interface is closed: the profile's secret does not pass, and the text is the
    // one of the profile without it.
    EXPECT_FALSE(out.contains("secret"));
    MakeRealProfileState withoutSecret = state();
    // Takes a copy, removes the key and puts the result back, so the shared profile keeps its
    // secret.
    Json raw = withoutSecret.rawConfig.json();
    raw.erase("secret");
    withoutSecret.rawConfig = raw;
    EXPECT_EQ(_makeRealProfileTask(withoutSecret), prepared);
    EXPECT_EQ(out["mode"], "rule");
    // The nested braces make an object with one key, since the JSON library reads a list of pairs
    // that start with a string as an object.
    EXPECT_EQ(out["hosts"], Json({{"nas.home", "192.168.1.10"}}));
    // The profile text has no sniffer section, so this one is added during the build.
    EXPECT_TRUE(out["sniffer"]["enable"].get<bool>());

    // Pins the exact bytes of a profile of realistic size.
    EXPECT_EQ(prepared.md5.toStdString(), "4579fa6344e34de4ace22d62d51d3e64");
}

// Each build starts from a new state, so equal results mean the output depends on the input alone.
// The last check runs the same build as a task through runTask and expects the result of the
// direct call.
TEST_F(RealisticProfileTest, SameBytesEveryTimeAndOnTheWorker) {
    const PreparedProfile first = _makeRealProfileTask(state());
    EXPECT_EQ(_makeRealProfileTask(state()), first);
    EXPECT_EQ(runTask(makeRealProfileTask(state())), first);
}

}  // namespace
