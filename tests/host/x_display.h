#pragma once

#include <sys/types.h>

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <optional>

namespace ostrune::test {

// An Xvfb server of its own on a free display number, and one Xlib connection to it. Stopped
// with its owner, and with the owning process should that die first.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":<n>".
    const QString& display() const { return _display; }

    struct Window {
        unsigned long id = 0;
        QString title;
        QSize size;
        qint64 pid = 0;
        bool viewable = false;
    };
    // The root window's children as the server has them now.
    QList<Window> topLevelWindows() const;
    // The first viewable top-level window with this title (of this process, when pid is given).
    std::optional<Window> viewableWindow(const QString& title, qint64 pid = 0) const;
    // The window's pixels.
    QImage grab(unsigned long window) const;
    // What a window manager sends when the user clicks the close button: WM_DELETE_WINDOW.
    void requestClose(unsigned long window) const;

private:
    pid_t _pid = -1;
    QString _display;
    void* _connection = nullptr;
};

}  // namespace ostrune::test
