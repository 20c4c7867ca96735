/*
 * Exercises the backup reader in its two stages: decodeBackupZip() turns the central directory of
 * a zip file into a list of entries, and extractBackupArchive() checks that list and writes the
 * contents to a restore folder. The archives come from ZipBuilder, from entry lists made by hand
 * or from the system's zip program. outcome() turns each result into a string, so that tables of
 * cases can compare messages. Most cases then look at the disk as well, because a refused archive
 * must leave no restore folder behind. The last test covers loading the archive library itself.
 */
#include "backup/backup_archive_reader.h"
#include "backup/zip_library.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <functional>

#include "temp_home.h"
#include "zip_builder.h"

using namespace ostrune;
using test::TempHome;
using test::ZipBuilder;
using test::ZipEntrySpec;

using test::readAll;
using test::writeFile;

namespace {

// Lets a table row expect success in the same column in which other rows expect an error message.
const char* kNoError = "<no error>";

// The message of a format error, or a marker for success or another kind of failure.
std::string outcome(const std::function<void()>& fn) {
    try {
        fn();
        return kNoError;
    } catch (const BackupFormatError& e) {
        // Handlers are tried in order, so the specific one stands before the general one, which
        // would otherwise catch a format error derived from std::exception and put the "<other>"
        // prefix on it.
        return e.what();
    } catch (const std::exception& e) {
        // The prefix keeps a file-system or other failure from passing as a format error, even if
        // the texts are equal.
        return std::string("<other> ") + e.what();
    }
}

// lstat() looks at the link itself, so a link whose target is gone still counts as existing. A
// check that follows links would miss one left behind.
bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Everything below root, as sorted relative paths; folders end in "/".
QStringList tree(const QString& root) {
    QStringList out;
    // Hidden brings in names with a leading dot and System brings in broken links, so leftovers of
    // either kind show up. Links to folders are not descended into, because FollowSymlinks is not
    // set.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        out.append(it.fileInfo().isDir() ? rel + u'/' : rel);
    }
    // The iterator promises no order, and the tests compare with literal lists.
    out.sort();
    return out;
}

// The same seed gives the same bytes on each run. Such bytes hardly shrink under deflate, so the
// compressed input stays about as long as the output, unlike with text().
QByteArray noise(qsizetype n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(gen.bounded(256));
    return out;
}

// Compressible but not trivial: several inflater input blocks and output chunks.
QByteArray text(qsizetype n) {
    QByteArray out;
    for (int i = 0; out.size() < n; ++i)
        out += "rule-" + QByteArray::number(i) + ": DOMAIN-SUFFIX,example" +
               QByteArray::number(i % 97) + ".com,PROXY\n";
    // The loop stops after the line that reaches n, which may overshoot it, so the tail is cut to
    // give exactly n bytes.
    out.truncate(n);
    return out;
}

// Describes an entry with no data behind it, for checks that need nothing but the list. As in the
// reader's own entries, a trailing slash makes it a folder. Mode 0 carries no type bits and is
// accepted by extraction.
BackupEntry synthetic(const QString& name, qint64 size = 0, quint32 mode = 0) {
    BackupEntry e;
    e.name = name;
    e.size = size;
    e.mode = mode;
    e.isFile = !name.endsWith(u'/');
    return e;
}

// home must stay the first member: the two paths are initialised from it in order of declaration.
// restore is just a path here, and the folder does not exist until a test or the extraction
// creates it.
struct ReaderTest : ::testing::Test {
    TempHome home;
    QString zipPath = home.file("backup.zip");
    QString restore = home.file("restore");

    // Runs both stages under one outcome(), so the message may come from decoding or from
    // extraction. The archive is written outside it, so a failure to build the file is not taken
    // for a result of the reader.
    std::string extract(const ZipBuilder& zip) {
        zip.write(zipPath);
        return outcome([&] { extractBackupArchive(decodeBackupZip(zipPath), restore); });
    }
};

