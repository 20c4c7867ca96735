/*
 * Orders latency results by class, then delay, then group flag.
 */
#include "models/delay_state.h"

namespace ostrune {

namespace {

int delayClass(qint64 delay) {
    if (delay > 0)
        return 0;
    return delay == 0 ? 1 : 2;
}

}  // namespace

int DelayStateExt::compareTo(const DelayState& a, const DelayState& b) {
    const int classA = delayClass(a.delay);
    const int classB = delayClass(b.delay);
    // Class is compared before the number, since otherwise a failure of -1 would sort ahead of 50
    // ms.
    if (classA != classB)
        return classA < classB ? -1 : 1;
    if (a.delay != b.delay)
        return a.delay < b.delay ? -1 : 1;
    if (a.group == b.group)
        return 0;
    return a.group ? -1 : 1;
}

}  // namespace ostrune
