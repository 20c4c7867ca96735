#include "widgets/navigation/pop_result.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtDebug>

namespace ostrune::detail {

void completePopSlot(const std::shared_ptr<PopSlot>& slot, std::any value) {
    if (slot->completed)
        return;
    slot->completed = true;
    slot->value = std::move(value);
    auto resume = [slot] {
        slot->delivered = true;
        if (auto waiter = std::exchange(slot->waiter, {}))
            waiter.resume();
    };
    // Never inside the pop itself: the awaiter may go on to push or pop again.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(resume), Qt::QueuedConnection);
    } else {
        resume();
    }
}

void reportPopTypeMismatch(const std::any& value, const char* expected) {
    qWarning("A route was popped with a %s where a %s was awaited", value.type().name(), expected);
}

}  // namespace ostrune::detail
