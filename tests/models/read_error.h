#pragma once

#include <QString>
#include <utility>

#include "models/record.h"

namespace ostrune {

// The reader's error as "<message> @ <path>", or "" when it read.
template <class F>
QString readError(F&& read) {
    try {
        std::forward<F>(read)();
        return {};
    } catch (const JsonReadError& error) {
        return error.message() + QLatin1String(" @ ") + error.path();
    }
}

}  // namespace ostrune
