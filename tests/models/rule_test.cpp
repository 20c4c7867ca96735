/*
 * Checks how a line of rule text becomes a Rule and how RuleExt::rawValue turns it back into text.
 * The tables run each line through Rule::parse, compare the fields, then write the rule and
 * compare that text with the original line or with a normalised one. Known types, unknown types
 * and extra parameters have tables of their own. The last test generates random lines and uses
 * previousReading, a separate reader, to pick those that must come back unchanged. Other tests
 * cover ids, order keys, JSON and the text form.
 */
#include "models/rule.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <optional>
#include <random>
#include <stdexcept>

#include "common/indexing.h"
#include "enum/enum_ext.h"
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
    // noResolve comes before src, the reverse of the order in which the words are written. A lone
    // true at the end of a case therefore means no-resolve.
    bool noResolve = false;
    bool src = false;
};

// Also checks that the field of each pair which the type does not use is unset, so a part copied
// into both is caught. order must be unset because a line of text carries no order key.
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
    // Each line is already in the form that rawValue writes, with flags after the target and src
    // before no-resolve, so the written text must equal the input exactly.
    const QList<Line> cases = {
        {"DOMAIN,ad.example.com,REJECT", A::DOMAIN, "ad.example.com", "REJECT"},
        {"DOMAIN-SUFFIX,google.com,🚀 Proxy", A::DOMAIN_SUFFIX, "google.com", "🚀 Proxy"},
        {"DOMAIN-KEYWORD,youtube,Streaming", A::DOMAIN_KEYWORD, "youtube", "Streaming"},
        {"DOMAIN-REGEX,^(www\\.)?example\\.(com|net)$,DIRECT", A::DOMAIN_REGEX,
         "^(www\\.)?example\\.(com|net)$", "DIRECT"},
        // A count in a regular expression holds a comma outside any parentheses.
        {"DOMAIN-REGEX,^a{1,3}\\.example\\.com$,DIRECT", A::DOMAIN_REGEX,
         "^a{1,3}\\.example\\.com$", "DIRECT"},
        {"DOMAIN-WILDCARD,*.example.com,Proxy", A::DOMAIN_WILDCARD, "*.example.com", "Proxy"},
        {"DOMAIN-WILDCARD,ad?.example.*,REJECT", A::DOMAIN_WILDCARD, "ad?.example.*", "REJECT"},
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
        {"PROCESS-NAME-REGEX,^(a|b){1,2}$,Proxy", A::PROCESS_NAME_REGEX, "^(a|b){1,2}$", "Proxy"},
        {"PROCESS-PATH-REGEX,^/usr/(bin|sbin)/,DIRECT", A::PROCESS_PATH_REGEX, "^/usr/(bin|sbin)/",
         "DIRECT"},
        {"PROCESS-NAME-WILDCARD,*telegram*,Proxy", A::PROCESS_NAME_WILDCARD, "*telegram*", "Proxy"},
        {"PROCESS-PATH-WILDCARD,/Applications/*.app/*,DIRECT", A::PROCESS_PATH_WILDCARD,
         "/Applications/*.app/*", "DIRECT"},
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
    // Reading trims blanks around parts and drops an empty part at the end. Flags are kept in the
    // rule even for DOMAIN and MATCH, whose written line leaves them out, so reading and writing
    // are checked apart. With two parts the second serves as both content and target, which is why
    // DOMAIN,a.com comes back as DOMAIN,a.com,a.com.
    const QList<Case> cases = {
        {{"GEOIP,CN,DIRECT,no-resolve,src", A::GEOIP, "CN", "DIRECT", true, true},
         "GEOIP,CN,DIRECT,src,no-resolve"},
        {{" DOMAIN-SUFFIX , a.com , Proxy ,  no-resolve ", A::DOMAIN_SUFFIX, "a.com", "Proxy",
          true},
         "DOMAIN-SUFFIX,a.com,Proxy"},
        {{"DOMAIN,a.com,DIRECT,", A::DOMAIN, "a.com", "DIRECT"}, "DOMAIN,a.com,DIRECT"},
        // Flags alone after the target: written by the types that take them, in one order.
        {{"DOMAIN,a.com,DIRECT,no-resolve", A::DOMAIN, "a.com", "DIRECT", true},
         "DOMAIN,a.com,DIRECT"},
        {{"MATCH,DIRECT,no-resolve", A::MATCH, "DIRECT", "DIRECT", true}, "MATCH,DIRECT"},
        // Type, content and target are never flags.
        {{"GEOIP,CN,no-resolve", A::GEOIP, "CN", "no-resolve"}, "GEOIP,CN,no-resolve"},
        {{"DOMAIN,a.com", A::DOMAIN, "a.com", "a.com"}, "DOMAIN,a.com,a.com"},
        // A regular expression runs up to the target, lone parentheses and all.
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

    // Empty parts at the end do not count, so "DOMAIN," has one part just like MATCH, and
    // ",a.com,DIRECT" fails for want of a type. A single blank fails too; it is not the empty
    // line.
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
    // Equality includes the id, so two reads of one line differ unless the caller passes the same
    // id.
    EXPECT_NE(a, b);
    // -1 is the id of Rule::init, so the blank rule read from an empty line must still get an id
    // of its own.
    EXPECT_NE(Rule::parse("").id, -1);
}

TEST(RuleTest, RawValueWritesOnlyTheUsedPartsAndNoNulls) {
    // Sets fields directly instead of parsing, to build combinations that reading a line does not
    // give, such as a DOMAIN rule with a provider.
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
                       // MATCH writes its target alone; the stale content is ignored even though
                       // reading a MATCH line fills that field.
                       r.content = "old";
                       r.ruleTarget = "Final";
                   }),
              "MATCH,Final");
    // Unset content and target become empty parts, so the commas stay. A plain Rule has no target,
    // whereas Rule::init gives DIRECT.
    EXPECT_EQ(rule(RuleAction::IP_CIDR, [](Rule&) {}), "IP-CIDR,,");
    EXPECT_EQ(RuleExt::rawValue(Rule::init()), "DOMAIN,,DIRECT");
}

