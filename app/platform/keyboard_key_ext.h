#pragma once

#include <QString>

namespace ostrune::KeyboardKeyExt {

// The display text of a physical key (its USB HID usage) for the hotkey settings; "Unknown"
// for a key outside the table.
QString label(qint64 hidUsage);

}  // namespace ostrune::KeyboardKeyExt
