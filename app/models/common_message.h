#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <tuple>

#include "models/callback.h"
#include "models/microseconds.h"
#include "models/record.h"

namespace ostrune {

// The button of a toast: pressing it removes the toast and runs the action.
struct MessageActionState {
    QString label;
    Callback<void()> action;

    bool operator==(const MessageActionState&) const = default;
    OSTRUNE_RECORD(MessageActionState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(label), OSTRUNE_FIELD(action)};
    }
};

// One toast, queued and shown one at a time.
struct CommonMessage {
    // A random version-4 UUID, by which the toast is removed.
    QString id;
    QString text;
    // How long it stays; every toast of the app stays 3 s.
    Microseconds duration = std::chrono::seconds(3);
    std::optional<MessageActionState> actionState;

    bool operator==(const CommonMessage&) const = default;
    OSTRUNE_RECORD(CommonMessage);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id), OSTRUNE_FIELD(text), OSTRUNE_FIELD(duration),
                          OSTRUNE_FIELD(actionState)};
    }
};

}  // namespace ostrune