TEST(RuleTest, AutoOrderKeysOnlyRulesWithoutAKey) {
    Rule keyed = Rule::parse("GEOIP,CN,DIRECT", 1);
    keyed.order = "a0";
    // An existing key is kept, so the second argument has no effect here.
    EXPECT_EQ(RuleExt::autoOrder(keyed, "Zz"), keyed);

    const Rule unkeyed = Rule::parse("GEOIP,CN,DIRECT", 1);
    EXPECT_EQ(RuleExt::autoOrder(unkeyed, std::nullopt).order, "a0");

    Rule emptyKey = unkeyed;
    emptyKey.order = "";
    // An empty key counts as missing. The new one must sort before the given a0, which puts this
    // rule in front of the rule with that key.
    const Rule front = RuleExt::autoOrder(emptyKey, "a0");
    ASSERT_TRUE(front.order.has_value());
    EXPECT_LT(*front.order, QStringLiteral("a0"));
    // Taking the new key out again must give the unkeyed rule, which shows that no other field
    // changed.
    Rule rest = front;
    rest.order = std::nullopt;
    EXPECT_EQ(rest, unkeyed);

    EXPECT_THROW(RuleExt::autoOrder(unkeyed, "!"), OrderKeyError);
}

TEST(RuleTest, WritesJsonWithTheActionName) {
    Rule rule = Rule::parse("DOMAIN-SUFFIX,a.com,Proxy", 1234567890123456789);
    rule.order = "a1";
    // The JSON holds the enumeration's name, DOMAIN_SUFFIX with an underscore, while the rule line
    // spells the type DOMAIN-SUFFIX.
    EXPECT_EQ(rule.toJson().dump(),
              R"({"id":1234567890123456789,"ruleAction":"DOMAIN_SUFFIX","content":"a.com",)"
              R"("ruleTarget":"Proxy","ruleProvider":null,"subRule":null,"noResolve":false,)"
              R"("src":false,"order":"a1"})");
    EXPECT_EQ(toString(Rule::init()),
              "Rule(id: -1, ruleAction: RuleAction.DOMAIN, content: null, ruleTarget: DIRECT, "
              "ruleProvider: null, subRule: null, noResolve: false, src: false, order: null, "
              "unknownAction: null, params: [])");
    // The JSON keeps its keys; a rule of an unknown type has no JSON form of its own.
    EXPECT_FALSE(Rule::parse("NEW-TYPE,a,b,extra", 1).toJson().contains("params"));
}

