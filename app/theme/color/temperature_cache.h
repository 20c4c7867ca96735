#pragma once

// Colour temperature (warm oranges, cool blues) around one colour: the basis of analogous and
// complementary accents that look right rather than sit at fixed hue angles.

#include <QList>
#include <array>
#include <vector>

#include "theme/color/hct.h"

namespace ostrune {

// Every whole hue's colour at one colour's chroma and tone, with its temperature: the costly
// part of a cache, which several threads can fill in pieces.
struct HueRing {
    std::array<QRgb, 360> argbs{};
    std::array<double, 360> temperatures{};

    // Hues [firstHue, firstHue + count) of the input's ring; both multiples of 4.
    void fill(const Hct& input, int firstHue, int count);
};

class TemperatureCache {
public:
    // From the input's whole ring when given, else computing it.
    explicit TemperatureCache(const Hct& input, const HueRing* ring = nullptr);

    // The colour of the input's chroma and tone whose temperature mirrors the input's between
    // the coldest and the warmest hue.
    Hct complement() const;
    // `count` colours spread evenly in temperature across hues, the input in the middle;
    // `divisions` sets the spacing (the circle split in that many equal temperature steps).
    QList<Hct> analogous(int count = 5, int divisions = 12) const;

    // 0 for the coldest hue of the input's chroma and tone, 1 for the warmest.
    double inputRelativeTemperature() const;

    // Warmth of a colour from its L*a*b* hue and chroma; roughly -0.5 to 1.
    static double rawTemperature(const Hct& color);
    // Whether `angle` lies on the arc from a to b, turning towards increasing hue.
    static bool isBetween(double angle, double a, double b);

private:
    friend struct HueRing;
    static double temperatureOf(QRgb argb);
    double relativeTemperatureOfHue(int hue) const;
    Hct byHue(int hue) const { return Hct::fromArgb(_byHue[hue]); }

    Hct _input;
    // One colour per whole hue 0..360 (361: 360 repeats 0), at the input's chroma and tone. Kept
    // as colours: only the few that are answers are measured as HCT.
    std::vector<QRgb> _byHue;
    std::vector<double> _tempByHue;
    double _inputTemp = 0;
    Hct _coldest;
    Hct _warmest;
    double _coldestTemp = 0;
    double _warmestTemp = 0;
};

}  // namespace ostrune
