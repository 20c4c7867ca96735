#pragma once

#include "platform/physical_key_reader.h"

namespace ostrune {

// Under xcb an event's native scan code is the X keycode: its level-0 KeySym names the key, and
// the hotkey grab's own table turns that into the usage.
class X11PhysicalKeyReader final : public PhysicalKeyReader {
public:
    X11PhysicalKeyReader();
    ~X11PhysicalKeyReader() override;
    X11PhysicalKeyReader(const X11PhysicalKeyReader&) = delete;
    X11PhysicalKeyReader& operator=(const X11PhysicalKeyReader&) = delete;

    qint64 usageOf(const QKeyEvent& event) const override;
    // The usage of an X keycode.
    qint64 usageOfKeycode(quint32 keycode) const;
    // The X keycode of a usage on this server's keymap; 0 when it has none.
    quint32 keycodeOf(qint64 hidUsage) const;

private:
    void* _display = nullptr;
    // Opened here when the application does not run on xcb.
    bool _own = false;
};

}  // namespace ostrune
