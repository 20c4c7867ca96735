/*
 * Builds a throwaway installation for one run of the host: a folder of copied binaries and a
 * separate home, both deleted with the sandbox because QTemporaryDir owns them. The constructor
 * lays out the two folders, storeSettings writes into the home, and environment directs a process
 * there through HOME and the XDG variables. Extra variables have to be set before environment is
 * called, since it returns a finished copy that later changes do not reach.
 */
#include "host_sandbox.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "models/config.h"
#include "test_paths.h"

namespace ostrune::test {

namespace {

// QFile::copy refuses to overwrite, so an existing target goes first; the result of that removal
// is ignored because there is normally nothing to remove. The execute bit is added to the copy's
// other permissions so that the owner can start it.
void copyExecutable(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
    QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
}

}  // namespace

HostSandbox::HostSandbox(bool withCore)
    : _appDir(QDir::tempPath() + QStringLiteral("/ostrune-app-XXXXXX")),
      _home(QDir::tempPath() + QStringLiteral("/ostrune-home-XXXXXX")) {
    // A QTemporaryDir that could not be created only tells so through isValid(), so this comes
    // before paths are built from either folder.
    if (!_appDir.isValid() || !_home.isValid())
        throw std::runtime_error("cannot make the temporary folders");
    const QDir built(ostrune::test::hostDir());
    // A build product that cannot be copied makes the constructor throw; both folders are complete
    // members by then and are deleted on the way out.
    for (const char* name : {"ostrune", "libvessix.so", "ostrune_script_helper",
                             "ostrune_qr_module.so", "ostrune_keychain_module.so"})
        copyExecutable(built.filePath(QLatin1String(name)), _appDir.filePath(QLatin1String(name)));
    if (withCore)
        copyExecutable(ostrune::test::fakeCore(), _appDir.filePath(QStringLiteral("QuellixCore")));
    QDir home(_home.path());
    for (const char* dir : {".config", ".local/share", ".cache", "runtime", "Downloads"})
        home.mkpath(QLatin1String(dir));
    // The XDG rules want the runtime folder open to its owner alone (0700), so the mode is set
    // here instead of being left to the umask.
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString HostSandbox::executable() const {
    return _appDir.filePath(QStringLiteral("ostrune"));
}

QString HostSandbox::appHome() const {
    return _home.filePath(QStringLiteral(".local/share/com.pelmark.ostrune"));
}

QString HostSandbox::configHome() const {
    return _home.filePath(QStringLiteral(".config"));
}

QString HostSandbox::autostartEntry() const {
    return configHome() + QStringLiteral("/autostart/ostrune.desktop");
}

void HostSandbox::storeSettings(bool disclaimerAccepted, bool silentLaunch, bool autoLaunch) const {
    Config config;
    config.appSettingProps.autoLaunch = autoLaunch;
    config.appSettingProps.disclaimerAccepted = disclaimerAccepted;
    config.appSettingProps.silentLaunch = silentLaunch;
    // The configuration is dumped to text first and stored as a string, so the file holds JSON
    // within JSON: {"config": "{...}", "version": 1}.
    const nlohmann::json document = {{"config", config.toJson().dump()}, {"version", 1}};
    // QFile does not create folders, and a fresh home has none for the application yet.
    QDir().mkpath(appHome());
    QFile file(appHome() + QStringLiteral("/shared_preferences.json"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::fromStdString(document.dump())) < 0)
        throw std::runtime_error("cannot store the settings");
}

QProcessEnvironment HostSandbox::environment(const QString& display) const {
    // Starts empty instead of from the system environment, so a variable the host comes to need
    // must be added below or through setVariable.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_DATA_HOME"), _home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), _home.filePath(QStringLiteral(".cache")));
    // No session bus, as on the system the application is made for. Left unset, the address
    // has D-Bus fork a bus launcher from the threaded host; in the sanitizer build that child
    // can stop for good in the sanitizer's runtime, with the host waiting on it.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + _home.filePath(QStringLiteral("runtime/no-bus")));
    // The sanitizer build's own options, as the test programs carry them.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=") +
                   ostrune::test::sourcePath(QStringLiteral("tests/lsan.supp")));
    // Inserted last so that a test's value replaces a default of the same name: setVariable with
    // LANG wins over C.UTF-8.
    for (auto it = _variables.cbegin(); it != _variables.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

}  // namespace ostrune::test
