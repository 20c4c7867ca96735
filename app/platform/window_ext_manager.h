#pragma once

#include <QList>
#include <QString>

#include "platform/quit_request_source.h"

namespace ostrune {

class WindowExtListener {
public:
    virtual ~WindowExtListener() = default;
    virtual void onShouldTerminate() {}
    virtual void onTaskbarCreated() {}
};

// The application side of the host's "window_ext" channel.
class WindowExtManager {
public:
    explicit WindowExtManager(QuitRequestSource& source);
    ~WindowExtManager();
    WindowExtManager(const WindowExtManager&) = delete;
    WindowExtManager& operator=(const WindowExtManager&) = delete;

    void addListener(WindowExtListener* listener);
    void removeListener(WindowExtListener* listener);
    // Every listener in order; unknown methods are ignored.
    void handleMethodCall(const QString& method);

private:
    QuitRequestSource& _source;
    QList<WindowExtListener*> _listeners;
};

// The process's manager; using it before start-up installs one fails.
WindowExtManager& windowExtManager();
// Installs the process's manager (nullptr removes it). The caller keeps ownership.
void setWindowExtManager(WindowExtManager* manager);

}  // namespace ostrune
