/*
 * Checks how EmojiText::buildTextSpans cuts a string into emoji and plain runs. The table test
 * turns the spans back into one marked string through describe, so a wrong cut, kind or order
 * shows up as a text difference. The second test looks at the raw offsets instead and proves that
 * the spans tile the text.
 */
#include "theme/emoji_text.h"

#include <gtest/gtest.h>

using namespace ostrune;

namespace {

// Spans written as text: plain runs as they are, emoji in brackets.
QString describe(const QString& text) {
    QString out;
    for (const EmojiSpan& span : EmojiText::buildTextSpans(text)) {
        // start and length count UTF-16 units, as QString::mid does, so 🚀 alone is a span of
        // length 2.
        const QString part = text.mid(span.start, span.length);
        // An empty span would leave a visible "<>" or "[]" and break the comparison.
        out += span.emoji ? "[" + part + "]" : "<" + part + ">";
    }
    return out;
}

TEST(EmojiTextSpans, EachEmojiIsOneSpanAndNoSpanIsEmpty) {
    struct Case {
        const char* what;
        QString text;
        QString spans;
    };
    // Four emoji held together by three joiners, 11 UTF-16 units, that must come out as one span.
    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    const Case cases[] = {
        {"empty", "", ""},
        {"no emoji", "Hong Kong 01 ©x", "<Hong Kong 01 >[©]<x>"},
        {"leading", QString::fromUtf8("🚀 fast"), QString::fromUtf8("[🚀]< fast>")},
        {"trailing", QString::fromUtf8("fast 🚀"), QString::fromUtf8("<fast >[🚀]")},
        {"two adjacent", QString::fromUtf8("a😀😁b"), QString::fromUtf8("<a>[😀][😁]<b>")},
        {"flag", QString::fromUtf8("🇯🇵 Tokyo"), QString::fromUtf8("[🇯🇵]< Tokyo>")},
        {"two flags", QString::fromUtf8("🇺🇸🇬🇧"), QString::fromUtf8("[🇺🇸][🇬🇧]")},
        {"lone regional indicator", QString::fromUtf8("x🇯"), QString::fromUtf8("<x🇯>")},
        {"keycap", QString::fromUtf8("1️⃣ one"), QString::fromUtf8("[1️⃣]< one>")},
        {"digits stay text", "123", "<123>"},
        {"zwj family", "a" + family + "b", "<a>[" + family + "]<b>"},
        {"skin tone", QString::fromUtf8("hi 👋🏽!"), QString::fromUtf8("<hi >[👋🏽]<!>")},
        {"text presentation heart", QString::fromUtf8("I ❤️ it"), QString::fromUtf8("<I >[❤️]< it>")},
        {"CJK stays text", QString::fromUtf8("香港节点"), QString::fromUtf8("<香港节点>")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(c.text), c.spans) << c.what;
}

TEST(EmojiTextSpans, SpansCoverTheWholeTextInOrder) {
    const QString text = QString::fromUtf8("🇩🇪 DE-01 | 🔥 x2 👨‍💻 end");
    // The end of the spans seen so far: a gap or an overlap fails at the next start, a lost tail
    // at the final size check.
    int at = 0;
    for (const EmojiSpan& span : EmojiText::buildTextSpans(text)) {
        EXPECT_EQ(span.start, at);
        EXPECT_GT(span.length, 0);
        at += span.length;
    }
    EXPECT_EQ(at, text.size());
}

}  // namespace
