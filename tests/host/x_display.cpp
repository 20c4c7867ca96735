/*
 * Runs an Xvfb process on a display number that the server picks itself, and reads windows,
 * properties and pixels from it over one Xlib connection. The constructor forks, waits on a pipe
 * for the number and then connects; the destructor closes the connection before it stops the
 * process. Each query asks the server afresh, so a window may disappear halfway through, which
 * leads to a skipped entry or an empty image.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace ostrune::test {

namespace {

::Display* dpy(void* connection) {
    // The header holds the connection as a void pointer, which keeps Xlib and its macros out of
    // the files that include it.
    return static_cast<::Display*>(connection);
}

QString utf8Title(::Display* display, ::Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QString title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes. For a window without this
    // property the call still succeeds but leaves data null, and the older WM_NAME is tried below.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = QString::fromLocal8Bit(name);
        XFree(name);
    }
    return title;
}

qint64 windowPid(::Display* display, ::Window window) {
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display, window, netPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 items as unsigned long, which is 64 bits wide on 64-bit Linux,
        // so the cast must not be to a 32-bit type. Without a usable property the result stays 0.
        if (count == 1 && format == 32)
            pid = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// A window can go between listing and asking; its errors are no failure of ours.
int ignoreXErrors(::Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

XServer::XServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork Xvfb");
    if (pid == 0) {
        // This setting outlasts execl. The kernel takes the thread that forked as the parent, so
        // an XServer belongs on a thread that lives as long as it does.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Both pipe ends close at execl; this copy stays open for Xvfb to write to.
        const int out = dup(fds[1]);  // without close-on-exec
        const std::string fd = std::to_string(out);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        // With -displayfd the server chooses a free number itself and writes it, followed by a
        // newline, to the given descriptor.
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
              "1280x800x24", "-nocursor", static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    // While the parent held its own write end, the read below would never see end of file and
    // would hang if Xvfb died early.
    close(fds[1]);
    std::string number;
    char c;
    // "99" and a newline give the display ":99"; end of file before a digit leaves the number
    // empty, which counts as a failed start.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    _pid = pid;
    if (number.empty()) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        throw std::runtime_error("Xvfb did not start");
    }
    _display = QStringLiteral(":") + QString::fromStdString(number);
    // Xlib's default handler ends the process on an error. The handler applies to the whole
    // process, not just to this connection.
    XSetErrorHandler(ignoreXErrors);
    _connection = XOpenDisplay(_display.toLatin1().constData());
    if (!_connection) {
        kill(_pid, SIGTERM);
        waitpid(_pid, nullptr, 0);
        throw std::runtime_error("cannot connect to Xvfb");
    }
}

XServer::~XServer() {
    // Closed while the server still runs, because Xlib ends the process when it finds the
    // connection broken.
    if (_connection)
        XCloseDisplay(dpy(_connection));
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
}

QList<XServer::Window> XServer::topLevelWindows() const {
    ::Display* const display = dpy(_connection);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    QList<Window> windows;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        windows << Window{children[i], utf8Title(display, children[i]),
                          QSize(attributes.width, attributes.height),
                          windowPid(display, children[i]), attributes.map_state == IsViewable};
    }
    if (children)
        XFree(children);
    return windows;
}

std::optional<XServer::Window> XServer::viewableWindow(const QString& title, qint64 pid) const {
    for (const Window& window : topLevelWindows()) {
        // A window without a process id has pid 0, so it can match only when the caller gives no
        // pid.
        if (window.viewable && window.title == title && (pid == 0 || window.pid == pid))
            return window;
    }
    return std::nullopt;
}

QImage XServer::grab(unsigned long window) const {
    ::Display* const display = dpy(_connection);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage copy;
    // The QImage made here merely points into the XImage's memory, so the deep copy has to come
    // before XDestroyImage frees it. Other pixel sizes give a null image.
    if (image->bits_per_pixel == 32) {
        copy = QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                      image->bytes_per_line, QImage::Format_RGB32)
                   .copy();
    }
    XDestroyImage(image);
    return copy;
}

void XServer::requestClose(unsigned long window) const {
    ::Display* const display = dpy(_connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // An empty event mask sends the event to the client that created the window. No reply is
    // awaited, so without the flush it could stay in Xlib's buffer.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace ostrune::test
