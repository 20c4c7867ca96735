#pragma once

// Which physical key made a key event, as the USB HID usage that hotkey bindings store. Each
// platform reads it from the event's native code; the hotkey recorder asks the installed one.

#include <QtGlobal>

class QKeyEvent;

namespace ostrune {

class PhysicalKeyReader {
public:
    // Stands for a key the platform's table does not list: outside the keyboard page, so it
    // shows as "Unknown" and no platform grabs it.
    static constexpr qint64 kUnknownKey = 0x00ff0000;

    virtual ~PhysicalKeyReader() = default;
    // The usage of the key; kUnknownKey for a key outside the table.
    virtual qint64 usageOf(const QKeyEvent& event) const = 0;
};

// The installed reader; null before the host installs one.
PhysicalKeyReader* physicalKeyReader();
void setPhysicalKeyReader(PhysicalKeyReader* reader);

}  // namespace ostrune