// Mixes both compression methods with names that need normalising: "./scripts//2.js" has to land
// at scripts/2.js. No entry exists for the scripts folder, so extraction has to create it for the
// files below.
TEST_F(ReaderTest, UnpacksStoredAndDeflatedEntries) {
    const QByteArray db = noise(150 * 1024, 7);
    const QByteArray profile = text(300 * 1024);
    ZipBuilder zip;
    zip.file("database.sqlite", db, 8)
        .file("config.json", R"({"version":1})")
        .add({"profiles/", {}, 0, 0x0800, 040755})
        .file("profiles/1.yaml", profile, 8)
        .file("./scripts//2.js", "function main(c){return c}", 8)
        .file("scripts/empty.js", {})
        .add({"./a/", {}, 0, 0x0800, 040755});
    zip.write(zipPath);

    const BackupArchive archive = decodeBackupZip(zipPath);
    // Folder entries count too: five files and two folders.
    ASSERT_EQ(archive.entries.size(), 7);
    const BackupEntry& first = archive.entries[0];
    EXPECT_EQ(first.name, "database.sqlite");
    EXPECT_EQ(first.size, db.size());
    EXPECT_EQ(first.compression, 8);
    EXPECT_EQ(first.mode, 0100644u);
    EXPECT_TRUE(first.isFile);
    EXPECT_FALSE(archive.entries[2].isFile);
    EXPECT_EQ(archive.entries[2].size, 0);
    // The top four bits of a Unix mode hold the file type. Octal 040755 is 0x41ED, and masking
    // leaves 0x4000, a folder.
    EXPECT_EQ(archive.entries[2].mode & 0xF000, 0x4000u);

    extractBackupArchive(archive, restore);
    // Seven entries give eight paths, since scripts/ is created along the way.
    EXPECT_EQ(tree(restore),
              QStringList({"a/", "config.json", "database.sqlite", "profiles/", "profiles/1.yaml",
                           "scripts/", "scripts/2.js", "scripts/empty.js"}));
    EXPECT_EQ(readAll(restore + "/database.sqlite"), db);
    EXPECT_EQ(readAll(restore + "/profiles/1.yaml"), profile);
    EXPECT_EQ(readAll(restore + "/scripts/2.js"), "function main(c){return c}");
    EXPECT_EQ(readAll(restore + "/scripts/empty.js"), "");
    // Qt writes permissions as one hex digit per class, so 0x0077 covers group and others, like
    // octal 077 in a Unix mode.
    EXPECT_EQ(QFileInfo(restore + "/config.json").permissions() & 0x0077, 0)
        << "unpacked files are private";
}

// These refusals come from decoding alone, before extraction is called. The last row marks the
// border between the stages: names are compared without regard to case here, but not yet
// normalised.
TEST_F(ReaderTest, DecodingRefusesTheCentralDirectory) {
    // The type bits 0120000 mark a symbolic link, whose content is the path it points to. Unpacked
    // as a link, it would lead out of the restore folder.
    ZipEntrySpec link{"profiles/1.yaml", "/etc/passwd", 0, 0x0800, 0120777};
    // Bit 0 of the flags marks an encrypted entry; 0x0800 only says that the name is UTF-8.
    ZipEntrySpec encrypted{"config.json", "{}", 0, 0x0801};
    ZipEntrySpec bzip2{"config.json", "{}", 12};
    ZipBuilder tooMany, tenThousand;
    // The last round, i = 10000, adds to tooMany alone, which leaves 10001 entries against 10000,
    // one on either side of the limit.
    for (int i = 0; i < 10001; ++i) {
        tooMany.file("f" + QByteArray::number(i), {});
        if (i < 10000)
            tenThousand.file("f" + QByteArray::number(i), {});
    }
    const struct {
        const char* label;
        ZipBuilder zip;
        std::string message;
    } cases[] = {
        {"10000 entries", tenThousand, kNoError},
        {"10001 entries", tooMany, "Invalid backup directory"},
        {"symbolic link", ZipBuilder().add(link), "Unsupported or duplicate backup entry"},
        {"encrypted", ZipBuilder().add(encrypted), "Unsupported or duplicate backup entry"},
        {"bzip2", ZipBuilder().add(bzip2), "Unsupported or duplicate backup entry"},
        {"same name", ZipBuilder().file("a", "1").file("a", "2"),
         "Unsupported or duplicate backup entry"},
        {"names differing in case",
         ZipBuilder().file("Profiles/1.yaml", "").file("profiles/1.yaml", ""),
         "Unsupported or duplicate backup entry"},
        // Equal only once normalised: decoding lets them pass, extraction refuses them.
        {"a/b and a//b", ZipBuilder().file("a/b", "").file("a//b", ""), kNoError},
    };
    for (const auto& c : cases) {
        c.zip.write(zipPath);
        EXPECT_EQ(outcome([&] { decodeBackupZip(zipPath); }), c.message) << c.label;
    }

    // An empty file and one that starts like a zip but has no central directory get the same
    // message as too many entries.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("PK\x03\x04 not really a zip")}) {
        writeFile(zipPath, bytes);
        EXPECT_EQ(outcome([&] { decodeBackupZip(zipPath); }), "Invalid backup directory");
    }
    // rfind() with position 0 can match only at the start, so this tests for the prefix and leaves
    // the system's own wording open.
    EXPECT_EQ(outcome([&] { decodeBackupZip(home.file("missing.zip")); }).rfind("<other>", 0), 0u)
        << "a missing file is a file-system error";
    EXPECT_FALSE(exists(restore)) << "decoding never writes";
}

