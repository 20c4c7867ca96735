#pragma once

#include <QRgb>

namespace ostrune {

// The design colour turned towards the source colour's hue, so fixed colours (a "connected"
// green, a warning orange) sit well with any theme: by half the hue difference, at most 15
// degrees; chroma and tone kept.
QRgb harmonize(QRgb design, QRgb source);

}  // namespace ostrune
