/*
 * Tests the Qt file dialogs as coroutines, driving the real widgets from the test. start takes the
 * task of a call, has its result stored in answer and returns the dialog on screen; the test then
 * accepts, rejects or deletes that dialog, and settle waits for the answer. openFile and saveFile
 * must therefore return while their dialog is still open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include "platform/ui/qt_file_dialogs.h"
#include "print.h"
#include "screenshots.h"
#include "temp_home.h"
#include "test_files.h"
#include "wait_until.h"

using namespace ostrune;

namespace {

using Answer = std::optional<std::optional<QString>>;

// Answer has two layers: the outer one is empty until the task ends, the inner one is empty when
// no file was chosen. out has to stay valid until then, as it is written on resumption.
QCoro::Task<> keepAnswer(QCoro::Task<std::optional<QString>> task, Answer* out) {
    *out = co_await std::move(task);
}

QList<QFileDialog*> openDialogs() {
    QList<QFileDialog*> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            dialogs.append(d);
    }
    return dialogs;
}

struct QtFileDialogsTest : ::testing::Test {
    test::TempHome home;
    QtFileDialogs dialogs;
    Answer answer;
    // Fires only if a dialog call does not return to the test: a nested loop would be running.
    bool nestedLoop = false;
    QTimer guard;
    std::vector<QCoro::Task<>> running;

    QtFileDialogsTest() {
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            nestedLoop = true;
            for (QFileDialog* d : openDialogs())
                d->reject();
        });
    }

    // Starts the call; it has to come back at once with its dialog showing.
    QFileDialog* start(QCoro::Task<std::optional<QString>> call) {
        // Without this, settle would find the previous call's answer and return at once.
        answer.reset();
        guard.start(3000);
        running.push_back(keepAnswer(std::move(call), &answer));
        guard.stop();
        EXPECT_FALSE(nestedLoop) << "the dialog ran a loop of its own";
        const QList<QFileDialog*> shown = openDialogs();
        EXPECT_EQ(shown.size(), 1);
        EXPECT_FALSE(answer.has_value());
        // Null when no dialog is showing, hence the pointer checks in the tests.
        return shown.value(0);
    }

    Answer settle() {
        EXPECT_TRUE(test::waitUntil([this] { return answer.has_value(); }));
        return answer;
    }
};

TEST_F(QtFileDialogsTest, OpenDialogAnswersWithTheChosenFile) {
    const QString file = home.file("Downloads/sub.yaml");
    test::writeFile(file, "x");
    QFileDialog* dialog = start(dialogs.openFile(home.file("Downloads"), "Images (*.png)"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), home.file("Downloads"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Images (*.png)"});
    EXPECT_NE(dialog->windowModality(), Qt::NonModal);
    test::saveScreenshot("platform", "open_dialog", dialog->grab().toImage());

    dialog->selectFile(file);
    // QFileDialog makes accept protected while QDialog has it public; the call is virtual and
    // still reaches QFileDialog's own.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(settle(), Answer(file));
}

TEST_F(QtFileDialogsTest, SaveDialogOffersTheNameAndCancelGivesNone) {
    QDir().mkpath(home.file("Downloads"));
    QFileDialog* dialog = start(dialogs.saveFile(home.file("Downloads"), "Ostrune.log"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Nothing is selected first, so the answer is the given folder joined with the suggested name.
    // No such file exists, so no question about overwriting comes up.
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(settle(), Answer(home.file("Downloads/Ostrune.log")));

    dialog = start(dialogs.saveFile(home.file("Downloads"), "Ostrune.log"));
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(settle(), Answer(std::optional<QString>()));
}

TEST_F(QtFileDialogsTest, DialogDestroyedUnansweredResumesWithNone) {
    QPointer<QFileDialog> dialog = start(dialogs.openFile(home.path(), QString()));
    ASSERT_FALSE(dialog.isNull());
    // Deleting a dialog does not emit finished, so the waiting call has to notice the destruction
    // itself to resume.
    delete dialog.data();
    EXPECT_EQ(settle(), Answer(std::optional<QString>()));

    // A parent window closing takes its dialog with it.
    auto* window = new QWidget;
    // The window is deleted below, and owned must not open another dialog after that: the function
    // would return a dangling pointer.
    QtFileDialogs owned([window] { return window; });
    QFileDialog* child = start(owned.openFile(home.path(), QString()));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentWidget(), window);
    delete window;
    EXPECT_EQ(settle(), Answer(std::optional<QString>()));
}

}  // namespace
