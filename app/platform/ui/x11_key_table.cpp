/*
 * Maps USB HID keyboard usages to X11 KeySyms and back. symOf holds the whole table as ranges and
 * a switch; the other functions derive from it, so a key added there also appears in usages() and
 * in the reverse lookup. Both directions use NoSymbol or an empty optional for a key outside the
 * table.
 */
#include "platform/ui/x11_key_table.h"

// Xlib last: its macros must not reach the Qt headers above.
#include <X11/X.h>
#include <X11/keysym.h>

namespace ostrune::X11KeyTable {

namespace {

constexpr qint64 hidKeyboardPage = 0x00070000;

KeySym symOf(qint64 hidUsage) {
    // The upper bits must be exactly the keyboard page: 0x00070004 passes and leaves usage 0x04,
    // while a bare 0x04 is refused.
    if ((hidUsage & ~qint64(0xffff)) != hidKeyboardPage)
        return NoSymbol;
    const int usage = int(hidUsage & 0xffff);
    // Letters run in the same order in both sets: 0x1d - 0x04 = 25 gives XK_z. These are the
    // lower-case KeySyms, the ones on level 0.
    if (usage >= 0x04 && usage <= 0x1d)
        return XK_a + (usage - 0x04);
    if (usage >= 0x1e && usage <= 0x26)
        return XK_1 + (usage - 0x1e);
    if (usage >= 0x3a && usage <= 0x45)
        return XK_F1 + (usage - 0x3a);
    switch (usage) {
        // Zero follows 9 among the usages but precedes 1 among the KeySyms, so it cannot join the
        // digit range.
        case 0x27:
            return XK_0;
        case 0x28:
            return XK_Return;
        case 0x29:
            return XK_Escape;
        case 0x2a:
            return XK_BackSpace;
        case 0x2b:
            return XK_Tab;
        case 0x2c:
            return XK_space;
        case 0x2d:
            return XK_minus;
        case 0x2e:
            return XK_equal;
        case 0x2f:
            return XK_bracketleft;
        case 0x30:
            return XK_bracketright;
        case 0x31:
            return XK_backslash;
        case 0x33:
            return XK_semicolon;
        case 0x34:
            return XK_apostrophe;
        case 0x35:
            return XK_grave;
        case 0x36:
            return XK_comma;
        case 0x37:
            return XK_period;
        case 0x38:
            return XK_slash;
        case 0x39:
            return XK_Caps_Lock;
        case 0x4a:
            return XK_Home;
        case 0x4b:
            return XK_Prior;
        case 0x4c:
            return XK_Delete;
        case 0x4d:
            return XK_End;
        case 0x4e:
            return XK_Next;
        case 0x4f:
            return XK_Right;
        case 0x50:
            return XK_Left;
        case 0x51:
            return XK_Down;
        case 0x52:
            return XK_Up;
        case 0xe0:
            return XK_Control_L;
        case 0xe1:
            return XK_Shift_L;
        case 0xe2:
            return XK_Alt_L;
        case 0xe3:
            return XK_Super_L;
        case 0xe4:
            return XK_Control_R;
        case 0xe5:
            return XK_Shift_R;
        case 0xe6:
            return XK_Alt_R;
        case 0xe7:
            return XK_Super_R;
        default:
            return NoSymbol;
    }
}

}  // namespace

unsigned long keySymOf(qint64 hidUsage) {
    return symOf(hidUsage);
}

QList<qint64> usages() {
    // Built once, on the first call, by asking symOf about each value from 0 to 0xff; that reaches
    // past the last entry, 0xe7. Initialisation of a local static is thread-safe.
    static const QList<qint64> all = [] {
        QList<qint64> found;
        for (qint64 usage = 0; usage <= 0xff; ++usage) {
            if (symOf(hidKeyboardPage | usage) != NoSymbol)
                found.append(hidKeyboardPage | usage);
        }
        return found;
    }();
    return all;
}

std::optional<qint64> usageOf(unsigned long keySym) {
    if (keySym == NoSymbol)
        return std::nullopt;
    for (const qint64 usage : usages()) {
        // A KeySym stands in the table only once, so the first match is the only one: XK_Return
        // gives 0x00070028. An upper-case XK_A finds nothing.
        if (symOf(usage) == keySym)
            return usage;
    }
    return std::nullopt;
}

}  // namespace ostrune::X11KeyTable
