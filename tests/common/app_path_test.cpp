/*
 * Compares the paths that AppPath derives from a set of base directories with exact strings, then
 * checks the socket directory it creates on disk. The fixture hands every test its own home and
 * temp folder, so a test can put links, files or wrong modes in the way without disturbing others.
 * Asking for a path must leave the disk alone, while ensureSocketDir is judged by the resulting
 * mode bits or by the exception it throws. The global accessor is tested apart from the fixture,
 * because it depends on setAppPath having been called first.
 */
#include "common/app_path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "temp_home.h"

using namespace ostrune;
using test::TempHome;

namespace {

struct AppPathTest : ::testing::Test {
    TempHome home;
    TempHome temp;
    // Members are initialised in the order of declaration, so home and temp must stay above path,
    // which reads both.
    AppPath path{
        AppDirs{home.path(), temp.path(), "/downloads", "/opt/ostrune/bin", "/config", "/cache"}};

    // Uses lstat, so a link would report its own mode and not that of its target. The mask keeps
    // the permission bits with setuid, setgid and sticky, and drops the file type.
    mode_t modeOf(const QString& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(p).constData(), &st), 0) << p.toStdString();
        return st.st_mode & 07777;
    }
};

TEST_F(AppPathTest, FilesLieInHome) {
    const QString h = home.path() + "/";
    // The 19-digit id lies above 2^53 and below 2^63, so it would come out changed if an id were
    // cut to 32 bits or passed through a double.
    const QList<std::pair<QString, QString>> cases = {
        {path.homeDirPath(), home.path()},
        {path.databasePath(), h + "database.sqlite"},
        {path.configFilePath(), h + "config.yaml"},
        {path.profilesPath(), h + "profiles"},
        {path.getProfilePath(7), h + "profiles/7.yaml"},
        {path.getProvidersRootPath(), h + "profiles/providers"},
        {path.getProvidersDirPath(7), h + "profiles/providers/7"},
        {path.getProfilePath(7340032123456789012), h + "profiles/7340032123456789012.yaml"},
        {path.scriptsDirPath(), h + "scripts"},
        {path.getScriptPath(9), h + "scripts/9.js"},
        {path.backupFilePath(), h + "backup.zip"},
        {path.restoreDirPath(), h + "restore"},
        {path.sharedPreferencesPath(), h + "shared_preferences.json"},
        {path.lockFilePath(), h + "Quellix.lock"},
        {path.downloadDirPath(), "/downloads"},
        {path.executableDirPath(), "/opt/ostrune/bin"},
        {path.configDirPath(), "/config"},
        {path.iconCacheDirPath(), "/cache/icons"},
        {path.corePath(), "/opt/ostrune/bin/QuellixCore"},
        {path.executableExtension(), ""},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);

    // A directory given with a trailing separator gives the same paths.
    const AppPath slashed(AppDirs{h, temp.path() + "/", "", "/opt/ostrune/bin/", "/config/"});
    EXPECT_EQ(slashed.databasePath(), path.databasePath());
    // The comparison is on text, so a doubled separator fails it even though the system would open
    // the same file.
    EXPECT_EQ(slashed.corePath(), path.corePath());
    EXPECT_EQ(slashed.socketDirPath(), path.socketDirPath());
    // No cache folder given: the icons stay inside the home, not at the file system's root.
    EXPECT_EQ(slashed.iconCacheDirPath(), h + "cache/icons");
}

TEST_F(AppPathTest, TempFilesAreFreshEveryTime) {
    const QString a = path.tempFilePath();
    const QString b = path.tempFilePath();
    EXPECT_NE(a, b);
    for (const QString& p : {a, b}) {
        EXPECT_EQ(QFileInfo(p).path(), temp.path());
        EXPECT_TRUE(QFileInfo(p).fileName().startsWith("temp"));
        EXPECT_FALSE(QFileInfo::exists(p));
    }
}

TEST_F(AppPathTest, SocketPathIsFixedPerRunInsideAPrivateDirectory) {
    // The effective user id is part of the name, so users sharing one temp folder get different
    // directories; user 1000 gets ostrune-1000.
    const QString dir = temp.path() + "/ostrune-" + QString::number(geteuid());
    EXPECT_EQ(path.socketDirPath(), dir);
    static const QRegularExpression pattern("^QuellixSocket_([0-9]{1,4})\\.sock$");
    const QString socket = path.unixSocketPath();
    EXPECT_EQ(QFileInfo(socket).path(), dir);
    EXPECT_TRUE(pattern.match(QFileInfo(socket).fileName()).hasMatch()) << socket.toStdString();
    // Unlike tempFilePath, a second call has to return the same name, so the number in it must
    // stay fixed for the object.
    EXPECT_EQ(path.unixSocketPath(), socket);
    EXPECT_FALSE(QFileInfo::exists(dir)) << "paths alone touch nothing";

    path.ensureSocketDir();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(modeOf(dir), 0700u);

    // A directory left too open is narrowed; running again is harmless.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0777), 0);
    path.ensureSocketDir();
    EXPECT_EQ(modeOf(dir), 0700u);
}

TEST_F(AppPathTest, SocketDirectoryPlantedByOthersIsRefused) {
    const QString dir = path.socketDirPath();
    const QString elsewhere = temp.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // 0755 differs from the 0700 that ensureSocketDir sets, so a chmod that followed the link
    // would show up below.
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);

    ASSERT_TRUE(QFile::link(elsewhere, dir));
    EXPECT_THROW(path.ensureSocketDir(), std::runtime_error);
    EXPECT_EQ(modeOf(elsewhere), 0755u) << "a link's target is never changed";
    // This removes the link and not the directory behind it, which frees the path for the next
    // obstacle.
    ASSERT_TRUE(QFile::remove(dir));

    QFile file(dir);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(path.ensureSocketDir(), std::runtime_error);
    ASSERT_TRUE(QFile::remove(dir));

    // Only this last case needs root; the link and the plain file have been checked by now.
    if (geteuid() != 0)
        GTEST_SKIP() << "handing a directory to another user needs root";
    ASSERT_TRUE(QDir().mkdir(dir));
    ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
    EXPECT_THROW(path.ensureSocketDir(), std::runtime_error);
}

TEST(AppPathGlobalTest, MustBeSetUpBeforeUse) {
    EXPECT_THROW(appPath(), std::logic_error);
    TempHome home;
    const AppPath path(AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()});
    setAppPath(&path);
    EXPECT_EQ(appPath().databasePath(), home.file("database.sqlite"));
    // The global was given the address of a local, so it is cleared before path goes out of scope.
    // This also shows that null counts as not set up.
    setAppPath(nullptr);
    EXPECT_THROW(appPath(), std::logic_error);
}

}  // namespace
