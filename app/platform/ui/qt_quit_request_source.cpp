/*
 * Brings quit events, two signals and session commits together in deliver(), which calls the
 * handler. A signal handler may do very little, so onQuitSignal only writes a byte to a pipe, and
 * a socket notifier reads it back in the event loop. The pipe and the former signal actions are
 * process-wide, which is why a second instance is refused.
 */
#include "platform/ui/qt_quit_request_source.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace ostrune {

namespace {

int quitPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onQuitSignal(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QtQuitRequestSource::QtQuitRequestSource() {
    if (quitPipe[0] >= 0)
        throw std::logic_error("Only one quit request source may exist");
    // Non-blocking on both ends: a full pipe cannot stall the signal handler, and the draining
    // read ends once the pipe is empty.
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Cannot create the quit request pipe");
    _notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[64];
        while (::read(quitPipe[0], buffer, sizeof buffer) > 0) {
        }
        // Signals that pile up merge: three bytes waiting give one call.
        deliver();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { deliver(); });
    } else if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

// The former signal actions come back first, so no signal writes to a closed pipe, and the
// notifier goes before its descriptor. Resetting to -1 lets another instance be made.
QtQuitRequestSource::~QtQuitRequestSource() {
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    delete _notifier;
    ::close(quitPipe[0]);
    ::close(quitPipe[1]);
    quitPipe[0] = quitPipe[1] = -1;
}

bool QtQuitRequestSource::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        // Returning true keeps the event from the application, which would otherwise quit.
        event->ignore();
        deliver();
        return true;
    }
    return false;
}

void QtQuitRequestSource::deliver() {
    if (_handler)
        _handler(QStringLiteral("shouldTerminate"));
}

}  // namespace ostrune
