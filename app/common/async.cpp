#include "common/async.h"

#include "common/common_print.h"
#include "common/error_text.h"

namespace ostrune {

namespace {

QCoro::Task<> watchDetached(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (...) {
        commonPrint().log(QStringLiteral("exception: %1 stack: %2")
                              .arg(errorText(std::current_exception()), what),
                          LogLevel::warning);
    }
}

}  // namespace

void detach(QCoro::Task<> task, QString what) {
    // The watcher starts at once and frees itself when it ends.
    watchDetached(std::move(task), std::move(what));
}

}  // namespace ostrune
