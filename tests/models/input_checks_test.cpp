// What the settings dialogs accept, one table per check.
#include <gtest/gtest.h>

#include "models/input_checks.h"

namespace ostrune {
namespace {

using P = InputProblem;

// One input text and the problem expected for it.
struct TextCase {
    const char* text;
    // nullopt means that the text is accepted.
    std::optional<P> problem;
};

// Spaces around the number are allowed, but a fraction or trailing letters are refused rather than
// cut off: 1.5 does not pass as 1.
TEST(InputChecksTest, IntegersAnyWholeNumberIncludingZeroAndNegative) {
    const TextCase cases[] = {{"", P::empty},        {"abc", P::notNumber}, {"1.5", P::notNumber},
                              {"12a", P::notNumber}, {"-5", std::nullopt},  {"0", std::nullopt},
                              {"30", std::nullopt},  {" 30 ", std::nullopt}};
    for (const TextCase& c : cases)
        EXPECT_EQ(checkInteger(QString::fromLatin1(c.text)), c.problem) << c.text;
    // Parsing ignores the same outer spaces as the check, so this accepted form also yields its
    // value.
    EXPECT_EQ(parseInteger(QStringLiteral(" -5 ")), -5);
}

// A host without a scheme, a scheme without a host, and the file and mailto schemes all give the
// same problem, notUrl.
TEST(InputChecksTest, UrlsNeedAKnownSchemeAndAHost) {
    const TextCase cases[] = {
        {"", P::empty},
        {"www.example.com", P::notUrl},
        {"file:///etc/passwd", P::notUrl},
        {"http://", P::notUrl},
        {"mailto:a@b.c", P::notUrl},
        {"http://example.com/generate_204", std::nullopt},
        {"https://www.gstatic.com/generate_204", std::nullopt},
        {"ftp://files.example.com/x", std::nullopt},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(checkUrl(QString::fromLatin1(c.text)), c.problem) << c.text;
}

struct PortCase {
    const char* name;
    QList<const char*> texts;  // mixed, http, socks, redir, tproxy
    // Position of the field under check; the other texts only matter as possible conflicts.
    qsizetype index;
    std::optional<P> problem;
};

QList<PortField> fieldsOf(const QList<const char*>& texts) {
    QList<PortField> fields;
    // The flag is false for the mixed port alone, which is why 0 is accepted elsewhere but refused
    // there.
    for (qsizetype i = 0; i < texts.size(); ++i)
        fields.append(PortField{QString::fromLatin1(texts[i]), i != 0});
    return fields;
}

// The range runs from 1024 to 49151, both included. Range comes first: five zeros give portRange
// for mixed, not a conflict. Conflicts compare numbers, so 07890 clashes with 7890, and an
// unreadable neighbour is skipped.
TEST(InputChecksTest, PortsByRangeThenConflict) {
    const PortCase cases[] = {
        {"lowest mixed", {"1024", "0", "0", "0", "0"}, 0, std::nullopt},
        {"highest mixed", {"49151", "0", "0", "0", "0"}, 0, std::nullopt},
        {"below range", {"1023", "0", "0", "0", "0"}, 0, P::portRange},
        {"above range", {"49152", "0", "0", "0", "0"}, 0, P::portRange},
        {"mixed cannot be off", {"0", "0", "0", "0", "0"}, 0, P::portRange},
        {"optional off", {"7890", "0", "0", "0", "0"}, 2, std::nullopt},
        {"optional in range", {"7890", "7891", "0", "0", "0"}, 1, std::nullopt},
        {"optional out of range", {"7890", "80", "0", "0", "0"}, 1, P::portRange},
        {"empty", {"", "0", "0", "0", "0"}, 0, P::empty},
        {"not a number", {"7890", "0", "abc", "0", "0"}, 2, P::notNumber},
        {"same text", {"7890", "7890", "0", "0", "0"}, 0, P::portConflict},
        {"same value other text", {"7890", "07890", "0", "0", "0"}, 0, P::portConflict},
        {"same value other text, other side", {"7890", "07890", "0", "0", "0"}, 1, P::portConflict},
        {"hidden field conflicts too", {"7890", "0", "0", "0", " 7890"}, 0, P::portConflict},
        {"unreadable neighbour", {"7890", "abc", "0", "0", "0"}, 0, std::nullopt},
    };
    for (const PortCase& c : cases)
        EXPECT_EQ(checkPort(fieldsOf(c.texts), c.index), c.problem) << c.name;
}

}  // namespace
}  // namespace ostrune
