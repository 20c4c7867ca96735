#pragma once

// One hue and chroma across every tone: the source of each family of scheme colours.

#include <QRgb>
#include <array>
#include <optional>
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
    // The colour nearest tone 50 that reaches the palette's chroma. Found on first use: schemes
    // never need it.
    const Hct& keyColor() const;

    // Not for concurrent use of one palette: the caches are filled on read.
    QRgb tone(double tone) const;
    Hct getHct(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, std::optional<Hct> keyColor);

    double _hue = 0;
    double _chroma = 0;
    mutable std::optional<Hct> _keyColor;
    // A scheme asks a palette for a dozen tones, several of them more than once.
    mutable std::array<std::pair<double, QRgb>, 24> _cache{};
    mutable int _cached = 0;
};

}  // namespace ostrune
