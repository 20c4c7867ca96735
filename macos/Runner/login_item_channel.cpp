/*
 * Wraps another launch-at-startup service so that its exceptions end here as logged warnings. A
 * failed query then answers with an empty optional, while a failed change gives the caller no sign
 * of it.
 */
#include "login_item_channel.h"

#include <exception>

#include "common/common_print.h"

namespace ostrune {

namespace {

// Rethrows the stored exception to learn its type, so error must not be null. Something not
// derived from std::exception carries no message and gets a fixed text.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

LoginItemChannel::LoginItemChannel(std::shared_ptr<LaunchAtStartupChannel> service)
    : _service(std::move(service)) {}

QCoro::Task<std::optional<bool>> LoginItemChannel::isEnabled() {
    std::exception_ptr error;
    try {
        // The call itself stands inside the try, so an exception thrown before there is a task to
        // await is caught too.
        auto query = _service->isEnabled();
        co_return co_await std::move(query);
    } catch (...) {
        error = std::current_exception();
    }
    // No answer rather than a guess: the caller treats it as a failed read.
    commonPrint().log(QStringLiteral("Reading the login item failed: ") + failureText(error),
                      LogLevel::warning);
    co_return std::nullopt;
}

QCoro::Task<> LoginItemChannel::setEnabled(bool enabled) {
    std::exception_ptr error;
    try {
        auto change = _service->setEnabled(enabled);
        co_await std::move(change);
        // Success leaves here, so the log call below runs only after a failure.
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    commonPrint().log(QStringLiteral("%1 the login item failed: %2")
                          .arg(enabled ? QStringLiteral("Registering") : QStringLiteral("Removing"),
                               failureText(error)),
                      LogLevel::warning);
}

}  // namespace ostrune