// Hands entry lists straight to extraction, which must not rely on decoding having refused them:
// 10001 entries, for one, would not get through decodeBackupZip().
TEST_F(ReaderTest, ExtractionChecksEveryEntryBeforeWriting) {
    // The limit on the sum of the declared sizes: 2147483648 bytes.
    const qint64 budget = qint64(1) << 31;
    QList<BackupEntry> tooMany;
    for (int i = 0; i < 10001; ++i)
        tooMany.append(synthetic("f" + QString::number(i)));
    // Some rows hang on details. The NUL name is given its length, 3, or it would end after "a".
    // "A/b" and "a/B/" collide only if both case and the trailing slash are ignored. The sizes
    // budget - 5 and 6 add up to budget + 1.
    const struct {
        const char* label;
        QList<BackupEntry> entries;
        std::string message;
    } cases[] = {
        {"10001 entries", tooMany, "Backup has too many entries"},
        {"parent segment", {synthetic("ok"), synthetic("../x")}, "Unsafe backup entry"},
        {"inner parent segment", {synthetic("a/../../x")}, "Unsafe backup entry"},
        {"absolute", {synthetic("/x")}, "Unsafe backup entry"},
        {"drive letter", {synthetic("c:x")}, "Unsafe backup entry"},
        {"backslash", {synthetic("a\\b")}, "Unsafe backup entry"},
        {"empty name", {synthetic("")}, "Unsafe backup entry"},
        {"NUL", {synthetic(QString::fromUtf8("a\0b", 3))}, "Unsafe backup entry"},
        {"same after normalising",
         {synthetic("a/b"), synthetic("a//b")},
         "Duplicate or empty backup path"},
        {"file and folder of one name",
         {synthetic("A/b"), synthetic("a/B/")},
         "Duplicate or empty backup path"},
        {"the root itself", {synthetic("./")}, "Duplicate or empty backup path"},
        {"character device", {synthetic("dev", 0, 020644)}, "Unsupported backup entry type"},
        {"FIFO", {synthetic("fifo", 0, 010644)}, "Unsupported backup entry type"},
        {"negative size", {synthetic("a", -1)}, "Backup is too large"},
        {"one byte over the budget",
         {synthetic("a", budget - 5), synthetic("b", 6)},
         "Backup is too large"},
    };
    for (const auto& c : cases) {
        // Only the entries are filled in; no archive file stands behind them, so a row that got
        // past the checks would give a different message.
        BackupArchive archive;
        archive.entries = c.entries;
        EXPECT_EQ(outcome([&] { extractBackupArchive(archive, restore); }), c.message) << c.label;
        EXPECT_FALSE(exists(restore)) << c.label << ": nothing is written before the checks pass";
    }

    // Exactly the budget passes the checks; the empty content then falls short of it.
    BackupArchive exact;
    // budget - 5 and 5 add up to the budget itself, one byte less than the refused row above,
    // which pins the limit as inclusive.
    exact.entries = {synthetic("a", budget - 5), synthetic("b", 5)};
    EXPECT_EQ(outcome([&] { extractBackupArchive(exact, restore); }), "Backup size mismatch");
    EXPECT_FALSE(exists(restore)) << "a failure while writing removes the restore folder";
}

