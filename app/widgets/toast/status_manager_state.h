#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

#include "common/scheduler.h"
#include "models/common_message.h"

namespace ostrune {

// The toast queue: messages wait their turn and show one at a time for their duration.
class StatusManagerState final : public QObject {
    Q_OBJECT
public:
    explicit StatusManagerState(QObject* parent = nullptr);
    // Cancels every timer and drops what waits.
    ~StatusManagerState() override;

    // Queues a toast.
    void message(const QString& text,
                 const std::optional<MessageActionState>& actionState = std::nullopt);

    // The messages on screen, at most one in practice.
    const QList<CommonMessage>& messages() const { return _messages; }
    const QList<CommonMessage>& queue() const { return _queue; }
    bool isShowing() const { return _showing; }
    qsizetype timerCount() const { return _timers.size(); }

    // The user dismissed the toast of id (a swipe, or its button).
    void _cancelMessage(const QString& id);

signals:
    // A new visible list was published.
    void messagesChanged();

private:
    void _processQueue();
    void _removeMessage(const QString& id);

    QList<CommonMessage> _messages;
    QList<CommonMessage> _queue;
    QMap<QString, Scheduler::TimerId> _timers;
    bool _showing = false;
};

}  // namespace ostrune
