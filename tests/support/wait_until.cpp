/*
 * Turns the Qt event loop until a condition holds, testing it before the deadline, so one that
 * already holds passes even with a zero limit.
 */
#include "wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace ostrune::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace ostrune::test