// Here the declared metadata and the real content disagree, or the names lead outside. Some cases
// fail only after writing has begun, so they also test that extraction clears up after itself.
TEST_F(ReaderTest, HostileArchivesLeaveNothingBehind) {
    // 16 MiB of zeros deflate to very little, while the entry declares 1000 bytes. Extraction has
    // to hold the output against the declared size as it goes, since the compressed size gives no
    // hint.
    ZipEntrySpec bomb{"database.sqlite", QByteArray(16 * 1024 * 1024, '\0'), 8};
    bomb.declaredSize = 1000;
    ZipEntrySpec shortStored{"config.json", "abc"};
    shortStored.declaredSize = 10;
    ZipEntrySpec longStored{"config.json", "abcdef"};
    longStored.declaredSize = 4;
    ZipEntrySpec hugeDeclared{"database.sqlite", {}};
    // Exactly the budget, so the check up front lets it through and the empty content fails later,
    // as a size mismatch.
    hugeDeclared.declaredSize = qint64(1) << 31;
    ZipEntrySpec overBudget{"x", {}};
    // One more byte takes the sum to budget + 1, so the same huge entry is now refused up front
    // with another message.
    overBudget.declaredSize = 1;
    ZipEntrySpec truncated{"profiles/1.yaml", text(50000), 8};
    // 100 bytes of compressed data cannot hold 50000 bytes of this text, so inflating runs out of
    // input.
    truncated.compressedOverride = 100;
    ZipEntrySpec damaged{"profiles/1.yaml", text(5000), 8};
    // Length and compressed data are in order here, so nothing but the checksum comparison can
    // catch it.
    damaged.wrongCrc = true;

    const struct {
        const char* label;
        ZipBuilder zip;
        std::string message;  // a prefix for failures that are not format errors
    } cases[] = {
        {"zip-slip", ZipBuilder().file("config.json", "{}").file("../../evil.txt", "x"),
         "Unsafe backup entry"},
        {"zip-slip deflated", ZipBuilder().file("profiles/../../../evil.txt", "x", 8),
         "Unsafe backup entry"},
        {"absolute", ZipBuilder().file("/tmp/evil.txt", "x"), "Unsafe backup entry"},
        // libzip hands a NUL in a name over as a blank; the ".." behind it still counts.
        {"NUL in name", ZipBuilder().file(QByteArray("a\0/../../evil.txt", 17), "x"),
         "Unsafe backup entry"},
        {"bomb", ZipBuilder().file("config.json", "{}").add(bomb),
         "Backup entry exceeds declared size"},
        {"stored shorter than declared", ZipBuilder().file("a", "a").add(shortStored),
         "Backup size mismatch"},
        {"stored longer than declared", ZipBuilder().add(longStored),
         "Backup entry exceeds declared size"},
        {"declared the whole budget", ZipBuilder().add(hugeDeclared), "Backup size mismatch"},
        {"declared past the budget", ZipBuilder().add(hugeDeclared).add(overBudget),
         "Backup is too large"},
        {"cut deflate stream", ZipBuilder().file("config.json", "{}").add(truncated),
         "Damaged compressed data"},
        {"wrong checksum", ZipBuilder().add(damaged), "Backup entry profiles/1.yaml is damaged"},
    };
    for (const auto& c : cases) {
        const std::string got = extract(c.zip);
        // Compares just the beginning, as long as the expected message, and prints the full text
        // on failure.
        EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.label << ": " << got;
        EXPECT_FALSE(exists(restore)) << c.label;
        // Looks at the whole home folder, so a file that slipped one level out of the restore
        // folder would show up as well.
        EXPECT_EQ(tree(home.path()), QStringList({"backup.zip"})) << c.label;
        // Seen from the restore folder, "../../evil.txt" lies outside the home folder, where the
        // tree above does not reach.
        EXPECT_FALSE(exists(QDir::tempPath() + "/evil.txt"));
    }
}

