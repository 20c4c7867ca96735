/*
 * Runs the picker in a temporary home with dialogs and a QR reader that are both scripted. A test
 * queues answers in dialogs, each dialog takes the next one, and an answer of none or an empty
 * queue counts as cancelled. The picker then reads, copies or writes real files, so results are
 * checked on disk as well as in the returned values.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/app_path.h"
#include "common/file_ext.h"
#include "fake_file_dialogs.h"
#include "platform/picker.h"
#include "print.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_files.h"

using namespace ostrune;
using test::FakeFileDialogs;
using test::runTask;

namespace {

// Gives the texts the test set, or fails as an unreadable image.
class ScriptedQrReader final : public QrReader {
public:
    QStringList texts;
    bool unreadable = false;
    QStringList paths;

    QCoro::Task<QStringList> readQrCodes(QString imagePath) override {
        // Recorded before the failure below, so that paths tells of each attempt and an empty list
        // means the reader was not asked.
        paths.append(imagePath);
        // As this function is a coroutine, the error is held in the task and appears when the task
        // is awaited, not at the call.
        if (unreadable)
            throw QrReadError("Cannot read the image: not an image");
        co_return texts;
    }
};

struct PickerTest : ::testing::Test {
    test::TempHome home;
    AppPath paths{AppDirs{home.file("home"), home.file("tmp"), home.file("Downloads"), home.path(),
                          home.file("config")}};
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<ScriptedQrReader> reader = std::make_shared<ScriptedQrReader>();
    Picker picker{dialogs, reader};

    void SetUp() override { setAppPath(&paths); }
    // The global pointer refers to a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { setAppPath(nullptr); }
};

TEST_F(PickerTest, PickedFileWithOrWithoutItsBytes) {
    const QString path = home.file("Downloads/sub.yaml");
    test::writeFile(path, "proxies: []\n");
    dialogs->answers = {path, path, std::nullopt};

    EXPECT_EQ(runTask(picker.pickerFile()), (PickedFile{"sub.yaml", path, "proxies: []\n"}));
    EXPECT_EQ(runTask(picker.pickerFile(false)), (PickedFile{"sub.yaml", path, std::nullopt}));
    EXPECT_EQ(runTask(picker.pickerFile()), std::nullopt);
    EXPECT_EQ(dialogs->calls.first(), (FakeFileDialogs::Call{"open", home.file("Downloads"), ""}))
        << "any type, starting in the downloads folder";
}

TEST_F(PickerTest, PickedFileTooLargeOrUnreadableFails) {
    const QString big = home.file("big.bin");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must fail. Resizing sets the length
    // without the test having to write that much data.
    ASSERT_TRUE(file.resize(Picker::kMaxPickedBytes + 1));
    file.close();
    // The device reports no useful size and never ends, so a size check before reading would let
    // it through; the reading itself has to stop at the limit.
    dialogs->answers = {big, QString("/dev/zero"), big};
    EXPECT_THROW(runTask(picker.pickerFile()), FileError);
    EXPECT_THROW(runTask(picker.pickerFile()), FileError) << "a device without an end";
    EXPECT_EQ(runTask(picker.pickerFile(false))->path, big) << "only reading is bounded";

    dialogs->answers = {home.file("gone.yaml")};
    EXPECT_THROW(runTask(picker.pickerFile()), FileError);
}

TEST_F(PickerTest, SaveFileWithPathCopiesAndAlwaysDeletesTheSource) {
    const QString source = home.file("tmp/export.log");
    const QString target = home.file("Downloads/saved/export.log");

    // Cancelled: the source goes all the same.
    test::writeFile(source, "lines\n");
    // No answer is queued, which the fake dialog treats as cancelled.
    EXPECT_EQ(runTask(picker.saveFileWithPath("Ostrune.log", source)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(dialogs->calls.last(),
              (FakeFileDialogs::Call{"save", home.file("Downloads"), "Ostrune.log"}));

    // Chosen over an existing file: replaced.
    test::writeFile(source, "new lines\n");
    // The old content is longer than the new, so writing over it without cutting the file would
    // leave its tail behind.
    test::writeFile(target, "old content that is longer\n");
    dialogs->answers = {target};
    EXPECT_EQ(runTask(picker.saveFileWithPath("Ostrune.log", source)), target);
    EXPECT_EQ(test::readAll(target), "new lines\n");
    EXPECT_FALSE(QFileInfo::exists(source));
    // Hidden names are listed too, since a temporary file could be one of them.
    EXPECT_EQ(QDir(home.file("Downloads/saved")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"export.log"})
        << "no temporary file left beside it";

    // A missing source is made empty first, so an empty file is saved.
    dialogs->answers = {home.file("Downloads/empty.log")};
    // Neither the source nor its folder tmp/new exists, so both have to be made before the copy,
    // and the source is deleted afterwards like any other.
    EXPECT_EQ(runTask(picker.saveFileWithPath("e.log", home.file("tmp/new/none.log"))),
              home.file("Downloads/empty.log"));
    EXPECT_EQ(test::readAll(home.file("Downloads/empty.log")), "");
    EXPECT_FALSE(QFileInfo::exists(home.file("tmp/new/none.log")));
}

TEST_F(PickerTest, SaveFileWithPathFailureStillDeletesTheSource) {
    const QString source = home.file("tmp/backup.zip");
    test::writeFile(source, "zip");
    // A folder stands at the chosen path, so the file cannot be put there and the save fails after
    // the dialog was answered.
    QDir().mkpath(home.file("Downloads/folder"));
    dialogs->answers = {home.file("Downloads/folder")};
    EXPECT_THROW(runTask(picker.saveFileWithPath("b.zip", source)), FileError);
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(PickerTest, SaveFileWithPathOntoItsOwnSourceKeepsIt) {
    const QString source = home.file("Downloads/backup.zip");
    test::writeFile(source, "zip");
    dialogs->answers = {source};
    // The exception to deleting the source: here it is also the saved file, and deleting it would
    // lose the user's data.
    EXPECT_EQ(runTask(picker.saveFileWithPath("backup.zip", source)), source);
    EXPECT_EQ(test::readAll(source), "zip");
}

TEST_F(PickerTest, SaveFileWritesTheBytes) {
    const QString target = home.file("Downloads/new/profile.yaml");
    dialogs->answers = {target, std::nullopt};
    // The folder Downloads/new does not exist beforehand, so saving has to create it.
    EXPECT_EQ(runTask(picker.saveFile("profile.yaml", "mixed-port: 7890\n")), target);
    EXPECT_EQ(test::readAll(target), "mixed-port: 7890\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions; 0600 lets the owner read and
    // write and gives others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(runTask(picker.saveFile("profile.yaml", "x")), std::nullopt);
    EXPECT_EQ(dialogs->calls.first(),
              (FakeFileDialogs::Call{"save", home.file("Downloads"), "profile.yaml"}));
}

TEST_F(PickerTest, QrCodeGivesTheFirstUrlOrFailsClearly) {
    const std::string invalid = "Please upload a valid QR code";
    struct Case {
        QStringList texts;
        std::optional<QString> url;  // none: fails
    };
    const QList<Case> cases = {
        {{"https://sub.example/api?token=1", "http://other.example"},
         "https://sub.example/api?token=1"},
        {{"ftp://files.example/sub"}, "ftp://files.example/sub"},
        {{"plain words", "https://sub.example"}, std::nullopt},
        {{}, std::nullopt},
        {{""}, std::nullopt},
        {{"https://"}, std::nullopt},
    };
    for (const Case& c : cases) {
        reader->texts = c.texts;
        dialogs->answers = {home.file("Downloads/code.png")};
        if (c.url) {
            EXPECT_EQ(runTask(picker.pickerConfigQRCode()), c.url);
            continue;
        }
        // EXPECT_THROW would not look at the message, so the error is caught by hand. ADD_FAILURE
        // records the failure without throwing, so it does not end up in the catch.
        try {
            runTask(picker.pickerConfigQRCode());
            ADD_FAILURE() << c.texts.join('|').toStdString() << " was accepted";
        } catch (const std::runtime_error& e) {
            // One side is a std::string, so the texts are compared and not the pointers.
            EXPECT_EQ(e.what(), invalid);
        }
    }
    EXPECT_TRUE(dialogs->calls.first().nameOrFilter.contains("*.png"));

    // The reader's own error must not get through; the user sees the same message as for a code
    // without a URL.
    reader->unreadable = true;
    dialogs->answers = {home.file("Downloads/not-an-image.png")};
    try {
        runTask(picker.pickerConfigQRCode());
        ADD_FAILURE() << "an unreadable image was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), invalid);
    }

    // Cancelled: none, and nothing is read.
    reader->paths.clear();
    // The earlier answers are used up, so this dialog counts as cancelled. The paths were cleared
    // because the rows above had filled them.
    EXPECT_EQ(runTask(picker.pickerConfigQRCode()), std::nullopt);
    EXPECT_TRUE(reader->paths.isEmpty());
}

}  // namespace
