#pragma once

// HCT: CAM16 hue and chroma with L* as tone. A colour of any hue and tone exists; chroma is
// bounded by the sRGB gamut for that hue and tone.

#include <QRgb>
#include <array>

namespace ostrune {

class Hct {
public:
    Hct() = default;
    // Alpha is carried along; it has no part in hue, chroma or tone.
    static Hct fromArgb(QRgb argb);
    // The sRGB colour of that hue and tone with the most chroma up to `chroma`.
    static Hct from(double hue, double chroma, double tone);
    // The colour of from() alone, without measuring its hue and chroma again.
    static QRgb argbFrom(double hue, double chroma, double tone);

    // argbFrom of every whole hue 0..359 at one chroma and tone.
    static std::array<QRgb, 360> argbsOfWholeHues(double chroma, double tone);
    // The same for the `count` hues from `firstHue` into `out`; both multiples of 4.
    static void argbsOfWholeHues(double chroma, double tone, int firstHue, int count, QRgb* out);

    // While one lives, this thread solves every colour without the quick path: for checking
    // that the quick path gives the same colours.
    class LongSolveScope {
    public:
        LongSolveScope();
        ~LongSolveScope();
        LongSolveScope(const LongSolveScope&) = delete;
        LongSolveScope& operator=(const LongSolveScope&) = delete;
    };

    double hue() const { return _hue; }
    double chroma() const { return _chroma; }
    double tone() const { return _tone; }
    QRgb toArgb() const { return _argb; }

    bool operator==(const Hct& other) const { return _argb == other._argb; }

private:
    QRgb _argb = 0xFF000000;
    double _hue = 0;
    double _chroma = 0;
    double _tone = 0;
};

}  // namespace ostrune
