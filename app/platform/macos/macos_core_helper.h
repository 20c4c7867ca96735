#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/process_runner.h"

namespace ostrune {

inline constexpr char kPrivilegedCorePath[] =
    "/Library/PrivilegedHelperTools/com.pelmark.ostrune.core";
inline constexpr char kPrivilegedCoreIdentifier[] = "com.pelmark.ostrune.core";

// A path or name that the installation script could not carry safely.
class UnsafeScriptValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The maker's ten-character code-signing team identifier (a build setting).
QString codeSignTeamId();

// Checks and installation script of the privileged core copy. A short-lived value: made anew
// for every check or installation.
class MacosCoreHelper {
public:
    MacosCoreHelper(QString corePath, QString privilegedPath, std::shared_ptr<ProcessRunner> runner,
                    QString teamId = codeSignTeamId());

    const QString& corePath() const { return _corePath; }
    const QString& privilegedPath() const { return _privilegedPath; }
    QString privilegedDir() const;
    ProcessRunner& runner() const { return *_runner; }

    // The privileged copy is a root-owned setuid regular file with the regular copy's bytes,
    // in a root-owned directory, neither of them writable by others, without access-control
    // entries or symbolic links. Safe to call on a temporary helper.
    QCoro::Task<bool> isReady() const;

    // The requirement the copy's signature must meet before it is installed.
    QString codeSignRequirement() const;
    // The shell script that installs the copy as root. Throws UnsafeScriptValue when a path
    // or the team identifier could change what the script does.
    QString installCommand() const;
    // The AppleScript that runs installCommand with administrator rights.
    QString appleScript() const;

    // A text as one shell word: single-quoted, each ' inside written as '\''.
    static QString _quote(const QString& text);

private:
    QString _corePath;
    QString _privilegedPath;
    std::shared_ptr<ProcessRunner> _runner;
    QString _teamId;
};

// A text as an AppleScript string literal: backslash, double quote and line feed escaped.
// Throws UnsafeScriptValue for any other control character, which AppleScript cannot escape.
QString appleScriptString(const QString& text);

}  // namespace ostrune
