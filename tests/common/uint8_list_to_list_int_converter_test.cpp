/*
 * Checks the chunked conversion of byte arrays to lists of ints: one output per input, unsigned
 * bytes, and closing.
 */
#include "common/uint8_list_to_list_int_converter.h"

#include <gtest/gtest.h>

using namespace ostrune;

namespace {

TEST(Uint8ListToListIntConverterTest, PassesEachChunkOnAsItsOwnListOfBytes) {
    QList<QList<int>> received;
    int closes = 0;
    auto input = uint8ListToListIntConverter.startChunkedConversion(
        {[&](QList<int> list) { received.append(list); }, [&] { ++closes; }});

    // The explicit length keeps the leading zero byte, which would otherwise end the string.
    QByteArray chunk("\x00\x7f\x80\xff", 4);
    input.add(chunk);
    chunk[0] = 'x';  // the list is a copy
    input.add(QByteArray());
    input.add(QByteArray("\xe4\xbd", 2));  // half of a character: not held back
    EXPECT_EQ(closes, 0);
    input.close();
    // A second close must not reach the sink again.
    input.close();

    EXPECT_EQ(received, (QList<QList<int>>{{0, 127, 128, 255}, {}, {0xe4, 0xbd}}));
    EXPECT_EQ(closes, 1);
    EXPECT_THROW(input.add(QByteArray("x")), std::logic_error);
}

}  // namespace
