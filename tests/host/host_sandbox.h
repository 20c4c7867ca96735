#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace ostrune::test {

// A temporary application folder holding copies of the host executable and its bridge library
// (and, when asked, the stand-in core as QuellixCore), and a temporary home that the host finds
// through HOME and the XDG variables.
class HostSandbox {
public:
    explicit HostSandbox(bool withCore = false);

    QString executable() const;
    QString appDir() const { return _appDir.path(); }
    QString home() const { return _home.path(); }
    // The folder where the application keeps its files.
    QString appHome() const;
    // The user's configuration folder.
    QString configHome() const;

    // Settings as the application stores them, written before it starts.
    void storeSettings(bool disclaimerAccepted, bool silentLaunch, bool autoLaunch = false) const;
    // The login item that launch at login writes.
    QString autostartEntry() const;

    // Only what the host needs; nothing of the session the tests run in.
    QProcessEnvironment environment(const QString& display) const;
    // A variable the host's runs from now on get too (the stand-in core's script and journal).
    void setVariable(const QString& name, const QString& value) { _variables[name] = value; }

private:
    QTemporaryDir _appDir;
    QTemporaryDir _home;
    QMap<QString, QString> _variables;
};

}  // namespace ostrune::test
