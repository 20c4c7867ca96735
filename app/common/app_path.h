#pragma once

#include <QString>
#include <QtGlobal>

namespace ostrune {

// The directories every path rests on. The host fills them from the platform at start-up
// (platform()); tests pass temporary ones.
struct AppDirs {
    QString home;           // application-support directory: every file the app keeps
    QString temp;           // temporary directory
    QString downloads;      // where open and save dialogs start
    QString executableDir;  // directory of the running executable, links resolved
    QString config;         // the user's configuration folder (login items live below it)
    QString cache = {};     // files that can be fetched again (icons); empty: <home>/cache

    static AppDirs platform();
};

// The one place where the application's file paths are built. Nothing here touches the disk,
// except ensureSocketDir().
class AppPath {
public:
    explicit AppPath(AppDirs dirs);

    QString homeDirPath() const { return _dirs.home; }
    QString databasePath() const;
    QString configFilePath() const;
    QString profilesPath() const;
    QString getProfilePath(qint64 id) const;
    // Where a profile's new file waits for the core's check: inside the profiles folder, so the
    // checked file is put in place by a rename, and nothing of it lands in a shared folder.
    QString profileSavesDirPath() const;
    // A fresh path in that folder on every call.
    QString profileSavePath(qint64 id) const;
    QString getProvidersRootPath() const;
    QString getProvidersDirPath(qint64 id) const;
    QString scriptsDirPath() const;
    QString getScriptPath(qint64 id) const;
    QString backupFilePath() const;
    QString restoreDirPath() const;
    QString sharedPreferencesPath() const;
    QString lockFilePath() const;
    // A fresh path in the temporary directory on every call: "temp" + a new text id.
    QString tempFilePath() const;
    QString downloadDirPath() const { return _dirs.downloads; }
    QString executableDirPath() const { return _dirs.executableDir; }
    QString configDirPath() const { return _dirs.config; }
    // The folder of the icon file cache: its files and its index.
    QString iconCacheDirPath() const;
    QString executableExtension() const { return QString(); }
    QString corePath() const;
    // The helper program that runs overwrite scripts, shipped beside the executable.
    QString scriptHelperPath() const;

    // The core channel's socket, "QuellixSocket_<n>.sock" with n drawn once (0..9999), inside a
    // directory that only this user can enter.
    QString socketDirPath() const;
    QString unixSocketPath() const;
    // Creates the socket directory with mode 0700, or checks an existing one: a real directory
    // (not a link) owned by this user; wider permissions are narrowed. Throws std::runtime_error
    // when the directory cannot be made private.
    void ensureSocketDir() const;

private:
    AppDirs _dirs;
    int _socketNumber;
};

// The process-wide paths, set up once at start-up. Throws std::logic_error before that.
const AppPath& appPath();
// Installs the process-wide paths (nullptr removes them). The caller keeps ownership.
void setAppPath(const AppPath* path);

}  // namespace ostrune
