#pragma once

#include <QSet>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// One global hotkey binding. Without a key or without modifiers it is not registered.
struct HotKeyAction {
    HotAction action = HotAction::start;
    // USB HID usage code of the physical key.
    std::optional<qint64> key;
    QSet<KeyboardModifier> modifiers;

    bool operator==(const HotKeyAction&) const = default;
    OSTRUNE_RECORD(HotKeyAction);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(action).required(), OSTRUNE_FIELD(key),
                          OSTRUNE_FIELD(modifiers)};
    }
    Json toJson() const;
    static HotKeyAction fromJson(const Json& json);
};

}  // namespace ostrune
