/*
 * Turns a provider's path into the canonical path of a place below the home folder, or nothing
 * when it is refused. The target and the paths it is held against are first brought to canonical
 * form, so links and differing spellings of one place compare equal as plain text.
 */
#include "views/proxies/side_load_target.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "common/app_path.h"
#include "core/core_controller.h"

namespace ostrune {

namespace {

// The canonical form of path: the file itself when it exists, else its nearest existing
// folder with the missing rest appended.
std::optional<QString> resolve(const QString& path) {
    QString existing = QDir::cleanPath(path);
    QStringList missing;
    // Climbs until something exists. For a/b.yaml in a folder without a, the missing parts become
    // a and b.yaml, and they are put back behind the canonical folder.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        // At the root, or where no name is left, climbing further would loop forever.
        if (parent == existing || info.fileName().isEmpty())
            return std::nullopt;
        missing.prepend(info.fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    // A missing part may not climb back out.
    for (const QString& part : std::as_const(missing)) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return std::nullopt;
    }
    return missing.isEmpty() ? canonical
                             : QDir::cleanPath(canonical + QLatin1Char('/') + missing.join('/'));
}

bool isAtOrUnder(const QString& path, const QString& folder) {
    // The slash keeps a sibling apart: /x/data2 starts with /x/data but is not under it.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// A kept path in its canonical form, or as written when it does not exist yet.
QString canonicalOf(const QString& path) {
    return resolve(path).value_or(QDir::cleanPath(path));
}

}  // namespace

std::optional<QString> sideLoadTarget(const QString& providerPath, const AppPath& paths) {
    if (providerPath.trimmed().isEmpty())
        return std::nullopt;
    const QString home = QFileInfo(paths.homeDirPath()).canonicalFilePath();
    if (home.isEmpty())
        return std::nullopt;
    // A relative path counts from the home folder, not from the process's working directory.
    const QString absolute = QDir::isAbsolutePath(providerPath)
                                 ? providerPath
                                 : paths.homeDirPath() + QLatin1Char('/') + providerPath;
    const std::optional<QString> target = resolve(absolute);
    if (!target || *target == home || !isAtOrUnder(*target, home))
        return std::nullopt;

    QStringList keptFiles = {paths.databasePath(), paths.sharedPreferencesPath(),
                             paths.configFilePath(), paths.lockFilePath(), paths.backupFilePath()};
    for (const QString& file : geoDataFiles())
        keptFiles << paths.homeDirPath() + QLatin1Char('/') + file;
    for (const QString& kept : std::as_const(keptFiles)) {
        const QString canonical = canonicalOf(kept);
        // Also the database's journal and write-ahead files beside it.
        if (*target == canonical || target->startsWith(canonical + QLatin1Char('-')))
            return std::nullopt;
    }
    const QString providers = canonicalOf(paths.getProvidersRootPath());
    // Decided before the folders below are checked, so a file under the providers root is accepted
    // even if that root lies inside one of them. The root itself is refused.
    if (isAtOrUnder(*target, providers))
        return *target == providers ? std::nullopt : target;
    for (const QString& folder :
         {paths.profilesPath(), paths.scriptsDirPath(), paths.restoreDirPath()}) {
        if (isAtOrUnder(*target, canonicalOf(folder)))
            return std::nullopt;
    }
    return target;
}

}  // namespace ostrune
