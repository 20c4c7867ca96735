#pragma once

#include <QObject>

#include "platform/quit_request_source.h"

class QSocketNotifier;

namespace ostrune {

// Hands every quit request to the "window_ext" handler as "shouldTerminate" instead of
// quitting: the application's quit event, SIGTERM and SIGINT (through a self-pipe), and the
// session manager's commit request. One instance per process.
class QtQuitRequestSource : public QObject, public QuitRequestSource {
    Q_OBJECT
public:
    QtQuitRequestSource();
    ~QtQuitRequestSource() override;

    void setHandler(Handler handler) override { _handler = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deliver();

    Handler _handler;
    QSocketNotifier* _notifier = nullptr;
};

}  // namespace ostrune
