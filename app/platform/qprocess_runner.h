#pragma once

#include "platform/process_runner.h"

namespace ostrune {

// The real runner: a child process awaited on the event loop, never blocking it. Standard
// input is the null device, so no tool can stall waiting for it.
class QProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<ProcessResult> run(QString program, QStringList arguments) override;
};

}  // namespace ostrune
