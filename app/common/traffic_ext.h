#pragma once

#include <QString>

#include "models/traffic.h"

namespace ostrune::TrafficExt {

// up + down.
double speed(const Traffic& traffic);
// "↑ 1.5KB/s   ↓ 0B/s"
QString speedText(const Traffic& traffic);
// "1.5KB ↑ 0B ↓"
QString desc(const Traffic& traffic);
// The tray title in the short form, on two lines: "2 KB/s \n 512 B/s".
QString trayTitle(const Traffic& traffic);

}  // namespace ostrune::TrafficExt
