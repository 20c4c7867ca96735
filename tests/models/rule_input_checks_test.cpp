// What the added-rule dialog lets through to the core's rule line.
#include <gtest/gtest.h>

#include "models/input_checks.h"

namespace ostrune {
namespace {

using RP = RuleInputProblem;

struct RuleContentCase {
    RuleAction action;
    const char* text;
    // No value means that the text is accepted.
    std::optional<RP> problem;
};

// What a content may hold depends on its type. Plain contents refuse commas, the logic types and
// SUB_RULE accept them inside balanced parentheses, and regular expressions accept them anywhere.
// Blanks around the text are ignored, so blanks alone count as empty, not invalid.
TEST(RuleInputChecksTest, ContentByType) {
    // The OR case has three parentheses of each kind, but the depth falls below zero before the
    // last one opens, so comparing the counts would not catch it.
    const RuleContentCase cases[] = {
        {RuleAction::DOMAIN_SUFFIX, "example.com", std::nullopt},
        {RuleAction::DOMAIN_SUFFIX, "  example.com  ", std::nullopt},
        // A comma would make "b" the target.
        {RuleAction::DOMAIN_SUFFIX, "a.com,b", RP::invalid},
        {RuleAction::DOMAIN_SUFFIX, "", RP::empty},
        {RuleAction::DOMAIN_SUFFIX, "   ", RP::empty},
        {RuleAction::PROCESS_NAME, "my app", std::nullopt},
        {RuleAction::PROCESS_NAME, "my\napp", RP::invalid},
        {RuleAction::PROCESS_NAME, "my\rapp", RP::invalid},
        {RuleAction::IP_CIDR, "10.0.0.0/8\u2028x", RP::invalid},
        {RuleAction::AND, "((DOMAIN,a.example),(NETWORK,UDP))", std::nullopt},
        {RuleAction::AND, "((DOMAIN,a.example)", RP::invalid},
        {RuleAction::OR, "((DOMAIN,a.example)))(", RP::invalid},
        {RuleAction::NOT, "((DOMAIN,a.example))", std::nullopt},
        {RuleAction::DOMAIN_REGEX, "^a,b$", std::nullopt},
        {RuleAction::PROCESS_PATH_REGEX, "^/usr/bin/(a|b),x$", std::nullopt},
        {RuleAction::DOMAIN_REGEX, "^a\nb$", RP::invalid},
        {RuleAction::SUB_RULE, "(AND,((NETWORK,TCP),(DST-PORT,443)))", std::nullopt},
    };
    for (const RuleContentCase& c : cases)
        EXPECT_EQ(checkRuleContent(c.action, QString::fromUtf8(c.text)), c.problem)
            << enumName(c.action).toStdString() << " " << c.text;
}

// A target is a single part of the line, so a comma is refused here whatever the rule's type.
TEST(RuleInputChecksTest, Target) {
    const std::pair<const char*, std::optional<RP>> cases[] = {
        {"DIRECT", std::nullopt}, {" MyGroup ", std::nullopt},
        {"A,B", RP::invalid},     {"A\nB", RP::invalid},
        {"", RP::empty},          {"  ", RP::empty},
    };
    for (const auto& [text, problem] : cases)
        EXPECT_EQ(checkRuleTarget(QString::fromUtf8(text)), problem) << text;
}

}  // namespace
}  // namespace ostrune
