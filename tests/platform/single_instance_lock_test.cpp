/*
 * Tests the lock between real processes, because one process asking twice is simply told it holds
 * the lock already. Children made with fork try or hold the lock and report through exit codes or
 * pipes, while the parent does the checking. Each child builds its lock object after the fork, so
 * it opens the file itself and inherits no lock from the parent. The remaining tests look at the
 * permissions of the created file and directory and at the error text when the directory cannot be
 * written.
 */
#include "platform/single_instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "temp_home.h"

using namespace ostrune;

namespace {

// Exit codes of the child that tries the lock.
constexpr int childAcquired = 10;
constexpr int childHeldElsewhere = 11;
// Also the starting value in the child, so an exception from the lock ends up as this code and is
// not confused with a lock held elsewhere.
constexpr int childFailed = 12;

// Tries the lock in a fresh process and reports the result through its exit code.
int tryLockInChild(const QString& path) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = childFailed;
        // No exception may leave this block, or the child would carry on as a second copy of the
        // test program.
        try {
            SingleInstanceLock lock(path);
            code = lock.acquire() == SingleInstanceLock::Result::acquired ? childAcquired
                                                                          : childHeldElsewhere;
        } catch (...) {
        }
        // _exit skips the exit handlers and buffered output copied from the parent. The lock
        // object is already destroyed by now, as it lived inside the try block.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SingleInstanceLockTest, SecondProcessIsToldHeldUntilTheFirstEnds) {
    test::TempHome home;
    const QString path = home.file(QStringLiteral("Quellix.lock"));
    // One pipe tells the parent that the child has tried the lock, the other tells the child when
    // to end.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        SingleInstanceLock lock(path);
        const char ok = lock.acquire() == SingleInstanceLock::Result::acquired ? 'y' : 'n';
        [[maybe_unused]] auto w = write(ready[1], &ok, 1);
        char byte;
        // Blocks until the parent writes its byte, which keeps the lock held during the check in
        // between.
        [[maybe_unused]] auto r = read(release[0], &byte, 1);
        // The lock's destructor does not run here, so the lock is freed by the end of the process
        // alone, as after a crash.
        _exit(0);
    }
    char ok = 0;
    // Waiting for this byte ensures that the holder has the lock before another process tries it.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    EXPECT_EQ(tryLockInChild(path), childHeldElsewhere);

    const char go = 'g';
    ASSERT_EQ(write(release[1], &go, 1), 1);
    int status = 0;
    // The holder must be gone before the next attempt, otherwise that attempt could still find the
    // lock held.
    waitpid(holder, &status, 0);
    EXPECT_EQ(tryLockInChild(path), childAcquired);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST(SingleInstanceLockTest, HeldLockAnswersAcquiredAgainAndFileIsPrivate) {
    test::TempHome home;
    SingleInstanceLock lock(home.file(QStringLiteral("Quellix.lock")));
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Result::acquired);
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Result::acquired);
    EXPECT_TRUE(lock.isHeld());
    // In Qt's permission flags 0x0070 is the group and 0x0007 everybody else, so the mask checks
    // that neither has any access.
    EXPECT_EQ(QFileInfo(home.file(QStringLiteral("Quellix.lock"))).permissions() & 0x0077, 0);
}

TEST(SingleInstanceLockTest, MissingHomeIsCreatedPrivate) {
    test::TempHome base;
    const QString home = base.file(QStringLiteral("support/Ostrune"));
    SingleInstanceLock lock(home + QStringLiteral("/Quellix.lock"));
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Result::acquired);
    struct stat info {};
    // stat gives the raw mode bits, which must be exactly 0700: full access for the owner and none
    // for others.
    ASSERT_EQ(stat(QFile::encodeName(home).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Quellix.lock")));
}

// An unwritable home is not another copy: the failure carries the system's text instead of
// ending the start silently. The attempt runs in a child that drops root, which writes anywhere.
TEST(SingleInstanceLockTest, UnwritableHomeFailsWithTheSystemText) {
    test::TempHome base;
    const QString home = base.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(home));
    // The child may run as another user and has to pass through the parent directory to reach the
    // locked one.
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    // 0555 allows reading and entering but no writing, so creating the lock file must fail.
    ASSERT_EQ(chmod(QFile::encodeName(home).constData(), 0555), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Exit code 2 marks a child that could not drop root; the parent's status check then stops
        // the test before it judges the text.
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        std::string text = "no error";
        try {
            SingleInstanceLock lock(home + QStringLiteral("/Quellix.lock"));
            lock.acquire();
        } catch (const std::runtime_error& error) {
            text = error.what();
        }
        [[maybe_unused]] auto w = write(out[1], text.data(), text.size());
        _exit(0);
    }
    // The parent has to close its own writing end, or the read loop below would never see the end
    // of the data.
    close(out[1]);
    QByteArray text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(text.contains("Permission denied")) << text.constData();
    EXPECT_TRUE(text.contains("Quellix.lock")) << text.constData();
    // Write permission is given back so that the directory can be removed afterwards.
    chmod(QFile::encodeName(home).constData(), 0700);
}

}  // namespace
