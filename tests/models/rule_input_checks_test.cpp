// What the added-rule dialog lets through to the core's rule line.
#include <gtest/gtest.h>

#include "models/input_checks.h"

namespace ostrune {
namespace {

using P = RuleInputProblem;

struct ContentCase {
    RuleAction action;
    const char* text;
    std::optional<P> problem;
};

TEST(RuleInputChecksTest, ContentByType) {
    const ContentCase cases[] = {
        {RuleAction::DOMAIN_SUFFIX, "example.com", std::nullopt},
        {RuleAction::DOMAIN_SUFFIX, "  example.com  ", std::nullopt},
        // A comma would make "b" the target.
        {RuleAction::DOMAIN_SUFFIX, "a.com,b", P::invalid},
        {RuleAction::DOMAIN_SUFFIX, "", P::empty},
        {RuleAction::DOMAIN_SUFFIX, "   ", P::empty},
        {RuleAction::PROCESS_NAME, "my app", std::nullopt},
        {RuleAction::PROCESS_NAME, "my\napp", P::invalid},
        {RuleAction::PROCESS_NAME, "my\rapp", P::invalid},
        {RuleAction::IP_CIDR, "10.0.0.0/8\u2028x", P::invalid},
        {RuleAction::AND, "((DOMAIN,a.example),(NETWORK,UDP))", std::nullopt},
        {RuleAction::AND, "((DOMAIN,a.example)", P::invalid},
        {RuleAction::OR, "((DOMAIN,a.example)))(", P::invalid},
        {RuleAction::NOT, "((DOMAIN,a.example))", std::nullopt},
        {RuleAction::DOMAIN_REGEX, "^a,b$", std::nullopt},
        {RuleAction::PROCESS_PATH_REGEX, "^/usr/bin/(a|b),x$", std::nullopt},
        {RuleAction::DOMAIN_REGEX, "^a\nb$", P::invalid},
        {RuleAction::SUB_RULE, "(AND,((NETWORK,TCP),(DST-PORT,443)))", std::nullopt},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(checkRuleContent(c.action, QString::fromUtf8(c.text)), c.problem)
            << enumName(c.action).toStdString() << " " << c.text;
}

TEST(RuleInputChecksTest, Target) {
    const std::pair<const char*, std::optional<P>> cases[] = {
        {"DIRECT", std::nullopt},
        {" MyGroup ", std::nullopt},
        {"A,B", P::invalid},
        {"A\nB", P::invalid},
        {"", P::empty},
        {"  ", P::empty},
    };
    for (const auto& [text, problem] : cases)
        EXPECT_EQ(checkRuleTarget(QString::fromUtf8(text)), problem) << text;
}

}  // namespace
}  // namespace ostrune
