/*
 * Checks the Linux resident-memory reader at three levels: against the memory of the running test
 * process, on fixed statm texts through the static parser, and on a path where no file exists. It
 * then checks the global accessor, which throws until a reader is installed and hands calls to
 * that reader while a scope object lives.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "fake_process_memory.h"
#include "platform/linux/linux_process_memory.h"

namespace ostrune::test {
namespace {

TEST(ProcessMemoryTest, TheRealReaderGrowsWhenTheProcessTouchesMemory) {
    LinuxProcessMemory reader;
    const qint64 before = reader.residentBytes();
    EXPECT_GT(before, 0);
    constexpr size_t kTouched = size_t{64} * 1024 * 1024;
    auto block = std::make_unique<char[]>(kTouched);
    // Every page written, so each is resident.
    std::memset(block.get(), 0x5a, kTouched);
    const qint64 after = reader.residentBytes();
    // The bound is 48 MiB although 64 MiB were written, which leaves 16 MiB for other pages to
    // leave memory between the two readings.
    EXPECT_GE(after - before, qint64{48} * 1024 * 1024) << before << " -> " << after;
    // Reading the block after the second measurement keeps it in use until then.
    EXPECT_EQ(block[kTouched - 1], 0x5a);
}

TEST(ProcessMemoryTest, StatmTextsAndTheirFigures) {
    struct Case {
        const char* text;
        qint64 pageSize;
        qint64 expected;  // -1: unreadable
    };
    // The second number is the one that counts, multiplied by the page size: 1200 pages of 4096
    // bytes give 4915200. Zero pages is a valid answer, while a negative count or a zero page size
    // is refused. The longest number still fits a qint64 and fails only because its product with
    // 4096 does not.
    const Case cases[] = {
        {"5000 1200 300 10 0 900 0\n", 4096, 1200 * 4096},
        {"  7   0 0 0 0 0 0", 4096, 0},
        {"", 4096, -1},
        {"5000", 4096, -1},
        {"5000 x12 3", 4096, -1},
        {"5000 -3 3", 4096, -1},
        {"1 9223372036854775807 0", 4096, -1},
        {"1 2 3", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.expected < 0) {
            EXPECT_THROW(LinuxProcessMemory::parseStatm(c.text, c.pageSize), std::runtime_error);
        } else {
            EXPECT_EQ(LinuxProcessMemory::parseStatm(c.text, c.pageSize), c.expected);
        }
    }
}

TEST(ProcessMemoryTest, AMissingFileFailsAndTheAccessorNeedsAnInstalledReader) {
    QTemporaryDir dir;
    LinuxProcessMemory missing(dir.filePath(QStringLiteral("statm")));
    EXPECT_THROW(missing.residentBytes(), std::runtime_error);

    EXPECT_FALSE(hasProcessMemory());
    EXPECT_THROW(processMemory(), std::logic_error);
    FakeProcessMemory fake({10, 20});
    {
        ProcessMemoryScope scope(&fake);
        EXPECT_EQ(processMemory().residentBytes(), 10);
        EXPECT_EQ(processMemory().residentBytes(), 20);
    }
    // Leaving the inner block ends the scope, which takes the fake out again.
    EXPECT_FALSE(hasProcessMemory());
}

}  // namespace
}  // namespace ostrune::test
