#pragma once

// The in-app log list's end of the log writer. Start-up attaches it once the deferred start-up
// has finished: commonPrint().attach(logListSink(container)).

#include "common/common_print.h"

namespace ostrune {

namespace rx {
class Container;
}

// Appends every line to the log list of container (Logs.add): in order, also for lines written
// while the container builds or announces, and not at all once that list is gone.
CommonPrint::Sink logListSink(rx::Container& container);

}  // namespace ostrune
