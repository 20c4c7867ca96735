/*
 * Feeds toasts from a waiting queue to the visible list one at a time. A new message is appended
 * and the queue is tried at once; a toast that gets shown has a timer, and both its expiry and an
 * early dismissal go through the same removal, which clears the showing flag and tries the queue
 * again. That flag and the timer map, keyed by message id, tie the steps together.
 */
#include "widgets/toast/status_manager_state.h"

#include <chrono>

#include "common/common_print.h"
#include "common/utils.h"

namespace ostrune {

StatusManagerState::StatusManagerState(QObject* parent) : QObject(parent) {}

StatusManagerState::~StatusManagerState() {
    for (const Scheduler::TimerId id : std::as_const(_timers))
        scheduler().cancel(id);
    _timers.clear();
    _queue.clear();
    _messages.clear();
}

void StatusManagerState::message(const QString& text,
                                 const std::optional<MessageActionState>& actionState) {
    _queue.append(CommonMessage{.id = utils().uuidV4(), .text = text, .actionState = actionState});
    commonPrint().log(QStringLiteral("message: ") + text);
    _processQueue();
}

void StatusManagerState::_processQueue() {
    if (_showing || _queue.isEmpty())
        return;
    _showing = true;
    const CommonMessage next = _queue.takeFirst();
    _messages = QList<CommonMessage>(_messages) << next;
    const auto delay = std::chrono::duration_cast<Duration>(next.duration);
    // The timer is stored before the signal goes out: a listener that cancels this toast at once
    // is recognised by its entry here.
    _timers.insert(next.id,
                   scheduler().schedule(delay, [this, id = next.id] { _removeMessage(id); }));
    emit messagesChanged();
}

void StatusManagerState::_removeMessage(const QString& id) {
    if (const auto timer = _timers.find(id); timer != _timers.end()) {
        scheduler().cancel(*timer);
        _timers.erase(timer);
    }
    QList<CommonMessage> remaining;
    for (const CommonMessage& m : std::as_const(_messages)) {
        if (m.id != id)
            remaining.append(m);
    }
    _messages = remaining;
    _showing = false;
    emit messagesChanged();
    _processQueue();
}

void StatusManagerState::_cancelMessage(const QString& id) {
    // A toast still waiting just leaves the queue; a timer entry marks the one on screen.
    _queue.removeIf([&id](const CommonMessage& m) { return m.id == id; });
    if (_timers.contains(id))
        _removeMessage(id);
}

}  // namespace ostrune
