#pragma once

// One hue and chroma across every tone: the source of each family of scheme colours.

#include <QRgb>
#include <array>
#include <utility>

#include "theme/color/hct.h"

namespace ostrune {

class TonalPalette {
public:
    static TonalPalette fromArgb(QRgb argb);
    static TonalPalette fromHct(const Hct& hct);
    static TonalPalette fromHueAndChroma(double hue, double chroma);

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    // The colour nearest tone 50 that reaches the palette's chroma.
    const Hct& keyColor() const { return _keyColor; }

    // Not for concurrent use of one palette: the cache is filled on read.
    QRgb tone(double tone) const;
    Hct getHct(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, const Hct& keyColor);

    double _hue = 0;
    double _chroma = 0;
    Hct _keyColor;
    // A scheme asks a palette for a dozen tones, several of them more than once.
    mutable std::array<std::pair<double, QRgb>, 24> _cache{};
    mutable int _cached = 0;
};

}  // namespace ostrune
