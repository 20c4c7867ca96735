/*
 * Checks writing, copying and deleting against real files in a temporary home. Each test builds
 * its own small tree, acts on it and then looks at content, mode bits and what is left in the
 * folder. A missing source or target is no error for copying and deleting, while an operation that
 * cannot be carried out throws FileError and leaves what was there.
 */
#include "common/file_ext.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "temp_home.h"

using namespace ostrune;
using test::TempHome;

namespace {

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct FileExtTest : ::testing::Test {
    TempHome home;
};

TEST_F(FileExtTest, WritesCreateFoldersAndReplaceTheWholeContent) {
    const QString path = home.file("profiles/providers/7/a.yaml");
    FileExt::safeWriteAsString(path, "long content 中文");
    EXPECT_EQ(readAll(path), QString("long content 中文").toUtf8());
    EXPECT_EQ(modeOf(path), 0600u) << "new files are private";

    // Picks a mode other than the 0600 of new files, so a replacement that lost the old mode would
    // be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    FileExt::safeWriteAsBytes(path, "x");
    // The new content is shorter than the old, so a write that did not cut the file would leave a
    // tail.
    EXPECT_EQ(readAll(path), "x");
    EXPECT_EQ(modeOf(path), 0644u) << "an existing file keeps its mode";
    // Hidden files are listed too, since a temporary file whose name starts with a dot would
    // otherwise go unseen.
    EXPECT_EQ(QDir(home.file("profiles/providers/7")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"a.yaml"}))
        << "no temporary file left behind";

    // "profiles" became a directory through the first write, so no file can take its place.
    EXPECT_THROW(FileExt::safeWriteAsString(home.file("profiles"), "x"), FileError);
    EXPECT_TRUE(QFileInfo(home.file("profiles")).isDir());
}

TEST_F(FileExtTest, CopyOnlyWhatExists) {
    const QString target = home.file("out/b.yaml");
    FileExt::safeCopy(home.file("missing.yaml"), target);
    EXPECT_FALSE(QFileInfo::exists(target));
    // Not even the target's folder may be made when the source is missing.
    EXPECT_FALSE(QFileInfo::exists(home.file("out")));

    FileExt::safeWriteAsString(target, "old and longer");
    FileExt::safeCopy(home.file("missing.yaml"), target);
    EXPECT_EQ(readAll(target), "old and longer");

    // The odd 17 bytes leave a partial last block. The pattern repeats every 251 bytes, which does
    // not line up with blocks of a power of two, so a swapped or repeated block would show.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 % 251);
    FileExt::safeWriteAsBytes(home.file("a.bin"), big);
    FileExt::safeCopy(home.file("a.bin"), home.file("deep/er/c.bin"));
    EXPECT_EQ(readAll(home.file("deep/er/c.bin")), big);
    FileExt::safeCopy(home.file("a.bin"), target);
    EXPECT_EQ(readAll(target), big);
}

TEST_F(FileExtTest, DeleteWhatExists) {
    EXPECT_NO_THROW(FileSystemEntityExt::safeDelete(home.file("nothing")));
    EXPECT_NO_THROW(FileSystemEntityExt::safeDelete(home.file("nothing"), true));

    FileExt::safeWriteAsString(home.file("f.txt"), "x");
    FileSystemEntityExt::safeDelete(home.file("f.txt"));
    EXPECT_FALSE(QFileInfo::exists(home.file("f.txt")));

    FileExt::safeWriteAsString(home.file("dir/sub/f.txt"), "x");
    // Without the recursive flag a folder that has content is refused, and its files must survive.
    EXPECT_THROW(FileSystemEntityExt::safeDelete(home.file("dir")), FileError);
    EXPECT_TRUE(QFileInfo::exists(home.file("dir/sub/f.txt")));

    // A link inside, or the entity itself being a link, is removed without touching its target.
    FileExt::safeWriteAsString(home.file("keep/k.txt"), "k");
    ASSERT_TRUE(QFile::link(home.file("keep"), home.file("dir/link")));
    ASSERT_TRUE(QFile::link(home.file("keep"), home.file("top-link")));
    FileSystemEntityExt::safeDelete(home.file("dir"), true);
    FileSystemEntityExt::safeDelete(home.file("top-link"), true);
    EXPECT_FALSE(QFileInfo::exists(home.file("dir")));
    // Asks about the link itself, because exists follows links and would report on the target.
    EXPECT_FALSE(QFileInfo(home.file("top-link")).isSymLink());
    EXPECT_EQ(readAll(home.file("keep/k.txt")), "k");

    // A dangling link is still something that exists.
    ASSERT_TRUE(QFile::link(home.file("gone"), home.file("dangling")));
    // exists would answer false here as the target is missing, so a delete guarded by it alone
    // would leave the link behind.
    FileSystemEntityExt::safeDelete(home.file("dangling"));
    EXPECT_FALSE(QFileInfo(home.file("dangling")).isSymLink());
}

}  // namespace
