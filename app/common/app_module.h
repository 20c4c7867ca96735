#pragma once

#include <QLibrary>
#include <QString>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace ostrune {

// A module of the application could not be opened or lacks its entry point.
class AppModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A loadable part of the application, opened on first use and kept loaded for the life of the
// process. It is looked for only beside the application (the executable's folder and the
// bundle's folders relative to it), never on the loader's search path; a given path is the one
// place tried. Safe to use from any thread.
class AppModule {
public:
    AppModule(QString fileName, QString givenPath, const char* entryName);

    // The module's entry point, opening the module on the first call. Throws AppModuleError
    // naming every place tried and why it failed; a later call tries again.
    QFunctionPointer entryPoint();

    // The module's interface: its entry point, which takes the interface version the caller
    // was built with and answers null for another. Throws AppModuleError where the module
    // cannot be opened or was built for another version.
    template <typename Interface>
    const Interface& interfaceOf() {
        using Entry = const Interface* (*)(int interfaceVersion);
        const Interface* found =
            reinterpret_cast<Entry>(entryPoint())(Interface::kInterfaceVersion);
        if (!found)
            throwBuiltForAnotherVersion();
        return *found;
    }

private:
    QStringList candidates() const;
    [[noreturn]] void throwBuiltForAnotherVersion() const;

    const QString _fileName;
    const QString _givenPath;
    const char* const _entryName;
    std::mutex _mutex;
    std::unique_ptr<QLibrary> _library;
    QFunctionPointer _entry = nullptr;
};

}  // namespace ostrune
