// The recorder's reading of X keycodes uses the grab's own table backwards.
#include "platform/ui/x11_physical_key_reader.h"

#include <gtest/gtest.h>

#include "platform/keyboard_key_ext.h"
#include "platform/ui/x11_key_table.h"

using namespace ostrune;

namespace {

TEST(PhysicalKeyReaderTest, EveryUsageOfTheTableReadsBackAsItself) {
    X11PhysicalKeyReader reader;
    const QList<qint64> usages = X11KeyTable::usages();
    ASSERT_GE(usages.size(), 70);
    for (const qint64 usage : usages) {
        SCOPED_TRACE(QString::number(usage, 16).toStdString());
        EXPECT_EQ(X11KeyTable::usageOf(X11KeyTable::keySymOf(usage)), usage);
        const quint32 keycode = reader.keycodeOf(usage);
        ASSERT_NE(keycode, 0u);
        EXPECT_EQ(reader.usageOfKeycode(keycode), usage);
    }
}

TEST(PhysicalKeyReaderTest, AKeyOutsideTheTableIsUnknown) {
    X11PhysicalKeyReader reader;
    // Keycodes below 8 do not exist in X; the keypad's keys are not in the table.
    EXPECT_EQ(reader.usageOfKeycode(3), PhysicalKeyReader::kUnknownKey);
    EXPECT_EQ(X11KeyTable::usageOf(0xffab /* keypad plus */), std::nullopt);
    EXPECT_EQ(KeyboardKeyExt::label(PhysicalKeyReader::kUnknownKey), QStringLiteral("Unknown"));
}

}  // namespace
