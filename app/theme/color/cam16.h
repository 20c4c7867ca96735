#pragma once

// The CAM16 colour appearance model, for the hue and chroma of HCT.

#include <QRgb>

#include "theme/color/color_math.h"

namespace ostrune {

// The surroundings a colour is seen in, with the values CAM16 derives from them.
struct ViewingConditions {
    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    color::ColorVector rgbD{};
    double fl = 0;
    double fLRoot = 0;
    double z = 0;
    // (1.64 - 0.29^n)^0.73, a factor of every chroma: the same for every colour seen here.
    double chromaFactor = 0;

    static ViewingConditions make(const color::ColorVector& whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround,
                                  bool discountingIlluminant);
    // sRGB: D65, a grey world of L* 50 lit at 200 lux over pi, average surround.
    static const ViewingConditions& standard();
};

struct Cam16 {
    double hue = 0;     // degrees, [0, 360)
    double chroma = 0;  // C
    double j = 0;       // lightness J

    static Cam16 fromArgb(QRgb argb);
    static Cam16 fromXyz(const color::ColorVector& xyz, const ViewingConditions& conditions);
};

}  // namespace ostrune