// Archives whose own structure contradicts itself are damaged archives, not failures of the
// file system.
TEST_F(ReaderTest, ContradictoryArchivesAreDamagedArchives) {
    ZipEntrySpec sizeWithoutItsExtension{"config.json", "{}"};
    sizeWithoutItsExtension.declaredSize = 0xFFFFFFFF;  // the ZIP64 marker, with no ZIP64 field
    // In the second row "a" cannot be both a file and the folder of "a/b". The third has the same
    // conflict in reverse order and differs in case, so a case-sensitive file system would not
    // notice it by itself.
    const struct {
        const char* label;
        ZipBuilder zip;
    } cases[] = {
        {"ZIP64 size marker without its field", ZipBuilder().add(sizeWithoutItsExtension)},
        {"a file, then a file below it", ZipBuilder().file("a", "x").file("a/b", "y")},
        {"a file below a file that follows", ZipBuilder().file("p/q/r", "y").file("P/q", "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A file-system error would arrive with the "<other>" prefix, so the exact text also
        // proves the kind of error.
        EXPECT_EQ(extract(c.zip), "Backup archive is damaged");
        EXPECT_FALSE(exists(restore));
        EXPECT_EQ(tree(home.path()), QStringList({"backup.zip"}));
    }
}

// The steps share one restore path, and each clears away what the next must not find. The order
// matters: the inode comparison needs the empty folder that the step before it leaves.
TEST_F(ReaderTest, RestoreFolderMustBeARealEmptyFolder) {
    const ZipBuilder zip = ZipBuilder().file("config.json", "{}");
    const QString target = home.file("elsewhere");
    QDir().mkpath(target);

    // The target is a real, empty folder, so a check that followed the link would accept it. Only
    // looking at the link itself can refuse it.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(restore).constData()),
        0);
    EXPECT_EQ(extract(zip), "Restore directory must not be a link");
    EXPECT_TRUE(QFileInfo(restore).isSymLink());
    EXPECT_TRUE(tree(target).isEmpty()) << "nothing is written through the link";
    ASSERT_TRUE(QFile::remove(restore));

    // A plain file in the place of the folder gets the same message as a link and must keep its
    // content.
    writeFile(restore, "plain file");
    EXPECT_EQ(extract(zip), "Restore directory must not be a link");
    EXPECT_EQ(readAll(restore), "plain file");
    ASSERT_TRUE(QFile::remove(restore));

    // The leading dot makes the file hidden, which a plain folder listing would skip and so take
    // the folder for empty.
    writeFile(restore + "/.left", "x");
    EXPECT_EQ(extract(zip), "Restore directory must be empty");
    EXPECT_EQ(readAll(restore + "/.left"), "x") << "a refused restore folder is not touched";
    // Removes just the file; the folder stays, empty, for the next step.
    ASSERT_TRUE(QFile::remove(restore + "/.left"));

    struct stat before {};
    ::stat(QFile::encodeName(restore).constData(), &before);
    EXPECT_EQ(extract(zip), kNoError) << "an existing empty folder is used";
    struct stat after {};
    ::stat(QFile::encodeName(restore).constData(), &after);
    // An unchanged inode number shows that the folder was filled in place and not deleted and made
    // anew.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(readAll(restore + "/config.json"), "{}");
    // The last step needs the path to be absent, to show that the folder is created even when
    // there is nothing to put in it.
    ASSERT_TRUE(QDir(restore).removeRecursively());

    const QString nested = home.file("a/b/restore");
    zip.write(zipPath);
    extractBackupArchive(decodeBackupZip(zipPath), nested);
    EXPECT_EQ(readAll(nested + "/config.json"), "{}") << "missing parents are created";

    ZipBuilder().write(zipPath);
    extractBackupArchive(decodeBackupZip(zipPath), restore);
    EXPECT_TRUE(QFileInfo(restore).isDir());
    EXPECT_TRUE(tree(restore).isEmpty()) << "an archive without entries gives an empty folder";
}

// Plants a link to a folder, a link to a file and finally a link in place of the restore folder
// itself. Removal that followed one of them would delete or change keep.txt, which is why it is
// checked again after both removals.
TEST_F(ReaderTest, LeftoverRestoreFolderIsRemovedWithoutFollowingLinks) {
    const QString outside = home.file("outside");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(restore + "/profiles/1.yaml", "old");
    writeFile(restore + "/config.json", "{}");
    ::symlink(QFile::encodeName(outside).constData(),
              QFile::encodeName(restore + "/profiles/dirlink").constData());
    ::symlink(QFile::encodeName(outside + "/keep.txt").constData(),
              QFile::encodeName(restore + "/filelink").constData());

    removeLeftoverRestoreDir(restore);
    EXPECT_FALSE(exists(restore));
    EXPECT_EQ(tree(outside), QStringList({"keep.txt"}));
    EXPECT_EQ(readAll(outside + "/keep.txt"), "keep");

    ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(restore).constData());
    removeLeftoverRestoreDir(restore);
    EXPECT_FALSE(exists(restore)) << "a link in its place goes, not what it points to";
    EXPECT_EQ(tree(outside), QStringList({"keep.txt"}));

    EXPECT_NO_THROW(removeLeftoverRestoreDir(restore)) << "nothing left over is fine";
    // After the removal the path is fit for a new extraction, which would refuse a folder that
    // still held something.
    EXPECT_EQ(extract(ZipBuilder().file("config.json", "{}")), kNoError);
}

