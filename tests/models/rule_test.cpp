#include "models/rule.h"

#include <gtest/gtest.h>

#include <QList>
#include <stdexcept>

#include "common/indexing.h"
#include "models/record_json.h"
#include "print.h"

namespace ostrune {
namespace {

// What a line reads as: the used middle part (content, or rule set for RULE-SET) and the used
// last part (target, or sub-rule for SUB-RULE).
struct Line {
    const char* line;
    RuleAction action;
    const char* middle;
    const char* last;
    bool noResolve = false;
    bool src = false;
};

void expectReads(const Rule& rule, const Line& c) {
    EXPECT_EQ(rule.ruleAction, c.action);
    const QString middle = QString::fromUtf8(c.middle);
    const QString last = QString::fromUtf8(c.last);
    if (c.action == RuleAction::RULE_SET) {
        EXPECT_EQ(rule.ruleProvider, middle);
        EXPECT_EQ(rule.content, std::nullopt);
    } else {
        EXPECT_EQ(rule.content, middle);
        EXPECT_EQ(rule.ruleProvider, std::nullopt);
    }
    if (c.action == RuleAction::SUB_RULE) {
        EXPECT_EQ(rule.subRule, last);
        EXPECT_EQ(rule.ruleTarget, std::nullopt);
    } else {
        EXPECT_EQ(rule.ruleTarget, last);
        EXPECT_EQ(rule.subRule, std::nullopt);
    }
    EXPECT_EQ(rule.noResolve, c.noResolve);
    EXPECT_EQ(rule.src, c.src);
    EXPECT_EQ(rule.order, std::nullopt);
}

// Lines as rule lists of the Clash family write them.
TEST(RuleTest, RealRuleLinesReadAndWriteBackUnchanged) {
    using A = RuleAction;
    const QList<Line> cases = {
        {"DOMAIN,ad.example.com,REJECT", A::DOMAIN, "ad.example.com", "REJECT"},
        {"DOMAIN-SUFFIX,google.com,🚀 Proxy", A::DOMAIN_SUFFIX, "google.com", "🚀 Proxy"},
        {"DOMAIN-KEYWORD,youtube,Streaming", A::DOMAIN_KEYWORD, "youtube", "Streaming"},
        {"DOMAIN-REGEX,^(www\\.)?example\\.(com|net)$,DIRECT", A::DOMAIN_REGEX,
         "^(www\\.)?example\\.(com|net)$", "DIRECT"},
        // A count in a regular expression holds a comma outside any parentheses.
        {"DOMAIN-REGEX,^a{1,3}\\.example\\.com$,DIRECT", A::DOMAIN_REGEX,
         "^a{1,3}\\.example\\.com$", "DIRECT"},
        {"GEOSITE,category-ads-all,REJECT", A::GEOSITE, "category-ads-all", "REJECT"},
        {"IP-CIDR,192.168.0.0/16,DIRECT,no-resolve", A::IP_CIDR, "192.168.0.0/16", "DIRECT", true},
        {"IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve", A::IP_CIDR, "10.0.0.0/8", "DIRECT", true,
         true},
        {"IP-CIDR6,2620:0:2d0:200::7/32,Proxy,no-resolve", A::IP_CIDR6, "2620:0:2d0:200::7/32",
         "Proxy", true},
        {"IP-ASN,13335,Proxy,no-resolve", A::IP_ASN, "13335", "Proxy", true},
        {"SRC-IP-CIDR,192.168.1.201/32,DIRECT", A::SRC_IP_CIDR, "192.168.1.201/32", "DIRECT"},
        {"GEOIP,CN,DIRECT", A::GEOIP, "CN", "DIRECT"},
        {"GEOIP,LAN,DIRECT,no-resolve", A::GEOIP, "LAN", "DIRECT", true},
        {"DST-PORT,22,DIRECT", A::DST_PORT, "22", "DIRECT"},
        {"IN-TYPE,SOCKS/HTTP,DIRECT", A::IN_TYPE, "SOCKS/HTTP", "DIRECT"},
        {"NETWORK,UDP,REJECT", A::NETWORK, "UDP", "REJECT"},
        {"UID,1001,DIRECT", A::UID, "1001", "DIRECT"},
        // Process names that hold, begin with or are a flag word stay contents.
        {"PROCESS-NAME,srcds,DIRECT", A::PROCESS_NAME, "srcds", "DIRECT"},
        {"PROCESS-NAME,src,DIRECT", A::PROCESS_NAME, "src", "DIRECT"},
        {"PROCESS-NAME,no-resolve-helper,no-resolve group", A::PROCESS_NAME, "no-resolve-helper",
         "no-resolve group"},
        {"PROCESS-PATH,/Applications/Telegram.app/Contents/MacOS/Telegram,Proxy", A::PROCESS_PATH,
         "/Applications/Telegram.app/Contents/MacOS/Telegram", "Proxy"},
        {"PROCESS-NAME-REGEX,(?i)^chrome.*,Proxy", A::PROCESS_NAME_REGEX, "(?i)^chrome.*", "Proxy"},
        {"RULE-SET,reject,REJECT", A::RULE_SET, "reject", "REJECT"},
        {"RULE-SET,cncidr,DIRECT,no-resolve", A::RULE_SET, "cncidr", "DIRECT", true},
        {"AND,((DOMAIN,a.com),(NETWORK,UDP)),REJECT", A::AND, "((DOMAIN,a.com),(NETWORK,UDP))",
         "REJECT"},
        {"OR,((NETWORK,UDP),(DST-PORT,443)),REJECT", A::OR, "((NETWORK,UDP),(DST-PORT,443))",
         "REJECT"},
        {"NOT,((DOMAIN-SUFFIX,cn)),Proxy", A::NOT, "((DOMAIN-SUFFIX,cn))", "Proxy"},
        // Flag words inside a condition belong to the condition, not to the rule.
        {"AND,((IP-CIDR,1.1.1.1/32,no-resolve),(NETWORK,UDP)),REJECT", A::AND,
         "((IP-CIDR,1.1.1.1/32,no-resolve),(NETWORK,UDP))", "REJECT"},
        {"AND,((OR,((DOMAIN,a.com),(DOMAIN,b.com))),(NOT,((NETWORK,UDP)))),Proxy", A::AND,
         "((OR,((DOMAIN,a.com),(DOMAIN,b.com))),(NOT,((NETWORK,UDP))))", "Proxy"},
        {"SUB-RULE,(NETWORK,tcp),tcp-rules", A::SUB_RULE, "(NETWORK,tcp)", "tcp-rules"},
        {"SUB-RULE,(AND,((NETWORK,UDP),(DST-PORT,443))),quic", A::SUB_RULE,
         "(AND,((NETWORK,UDP),(DST-PORT,443)))", "quic"},
        // MATCH uses its one part as content and target alike.
        {"MATCH,DIRECT", A::MATCH, "DIRECT", "DIRECT"},
        {"MATCH,🐟 Final", A::MATCH, "🐟 Final", "🐟 Final"},
        // An editor rule saved without a content.
        {"DOMAIN,,DIRECT", A::DOMAIN, "", "DIRECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        const Rule rule = Rule::parse(line, 7);
        EXPECT_EQ(rule.id, 7);
        expectReads(rule, c);
        EXPECT_EQ(RuleExt::rawValue(rule), line);
    }
}

TEST(RuleTest, NormalisesLinesThatAreNotWrittenTheCoreWay) {
    using A = RuleAction;
    struct Case {
        Line read;
        const char* rawValue;
    };
    const QList<Case> cases = {
        {{"GEOIP,CN,DIRECT,no-resolve,src", A::GEOIP, "CN", "DIRECT", true, true},
         "GEOIP,CN,DIRECT,src,no-resolve"},
        {{" DOMAIN-SUFFIX , a.com , Proxy ,  no-resolve ", A::DOMAIN_SUFFIX, "a.com", "Proxy",
          true},
         "DOMAIN-SUFFIX,a.com,Proxy"},
        {{"DOMAIN,a.com,DIRECT,", A::DOMAIN, "a.com", "DIRECT"}, "DOMAIN,a.com,DIRECT"},
        // Only the types the app lists, exactly spelt; anything else is a DOMAIN rule.
        {{"domain-suffix,a.com,DIRECT", A::DOMAIN, "a.com", "DIRECT"}, "DOMAIN,a.com,DIRECT"},
        {{"DOMAIN-WILDCARD,*.a.com,DIRECT", A::DOMAIN, "*.a.com", "DIRECT"},
         "DOMAIN,*.a.com,DIRECT"},
        // Flags count only at the end; in front of the target they are part of the content.
        {{"GEOIP,CN,no-resolve,DIRECT", A::GEOIP, "CN,no-resolve", "DIRECT"},
         "GEOIP,CN,no-resolve,DIRECT"},
        // Type, content and target are never flags.
        {{"GEOIP,CN,no-resolve", A::GEOIP, "CN", "no-resolve"}, "GEOIP,CN,no-resolve"},
        {{"DOMAIN,a.com", A::DOMAIN, "a.com", "a.com"}, "DOMAIN,a.com,a.com"},
        // A lone parenthesis of a regular expression does not swallow the target.
        {{"DOMAIN-REGEX,^\\(a,b$,DIRECT", A::DOMAIN_REGEX, "^\\(a,b$", "DIRECT"},
         "DOMAIN-REGEX,^\\(a,b$,DIRECT"},
        {{"DOMAIN-REGEX,a)|(b,DIRECT", A::DOMAIN_REGEX, "a)|(b", "DIRECT"},
         "DOMAIN-REGEX,a)|(b,DIRECT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read.line);
        const Rule rule = Rule::parse(QString::fromUtf8(c.read.line));
        expectReads(rule, c.read);
        EXPECT_EQ(RuleExt::rawValue(rule), QString::fromUtf8(c.rawValue));
    }
}

TEST(RuleTest, EmptyLineIsTheBlankRuleAndLinesWithoutTwoPartsFail) {
    const Rule blank = Rule::parse(QString(), 42);
    Rule expected = Rule::init();
    expected.id = 42;
    EXPECT_EQ(blank, expected);
    EXPECT_EQ(blank.ruleTarget, "DIRECT");
    EXPECT_EQ(blank.content, std::nullopt);

    for (const char* line : {"MATCH", "DOMAIN,", " ", ",,,", ",a.com,DIRECT"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(Rule::parse(QString::fromUtf8(line)), std::invalid_argument);
    }
}

TEST(RuleTest, EveryReadWithoutIdGetsANewId) {
    const Rule a = Rule::parse("GEOIP,CN,DIRECT");
    const Rule b = Rule::parse("GEOIP,CN,DIRECT");
    EXPECT_GT(a.id, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_NE(Rule::parse("").id, -1);
}

TEST(RuleTest, RawValueWritesOnlyTheUsedPartsAndNoNulls) {
    const auto rule = [](RuleAction action, std::function<void(Rule&)> change) {
        Rule r;
        r.ruleAction = action;
        change(r);
        return RuleExt::rawValue(r);
    };
    // Leftovers of the other field of a pair and flags of types without parameters stay out.
    EXPECT_EQ(rule(RuleAction::DOMAIN,
                   [](Rule& r) {
                       r.content = "a.com";
                       r.ruleTarget = "DIRECT";
                       r.ruleProvider = "old";
                       r.subRule = "old";
                       r.src = true;
                       r.noResolve = true;
                   }),
              "DOMAIN,a.com,DIRECT");
    EXPECT_EQ(rule(RuleAction::RULE_SET,
                   [](Rule& r) {
                       r.content = "old";
                       r.ruleProvider = "cn";
                       r.ruleTarget = "DIRECT";
                       r.src = true;
                   }),
              "RULE-SET,cn,DIRECT,src");
    EXPECT_EQ(rule(RuleAction::SUB_RULE,
                   [](Rule& r) {
                       r.content = "(NETWORK,udp)";
                       r.ruleTarget = "old";
                       r.subRule = "udp-rules";
                   }),
              "SUB-RULE,(NETWORK,udp),udp-rules");
    EXPECT_EQ(rule(RuleAction::MATCH,
                   [](Rule& r) {
                       r.content = "old";
                       r.ruleTarget = "Final";
                   }),
              "MATCH,Final");
    EXPECT_EQ(rule(RuleAction::IP_CIDR, [](Rule&) {}), "IP-CIDR,,");
    EXPECT_EQ(RuleExt::rawValue(Rule::init()), "DOMAIN,,DIRECT");
}

TEST(RuleTest, AutoOrderKeysOnlyRulesWithoutAKey) {
    Rule keyed = Rule::parse("GEOIP,CN,DIRECT", 1);
    keyed.order = "a0";
    EXPECT_EQ(RuleExt::autoOrder(keyed, "Zz"), keyed);

    const Rule unkeyed = Rule::parse("GEOIP,CN,DIRECT", 1);
    EXPECT_EQ(RuleExt::autoOrder(unkeyed, std::nullopt).order, "a0");

    Rule emptyKey = unkeyed;
    emptyKey.order = "";
    const Rule front = RuleExt::autoOrder(emptyKey, "a0");
    ASSERT_TRUE(front.order.has_value());
    EXPECT_LT(*front.order, QStringLiteral("a0"));
    Rule rest = front;
    rest.order = std::nullopt;
    EXPECT_EQ(rest, unkeyed);

    EXPECT_THROW(RuleExt::autoOrder(unkeyed, "!"), OrderKeyError);
}

TEST(RuleTest, WritesJsonWithTheActionName) {
    Rule rule = Rule::parse("DOMAIN-SUFFIX,a.com,Proxy", 1234567890123456789);
    rule.order = "a1";
    EXPECT_EQ(rule.toJson().dump(),
              R"({"id":1234567890123456789,"ruleAction":"DOMAIN_SUFFIX","content":"a.com",)"
              R"("ruleTarget":"Proxy","ruleProvider":null,"subRule":null,"noResolve":false,)"
              R"("src":false,"order":"a1"})");
    EXPECT_EQ(toString(Rule::init()),
              "Rule(id: -1, ruleAction: RuleAction.DOMAIN, content: null, ruleTarget: DIRECT, "
              "ruleProvider: null, subRule: null, noResolve: false, src: false, order: null)");
}

}  // namespace
}  // namespace ostrune
