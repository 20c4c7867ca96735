/*
 * Finds and loads a shared library on first use and hands out its entry point. entryPoint() goes
 * through the paths from candidates() in order and keeps the first that loads and has the symbol;
 * later calls return the cached pointer. The lock spans the whole search, so concurrent callers
 * wait for one load. A failed search throws and caches nothing, so the next call tries again.
 */
#include "common/app_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ostrune {

AppModule::AppModule(QString fileName, QString givenPath, const char* entryName)
    : _fileName(std::move(fileName)), _givenPath(std::move(givenPath)), _entryName(entryName) {}

// A given path is the sole candidate, with no fallback to the application's folders.
QStringList AppModule::candidates() const {
    if (!_givenPath.isEmpty())
        return {_givenPath};
    // Without an application object there is no folder of the executable to look in.
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (appDir.isEmpty())
        return {};
    const QDir dir(appDir);
    return {dir.filePath(_fileName), dir.filePath(QStringLiteral("../Frameworks/") + _fileName),
            dir.filePath(QStringLiteral("../lib/") + _fileName)};
}

QFunctionPointer AppModule::entryPoint() {
    const std::lock_guard lock(_mutex);
    if (_entry)
        return _entry;
    QStringList tried;
    for (const QString& candidate : candidates()) {
        // A bare name would send the loader through its search path.
        if (!QFileInfo(candidate).isAbsolute()) {
            tried << QStringLiteral("%1 (not an absolute path)").arg(candidate);
            continue;
        }
        if (!QFileInfo::exists(candidate)) {
            tried << QStringLiteral("%1 (no such file)").arg(candidate);
            continue;
        }
        auto library = std::make_unique<QLibrary>(candidate);
        // Every symbol bound now: a module built against something missing fails here, not in
        // the middle of a call.
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            tried << QStringLiteral("%1 (%2)").arg(candidate, library->errorString());
            continue;
        }
        const QFunctionPointer entry = library->resolve(_entryName);
        if (!entry) {
            tried << QStringLiteral("%1 (it has no entry point %2)")
                         .arg(candidate, QLatin1String(_entryName));
            // Destroying a QLibrary does not unload it, so a rejected module is released
            // explicitly.
            library->unload();
            continue;
        }
        // Set only after both load and resolve succeeded, so a non-null _entry means a finished
        // search.
        _library = std::move(library);
        _entry = entry;
        return _entry;
    }
    // Each rejected candidate leaves an entry, so an empty list means candidates() returned none.
    if (tried.isEmpty())
        tried << QStringLiteral("no place to look: the application's folder is unknown");
    throw AppModuleError(QStringLiteral("Cannot load the module %1; tried: %2")
                             .arg(_fileName, tried.join(QStringLiteral("; ")))
                             .toStdString());
}

void AppModule::throwBuiltForAnotherVersion() const {
    throw AppModuleError(
        QStringLiteral("The module %1 was built for another version").arg(_fileName).toStdString());
}

}  // namespace ostrune
