/*
 * Joins fixed file and folder names onto base directories captured at construction, so most paths
 * stay the same for the life of an object; save and temporary paths also carry an id made on each
 * call. AppDirs::platform() supplies the directories, an AppPath is built from them, and
 * setAppPath() publishes it for appPath() to hand out. The socket directory has to exist before a
 * socket can be bound at unixSocketPath(), so ensureSocketDir() comes first.
 */
#include "common/app_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/utils.h"

namespace ostrune {

namespace {

// Holds no ownership: the object must outlive each reference that appPath() gave out, and clearing
// the pointer does not end those references. The release store pairs with the acquire load, so a
// thread that sees the pointer also sees the finished object.
std::atomic<const AppPath*> g_appPath{nullptr};

// A directory that already ends in a slash gets no second one: "/" and "a" give "/a". An empty
// directory gives "/a" too, so callers must treat empty as a special case beforehand.
QString join(const QString& dir, const QString& name) {
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

[[noreturn]] void failSocketDir(const QString& dir, const QString& reason) {
    throw std::runtime_error((QStringLiteral("Cannot prepare the socket directory ") + dir +
                              QStringLiteral(": ") + reason)
                                 .toStdString());
}

}  // namespace

AppDirs AppDirs::platform() {
    AppDirs dirs;
    // The application-support directory of the platform, named after the bundle.
    dirs.home = join(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                     QStringLiteral("com.pelmark.ostrune"));
    dirs.temp = QDir::tempPath();
    dirs.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Needs the application object to exist. Resolving links means that a start through a link
    // still finds the programs lying beside the real executable.
    dirs.executableDir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    dirs.config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    dirs.cache = join(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                      QStringLiteral("com.pelmark.ostrune"));
    return dirs;
}

// The number is drawn here and not in unixSocketPath(), so repeated calls name the same socket. A
// second AppPath draws its own.
AppPath::AppPath(AppDirs dirs)
    : _dirs(std::move(dirs)), _socketNumber(QRandomGenerator::global()->bounded(10000)) {}

QString AppPath::iconCacheDirPath() const {
    // Without a cache folder of its own the cache stays inside the home, never at the root.
    const QString cache =
        _dirs.cache.isEmpty() ? join(_dirs.home, QStringLiteral("cache")) : _dirs.cache;
    return join(cache, QStringLiteral("icons"));
}

QString AppPath::databasePath() const {
    return join(_dirs.home, QStringLiteral("database.sqlite"));
}

QString AppPath::configFilePath() const {
    return join(_dirs.home, QStringLiteral("config.yaml"));
}

QString AppPath::profilesPath() const {
    return join(_dirs.home, QStringLiteral("profiles"));
}

QString AppPath::getProfilePath(qint64 id) const {
    return join(profilesPath(), QString::number(id) + QStringLiteral(".yaml"));
}

QString AppPath::profileSavesDirPath() const {
    return join(profilesPath(), QStringLiteral(".saving"));
}

QString AppPath::profileSavePath(qint64 id) const {
    return join(profileSavesDirPath(),
                QString::number(id) + u'-' + utils().id() + QStringLiteral(".yaml"));
}

QString AppPath::getProvidersRootPath() const {
    return join(profilesPath(), QStringLiteral("providers"));
}

QString AppPath::getProvidersDirPath(qint64 id) const {
    return join(getProvidersRootPath(), QString::number(id));
}

QString AppPath::scriptsDirPath() const {
    return join(_dirs.home, QStringLiteral("scripts"));
}

QString AppPath::getScriptPath(qint64 id) const {
    return join(scriptsDirPath(), QString::number(id) + QStringLiteral(".js"));
}

QString AppPath::backupFilePath() const {
    return join(_dirs.home, QStringLiteral("backup.zip"));
}

QString AppPath::restoreDirPath() const {
    return join(_dirs.home, QStringLiteral("restore"));
}

QString AppPath::sharedPreferencesPath() const {
    return join(_dirs.home, QStringLiteral("shared_preferences.json"));
}

QString AppPath::lockFilePath() const {
    return join(_dirs.home, QStringLiteral("Quellix.lock"));
}

QString AppPath::tempFilePath() const {
    return join(_dirs.temp, QStringLiteral("temp") + utils().id());
}

QString AppPath::corePath() const {
    return join(_dirs.executableDir, QStringLiteral("QuellixCore") + executableExtension());
}

QString AppPath::scriptHelperPath() const {
    return join(_dirs.executableDir,
                QStringLiteral("ostrune_script_helper") + executableExtension());
}

QString AppPath::socketDirPath() const {
    // The user id keeps users apart when the temporary directory is shared, as /tmp is.
    return join(_dirs.temp, QStringLiteral("ostrune-") + QString::number(geteuid()));
}

QString AppPath::unixSocketPath() const {
    return join(socketDirPath(), QStringLiteral("QuellixSocket_") + QString::number(_socketNumber) +
                                     QStringLiteral(".sock"));
}

// Create first, then check: creation alone proves nothing when the name already exists. Ownership
// is tested before the mode is changed, and both work on the open handle.
void AppPath::ensureSocketDir() const {
    const QString dir = socketDirPath();
    const QByteArray native = QFile::encodeName(dir);
    // EEXIST passes because a directory left by an earlier run is normal, but a plain file or a
    // link gives it too; the open below turns those down. Parent directories are not created.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        failSocketDir(dir, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Whatever is there may have been put there by someone else: check it through a handle that
    // does not follow a link, so the checked directory is the one made private.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        failSocketDir(dir, QString::fromLocal8Bit(std::strerror(errno)));
    // Failures are collected in a string instead of thrown on the spot, so the handle is closed on
    // one path and errno is read before close() can change it.
    struct stat st {};
    QString problem;
    if (::fstat(fd, &st) != 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
    } else if (st.st_uid != geteuid()) {
        problem = QStringLiteral("owned by another user");
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        // Reached only when the mode differed and could not be changed. The 07777 mask drops the
        // file type but keeps the special bits, so 040755 compares as 0755 and is narrowed, while
        // 040700 needs no change.
        problem = QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    if (!problem.isEmpty())
        failSocketDir(dir, problem);
}

const AppPath& appPath() {
    const AppPath* path = g_appPath.load(std::memory_order_acquire);
    if (!path)
        throw std::logic_error("Application paths are not set up");
    return *path;
}

void setAppPath(const AppPath* path) {
    g_appPath.store(path, std::memory_order_release);
}

}  // namespace ostrune
