#include "providers/log_list.h"

#include <memory>

#include "models/log.h"
#include "providers/runtime.h"
#include "rx/container.h"

namespace ostrune {

CommonPrint::Sink logListSink(rx::Container& container) {
    // Weak: the writer is process-wide and may outlive the container.
    const std::weak_ptr<Logs> logs = container.read(logsProvider.notifier());
    return [logs](LogLevel level, const QString& line, const QDateTime& time) {
        if (const auto list = logs.lock())
            list->add(Log{level, line, logDateTimeText(time)});
    };
}

}  // namespace ostrune