// Archives made by the zip program of the system, as a user might hand one over.
struct ZipToolTest : ReaderTest {
    // Empty if the program is not on the PATH, and SetUp() then skips the test.
    QString zipTool = QStandardPaths::findExecutable("zip");
    QString source = home.file("src");

    void SetUp() override {
        // GTEST_SKIP() returns from SetUp(), and the test body is not run.
        if (zipTool.isEmpty())
            GTEST_SKIP() << "the zip program is not installed";
        writeFile(source + "/config.json", R"({"version":1,"appSettingProps":{}})");
        writeFile(source + "/database.sqlite", noise(70 * 1024, 3));
        writeFile(source + "/profiles/1.yaml", text(200 * 1024));
        writeFile(source + "/scripts/2.js", "const main = (c) => c;\n");
    }

    // The assertions leave this function only: a failed call is recorded, but the calling test
    // goes on.
    void run(const QStringList& args) {
        QProcess p;
        // With the source folder as working directory, "." gives entry names relative to it, which
        // is what expectSameTree() relies on.
        p.setWorkingDirectory(source);
        p.start(zipTool, args);
        // False if the program did not start or was still running after 30 seconds; the exit code
        // means nothing then.
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Comparing the trees first catches extra and absent paths, folders included; the loop then
    // compares contents, which folders do not have.
    void expectSameTree() {
        EXPECT_EQ(tree(restore), tree(source));
        for (const QString& rel : tree(source)) {
            if (!rel.endsWith(u'/')) {
                EXPECT_EQ(readAll(restore + "/" + rel), readAll(source + "/" + rel))
                    << rel.toStdString();
            }
        }
    }
};

TEST_F(ZipToolTest, UnpacksDeflatedAndStoredArchives) {
    run({"-q", "-r", zipPath, "."});
    extractBackupArchive(decodeBackupZip(zipPath), restore);
    expectSameTree();

    ASSERT_TRUE(QDir(restore).removeRecursively());
    // Given an existing archive, zip updates it and does not start afresh, so the old one has to
    // go. The restore folder goes too, since extraction insists on an empty one.
    ASSERT_TRUE(QFile::remove(zipPath));
    run({"-q", "-r", "-0", zipPath, "."});
    const BackupArchive stored = decodeBackupZip(zipPath);
    // Confirms that -0 really stored the data, or the second extraction would repeat the deflated
    // case.
    for (const BackupEntry& e : stored.entries)
        EXPECT_EQ(e.compression, 0) << e.name.toStdString();
    extractBackupArchive(stored, restore);
    expectSameTree();
}

TEST_F(ZipToolTest, RefusesLinksAndEncryption) {
    ::symlink("/etc/passwd", QFile::encodeName(source + "/profiles/2.yaml").constData());
    // -y stores the link as a link. Without it zip would follow the link and pack the target's
    // content as an ordinary file.
    run({"-q", "-r", "-y", zipPath, "."});
    EXPECT_EQ(outcome([&] { decodeBackupZip(zipPath); }), "Unsupported or duplicate backup entry");

    ASSERT_TRUE(QFile::remove(source + "/profiles/2.yaml"));
    // If the old archive stayed, its link entry would stay in it and cause the same refusal, so
    // the encrypted case would prove nothing.
    ASSERT_TRUE(QFile::remove(zipPath));
    run({"-q", "-r", "-P", "secret", zipPath, "."});
    EXPECT_EQ(outcome([&] { decodeBackupZip(zipPath); }), "Unsupported or duplicate backup entry");
    EXPECT_FALSE(exists(restore));
}

}  // namespace

// The archive library is opened on first use: a missing library, or one that is not the archive
// library, fails with an error that names it, never a crash.
TEST(ZipLibraryTest, UnusableLibraryFailsWithItsName) {
    struct Case {
        const char* file;
        const char* reason;
    };
    // The first name cannot be found at all. The second is a real library that loads but does not
    // have the function looked up, so it fails one step later.
    const Case cases[] = {
        {"libostrune-no-such-archive.so", "could not be loaded"},
        {"libz.so.1", "lacks zip_open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            loadZipLibrary(c.file);
            // Records a failure without throwing, so the handler below does not swallow it.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.file), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
    // The failed attempts above must not keep the real library from loading afterwards.
    EXPECT_NO_THROW(zipLibrary());
}
