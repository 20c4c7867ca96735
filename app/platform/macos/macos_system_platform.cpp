/*
 * Tells whether the privileged core copy is in place, whether installing it may be tried, and
 * installs it. The checks of the copy and the script come from a MacosCoreHelper built anew from
 * the stored paths for each call. installRefusal looks at the file system without starting a
 * process, while the coroutines run tools through the shared runner. install does not consult
 * installRefusal, so a caller has to ask that first.
 */
#include "platform/macos/macos_system_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <filesystem>
#include <system_error>

namespace ostrune {

namespace {

// Looks at the path itself, not at what a final link points to; links in the parent directories
// are still followed. With the error code passed in, a missing path gives a status rather than an
// exception.
std::filesystem::file_status ownStatus(const QString& path) {
    std::error_code error;
    return std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), error);
}

// True when no component of the path, up to its nearest existing part, is a symbolic link.
bool reachedWithoutLinks(const QString& path) {
    // Cleaned first because the result is compared as text with the canonical path. With only /a
    // present, /a/b/c is tried as /a/b/c, /a/b and /a. On macOS /tmp/core fails, as /tmp leads to
    // /private/tmp.
    QString existing = QDir::cleanPath(path);
    // A symbolic link counts as existing here, dangling or not.
    while (!std::filesystem::exists(ownStatus(existing))) {
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent; without this stop the loop would never end.
        if (parent == existing)
            return false;
        existing = parent;
    }
    // A dangling link has an empty canonical path and a relative path has an absolute one, so both
    // fail.
    return QFileInfo(existing).canonicalFilePath() == existing;
}

InstallRefusal unsafe(const QString& reason) {
    return {InstallRefusal::Kind::unsafePath, reason};
}

}  // namespace

MacosSystemPlatform::MacosSystemPlatform(QString corePath, std::shared_ptr<ProcessRunner> runner,
                                         QString privilegedPath, QString teamId)
    : _corePath(std::move(corePath)),
      _privilegedPath(std::move(privilegedPath)),
      _runner(std::move(runner)),
      _teamId(std::move(teamId)) {}

MacosCoreHelper MacosSystemPlatform::helper() const {
    return MacosCoreHelper(_corePath, _privilegedPath, _runner, _teamId);
}

// Gives 0 on a system other than macOS.
int MacosSystemPlatform::version() const {
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    return current.type() == QOperatingSystemVersion::MacOS ? current.majorVersion() : 0;
}

QCoro::Task<bool> MacosSystemPlatform::isReady() {
    return helper().isReady();
}

QCoro::Task<bool> MacosSystemPlatform::regularCoreIsPrivileged() {
    // Local copies live in the coroutine's frame, so nothing after the wait depends on this
    // object.
    const std::shared_ptr<ProcessRunner> runner = _runner;
    const QString corePath = _corePath;
    const QStringList args = {QStringLiteral("-f"), QStringLiteral("%Su:%Sg %Sp"), corePath};
    const ProcessResult stat = co_await runner->run(QStringLiteral("/usr/bin/stat"), args);
    // "root:admin -rwsr-xr-x" passes, "root:admin -rwxr-xr-x" does not. Empty output from a failed
    // stat fails as well.
    const QString text = stat.standardOutput.trimmed();
    co_return text.startsWith(QLatin1String("root:admin")) && text.contains(QLatin1String("rws"));
}

// The first failed test gives the reason; a default InstallRefusal means that none failed.
InstallRefusal MacosSystemPlatform::installRefusal() const {
    if (_corePath.contains(QLatin1String("/AppTranslocation/"))) {
        return {InstallRefusal::Kind::translocated, _corePath};
    }
    try {
        // Called only for its exception: the script is thrown away, but building it checks the
        // paths and the team identifier.
        helper().installCommand();
    } catch (const UnsafeScriptValue& error) {
        return unsafe(QString::fromStdString(error.what()));
    }
    // The script copies whatever the core path leads to and refuses links at the privileged
    // path itself; asking for a password only to fail would teach users to click through.
    if (!std::filesystem::is_regular_file(ownStatus(_corePath))) {
        return unsafe(QStringLiteral("the core is not a regular file: ") + _corePath);
    }
    if (!reachedWithoutLinks(_corePath)) {
        return unsafe(QStringLiteral("the core is reached through a symbolic link: ") + _corePath);
    }
    const QString dir = QFileInfo(_privilegedPath).path();
    const auto dirStatus = ownStatus(dir);
    // A missing directory passes here, as does a missing copy below, so that a first installation
    // is not refused. A link in either place is refused, because ownStatus does not follow it.
    if (std::filesystem::exists(dirStatus) && !std::filesystem::is_directory(dirStatus)) {
        return unsafe(QStringLiteral("not a directory: ") + dir);
    }
    const auto copyStatus = ownStatus(_privilegedPath);
    if ((std::filesystem::exists(copyStatus) || std::filesystem::is_symlink(copyStatus)) &&
        !std::filesystem::is_regular_file(copyStatus)) {
        return unsafe(QStringLiteral("not a regular file: ") + _privilegedPath);
    }
    if (!reachedWithoutLinks(_privilegedPath)) {
        return unsafe(QStringLiteral("reached through a symbolic link: ") + _privilegedPath);
    }
    return {};
}

// A non-zero exit code is handed back, not thrown, so the caller must read it. UnsafeScriptValue
// from building the script comes out when the task is awaited.
QCoro::Task<ProcessResult> MacosSystemPlatform::install() {
    const std::shared_ptr<ProcessRunner> runner = _runner;
    const QStringList args = {QStringLiteral("-e"), helper().appleScript()};
    const ProcessResult result = co_await runner->run(QStringLiteral("/usr/bin/osascript"), args);
    co_return result;
}

}  // namespace ostrune
