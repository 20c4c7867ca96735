/*
 * Starts a shell, feeds it the given input, and returns its exit code with both outputs kept
 * apart, blocking the caller meanwhile.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ostrune::test {

struct ShellRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a real shell to completion; tests may block.
inline ShellRun runShell(const QString& shell, const QStringList& args,
                         const QByteArray& input = {}) {
    QProcess process;
    process.start(shell, args);
    process.waitForStarted();
    process.write(input);
    // Closing the input lets a shell that reads from it see the end and finish.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // A shell ended by a signal has no exit code, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

}  // namespace ostrune::test