// Types the app does not list, and spellings the core's list does not have: the line keeps its
// type and means to the core what it meant, and the rule says the type is unknown.
TEST(RuleTest, UnknownTypesKeepTheirTextAndTheirLine) {
    struct Case {
        const char* line;
        const char* type;
        std::optional<QString> content;
        const char* target;
        QList<QString> params;
    };
    // A type must match exactly: domain-suffix differs from a listed type in case alone and
    // DOMAIN_SUFFIX in its underscore, yet both count as unknown.
    const QList<Case> cases = {
        {"domain-suffix,a.com,DIRECT", "domain-suffix", "a.com", "DIRECT", {}},
        {"DOMAIN_SUFFIX,a.com,DIRECT", "DOMAIN_SUFFIX", "a.com", "DIRECT", {}},
        {"GEOIP6,CN,DIRECT", "GEOIP6", "CN", "DIRECT", {}},
        // Parameters of a type nobody here knows keep their order, flag words included.
        {"NEW-TYPE,x,Proxy,no-resolve,src", "NEW-TYPE", "x", "Proxy", {"no-resolve", "src"}},
        {"NEW-TYPE,x,Proxy,weight=2", "NEW-TYPE", "x", "Proxy", {"weight=2"}},
        // A type without a payload, like MATCH.
        {"FINAL,Proxy", "FINAL", std::nullopt, "Proxy", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        const Rule rule = Rule::parse(line, 3);
        EXPECT_EQ(rule.unknownAction, QString::fromUtf8(c.type));
        EXPECT_EQ(RuleExt::actionText(rule), QString::fromUtf8(c.type));
        // ruleAction still needs a value and falls to DOMAIN, so code that must tell the types
        // apart has to look at unknownAction as well.
        EXPECT_EQ(rule.ruleAction, RuleAction::DOMAIN);
        EXPECT_EQ(rule.content, c.content);
        EXPECT_EQ(rule.ruleTarget, QString::fromUtf8(c.target));
        EXPECT_EQ(rule.params, c.params);
        EXPECT_EQ(RuleExt::rawValue(rule), line);
        EXPECT_TRUE(toString(rule).contains(QStringLiteral("unknownAction: ") + c.type));
        // Swaps the type for DOMAIN and keeps the rest of the line and the id, 3, so a different
        // id cannot be what makes the rules unequal.
        EXPECT_NE(rule, Rule::parse(QStringLiteral("DOMAIN") + line.mid(line.indexOf(u',')), 3))
            << "an unknown type is not a DOMAIN rule";
    }
    EXPECT_FALSE(Rule::parse("DOMAIN-SUFFIX,a.com,DIRECT").unknownAction.has_value());
    EXPECT_EQ(RuleExt::actionText(Rule::parse("DOMAIN-SUFFIX,a.com,DIRECT")), "DOMAIN-SUFFIX");

    // Older versions stored such a rule as DOMAIN; converting their data does so still.
    const Rule listed = RuleExt::listedForm(Rule::parse("NEW-TYPE,x,Proxy,no-resolve", 3));
    EXPECT_EQ(listed.unknownAction, std::nullopt);
    EXPECT_EQ(RuleExt::rawValue(listed), "DOMAIN,x,Proxy");
    EXPECT_EQ(RuleExt::rawValue(RuleExt::listedForm(Rule::parse("FINAL,Proxy"))),
              "DOMAIN,Proxy,Proxy");
}

// The core takes the part after the content as the target and the parts after it as
// parameters; the logic and regular-expression types run their payload up to the last part.
TEST(RuleTest, PartsAfterTheTargetAreParameters) {
    struct Case {
        const char* line;
        const char* content;
        const char* target;
        QList<QString> params;
        bool noResolve;
        bool src;
    };
    // In these lines params keeps the parts after the target in order, flag words and empty parts
    // included, and a flag word among them also sets its flag. DOMAIN,a.com,DIRECT,,no-resolve
    // gives an empty part and no-resolve, so the double comma can be written back. AND and
    // DOMAIN-REGEX take the last part as the target, so there no-resolve becomes the target and
    // REJECT ends up in the content.
    const QList<Case> cases = {
        {"GEOIP,CN,no-resolve,DIRECT", "CN", "no-resolve", {"DIRECT"}, false, false},
        {"IP-CIDR,1.1.1.1/32,DIRECT,no-resolve,extra",
         "1.1.1.1/32",
         "DIRECT",
         {"no-resolve", "extra"},
         true,
         false},
        {"IP-CIDR,1.1.1.1/32,DIRECT,extra,src",
         "1.1.1.1/32",
         "DIRECT",
         {"extra", "src"},
         false,
         true},
        {"DOMAIN,a.com,DIRECT,,no-resolve", "a.com", "DIRECT", {"", "no-resolve"}, true, false},
        {"DOMAIN-SUFFIX,a.com,Proxy,x,y", "a.com", "Proxy", {"x", "y"}, false, false},
        {"RULE-SET,ads,REJECT,no-resolve,extra",
         "ads",
         "REJECT",
         {"no-resolve", "extra"},
         true,
         false},
        {"AND,((DOMAIN,a.com)),REJECT,no-resolve",
         "((DOMAIN,a.com)),REJECT",
         "no-resolve",
         {},
         false,
         false},
        {"DOMAIN-REGEX,^a,b$,DIRECT,src", "^a,b$,DIRECT", "src", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromUtf8(c.line);
        const Rule rule = Rule::parse(line);
        const bool ruleSet = rule.ruleAction == RuleAction::RULE_SET;
        EXPECT_EQ(ruleSet ? rule.ruleProvider : rule.content, QString::fromUtf8(c.content));
        EXPECT_EQ(rule.ruleTarget, QString::fromUtf8(c.target));
        EXPECT_EQ(rule.params, c.params);
        EXPECT_EQ(rule.noResolve, c.noResolve);
        EXPECT_EQ(rule.src, c.src);
        EXPECT_EQ(RuleExt::rawValue(rule), line);
    }

    // The flags stay the editor's to switch; a kept flag word follows its flag.
    Rule rule = Rule::parse("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve,extra");
    // Clearing the flag removes its word from the output while extra stays. A flag set later has
    // no kept word, so src is added at the end.
    rule.noResolve = false;
    EXPECT_EQ(RuleExt::rawValue(rule), "IP-CIDR,10.0.0.0/8,DIRECT,extra");
    rule.src = true;
    EXPECT_EQ(RuleExt::parameters(rule), QStringList({"extra", "src"}));
    EXPECT_EQ(RuleExt::rawValue(rule), "IP-CIDR,10.0.0.0/8,DIRECT,extra,src");
    Rule domain = Rule::parse("DOMAIN,a.com,DIRECT,extra");
    domain.src = true;
    EXPECT_EQ(RuleExt::rawValue(domain), "DOMAIN,a.com,DIRECT,extra") << "DOMAIN takes no flags";
}

// How lines were read before parameters were kept, as the oracle of the next test: flags only
// at the end of four or more parts, the last other part the target, the rest the content, a
// type not listed read as DOMAIN.
QString previousReading(const QString& line) {
    // Half-open offsets into line, so a content that covers several parts can be cut from the
    // original text with its commas in place.
    struct Span {
        qsizetype start, end;
    };
    // With nested set, commas inside parentheses do not split, and unbalanced parentheses give no
    // result. Without it each comma splits and depth stays 0, so there is a result for any line.
    const auto split = [&](bool nested) -> std::optional<QList<Span>> {
        QList<Span> parts;
        qsizetype start = 0;
        int depth = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (nested && line[i] == u'(') {
                ++depth;
            } else if (nested && line[i] == u')') {
                // A closing parenthesis before its opening one, as in a)|(b, counts as unbalanced
                // even though the numbers match.
                if (--depth < 0)
                    return std::nullopt;
            } else if (line[i] == u',' && depth == 0) {
                parts.append({start, i});
                start = i + 1;
            }
        }
        if (depth != 0)
            return std::nullopt;
        parts.append({start, line.size()});
        return parts;
    };
    // value_or evaluates its argument in either case, and dereferencing split(false) is valid
    // because the plain split cannot fail. A line with a lone parenthesis is thus cut at each
    // comma.
    const QList<Span> parts = split(true).value_or(*split(false));
    const auto text = [&](qsizetype from, qsizetype to) {
        return line.mid(from, to - from).trimmed();
    };
    qsizetype count = parts.size();
    bool src = false, noResolve = false;
    // Works backwards from the end. A flag word is taken only while more than three parts remain,
    // so type, content and target are not read as flags: GEOIP,CN,no-resolve has three parts and
    // keeps no-resolve as its target. Empty parts are dropped at any count above one, and the
    // first other word ends the loop.
    while (count > 1) {
        const QString last = text(parts[count - 1].start, parts[count - 1].end);
        if (count > 3 && last == u"src")
            src = true;
        else if (count > 3 && last == u"no-resolve")
            noResolve = true;
        else if (!last.isEmpty())
            break;
        --count;
    }
    const QString type = text(parts[0].start, parts[0].end);
    if (count < 2 || type.isEmpty())
        return {};
    // Enumeration names have underscores where lines have hyphens. The replacement alone would
    // accept DOMAIN_SUFFIX too, so the next line also compares the listed spelling with the text
    // as written.
    const auto action = enumFromName<RuleAction>(QString(type).replace(u'-', u'_'));
    const RuleAction a = action && value(*action) == type ? *action : RuleAction::DOMAIN;
    const QString last = text(parts[count - 1].start, parts[count - 1].end);
    QStringList out{value(a)};
    // MATCH writes its one part once. For other types the content runs from the second part
    // through the one before the target: DOMAIN-REGEX,{1,3},DIRECT splits into four parts and
    // gives {1,3}. With two parts that range would end before it starts, so the last part serves
    // as content too.
    if (a != RuleAction::MATCH)
        out.append(count == 2 ? last : text(parts[1].start, parts[count - 2].end));
    out.append(last);
    // Flags come out as src, no-resolve whichever order they were read in, so a line with the
    // reverse order does not count as reading back.
    if (RuleActionExt::hasParams(a)) {
        if (src)
            out.append(QStringLiteral("src"));
        if (noResolve)
            out.append(QStringLiteral("no-resolve"));
    }
    return out.join(u',');
}

TEST(RuleTest, LinesThatReadBackBeforeStillDo) {
    const QStringList types = {"DOMAIN",   "DOMAIN-SUFFIX", "GEOIP", "IP-CIDR",      "MATCH",
                               "RULE-SET", "SUB-RULE",      "AND",   "DOMAIN-REGEX", "NEW-TYPE"};
    // Neighbouring fragments meet at a comma to form awkward contents: {1 and 3} give {1,3}, (x
    // and y) give (x,y), and a half left alone gives unbalanced parentheses. Flag words and empty
    // parts can land anywhere after the type.
    const QStringList words = {"a.com", "DIRECT", "Proxy", "src", "no-resolve", "",
                               "(x",    "y)",     "((p",   "q))", "{1",         "3}"};
    std::mt19937 random(20240611);
    int before = 0;
    for (int i = 0; i < 20000; ++i) {
        QStringList parts{types[random() % types.size()]};
        const int more = 1 + static_cast<int>(random() % 6);
        for (int j = 0; j < more; ++j)
            parts.append(words[random() % words.size()]);
        const QString line = parts.join(u',');
        // Only a line that the earlier reading gave back unchanged sets a requirement. NEW-TYPE
        // lines are skipped here, because previousReading writes an unlisted type as DOMAIN.
        if (previousReading(line) != line)
            continue;
        ++before;
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(RuleExt::rawValue(Rule::parse(line, 1)), line);
    }
    // Without this the test would pass even if previousReading matched no line at all; more than a
    // tenth of the 20000 lines must have been checked.
    EXPECT_GT(before, 2000) << "too few lines read back before to say anything";
}

}  // namespace
}  // namespace ostrune
