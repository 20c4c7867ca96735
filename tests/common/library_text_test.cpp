#include "common/library_text.h"

#include <gtest/gtest.h>

#include <QList>
#include <random>
#include <string>

using namespace ostrune;

namespace {

// Qt's own conversions take a leading U+FEFF for a byte-order mark and drop it; the libraries'
// texts (JSON and YAML values and keys, SQLite columns) keep it as the character it is.
TEST(LibraryTextTest, EveryCharacterIsKept) {
    const QChar bom(0xFEFF);
    const QList<std::pair<std::string, QString>> cases = {
        {"", QString()},
        {"HK 01", QStringLiteral("HK 01")},
        {"\xEF\xBB\xBFHK 01", bom + QStringLiteral("HK 01")},
        {"\xEF\xBB\xBF", QString(bom)},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", QString(bom) + bom},
        {"a\xEF\xBB\xBF", QStringLiteral("a") + bom},
        {"\xEF\xBB\xBF\xE9\xA6\x99\xE6\xB8\xAF \xF0\x9F\x87\xAD\xF0\x9F\x87\xB0",
         bom + QString::fromUtf8("\xE9\xA6\x99\xE6\xB8\xAF \xF0\x9F\x87\xAD\xF0\x9F\x87\xB0")},
        // Malformed bytes read as Qt reads them.
        {"\xEF\xBB\xBF\xFF", bom + QString(QChar::ReplacementCharacter)},
        {std::string("\xEF\xBB\xBF\0x", 5), QString(bom) + QChar(0) + QChar(u'x')},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(fromStdString(bytes), text);
        EXPECT_EQ(fromUtf8Text(QByteArrayView(bytes.data(), qsizetype(bytes.size()))), text);
    }
}

TEST(LibraryTextTest, TextsRoundTripThroughTheLibraryForm) {
    const char16_t pool[] = {u'a', u' ', 0xFEFF, 0xFFFE, 0x00E9, 0x4E2D, 0x0000, 0x2028};
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        QString text;
        const int length = static_cast<int>(random() % 6);
        for (int j = 0; j < length; ++j)
            text += QChar(pool[random() % std::size(pool)]);
        if (random() % 4 == 0)
            text += QString::fromUtf8("\xF0\x9F\x87\xAD");  // a surrogate pair
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(fromStdString(toStdString(text)), text);
    }
}

}  // namespace
