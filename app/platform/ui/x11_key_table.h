#pragma once

// The keys a global hotkey can use under X11: each USB HID usage of the keyboard page with the
// level-0 KeySym that names it. The grab and the recorder read the same table, so a recorded
// combination is always one that can be grabbed.

#include <QList>
#include <optional>

namespace ostrune::X11KeyTable {

// The KeySym of a usage; 0 (NoSymbol) for a usage outside the table.
unsigned long keySymOf(qint64 hidUsage);
// The usage of a KeySym; none for a KeySym outside the table.
std::optional<qint64> usageOf(unsigned long keySym);
// Every usage in the table.
QList<qint64> usages();

}  // namespace ostrune::X11KeyTable
