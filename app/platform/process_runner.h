#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ostrune {

// What a finished program left behind. A program killed by a signal reports exit code -1.
struct ProcessResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;

    bool operator==(const ProcessResult&) const = default;
};

// The program could not be started: missing, not executable, or not named by an absolute path.
class ProcessStartError : public std::runtime_error {
public:
    ProcessStartError(const QString& program, const QString& reason);
    const QString& program() const { return _program; }

private:
    QString _program;
};

// Runs one program with an argument list and collects its outcome. No shell is involved, the
// parent environment is inherited, and output is decoded in the system encoding. Programs are
// named by absolute path only: nothing is looked up through the search path.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments) = 0;
};

}  // namespace ostrune
