/*
 * Gives the colours of one hue and chroma at any tone. The constructor only stores the values;
 * tone() works out colours on request and remembers the first few, and keyColor() searches for a
 * representative colour unless fromHct() supplied one.
 */
#include "theme/color/tonal_palette.h"

#include <QHash>
#include <cmath>

#include "theme/color/color_math.h"

namespace ostrune {

using namespace color;

namespace {

bool isYellow(double hue) {
    return hue >= 105.0 && hue < 125.0;
}

// Searches the tones for the one nearest 50 where the hue reaches the asked chroma; chroma
// rises towards one peak tone and falls after it.
Hct findKeyColor(double hue, double chroma) {
    constexpr double pivotTone = 50.0;
    constexpr double toneStep = 1.0;
    constexpr double epsilon = 0.01;
    constexpr double maxChromaValue = 200.0;
    QHash<int, double> maxChromas;
    // Asks for more chroma than a tone can show, so what comes back is the most it can. The
    // results are kept because the search compares neighbouring tones and meets some of them
    // again.
    const auto maxChroma = [&](int tone) {
        const auto found = maxChromas.constFind(tone);
        if (found != maxChromas.constEnd())
            return *found;
        const double value = Hct::from(hue, maxChromaValue, tone).chroma();
        maxChromas.insert(tone, value);
        return value;
    };
    int lowerTone = 0;
    int upperTone = 100;
    while (lowerTone < upperTone) {
        const int midTone = (lowerTone + upperTone) / 2;
        const bool isAscending = maxChroma(midTone) < maxChroma(midTone + int(toneStep));
        const bool sufficientChroma = maxChroma(midTone) >= chroma - epsilon;
        // If tone 50 is enough, the range 0 to 100 first becomes 50 to 100, then its upper end
        // falls to 75, 62, 56, 53, 51 and 50.
        if (sufficientChroma) {
            // Keep the half nearer the pivot.
            if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                upperTone = midTone;
            } else {
                // With neighbours such as 30 and 31 the midpoint is 30 again, so moving the lower
                // end there would loop forever.
                if (lowerTone == midTone)
                    return Hct::from(hue, chroma, lowerTone);
                lowerTone = midTone;
            }
        } else if (isAscending) {
            lowerTone = midTone + int(toneStep);
        } else {
            upperTone = midTone;
        }
    }
    return Hct::from(hue, chroma, lowerTone);
}

}  // namespace

TonalPalette::TonalPalette(double hue, double chroma, std::optional<Hct> keyColor)
    : _hue(hue), _chroma(chroma), _keyColor(keyColor) {}

TonalPalette TonalPalette::fromArgb(QRgb argb) {
    return fromHct(Hct::fromArgb(argb));
}

TonalPalette TonalPalette::fromHct(const Hct& hct) {
    return TonalPalette(hct.hue(), hct.chroma(), hct);
}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) {
    return TonalPalette(hue, chroma, std::nullopt);
}

const Hct& TonalPalette::keyColor() const {
    // Searched for on the first call only, then kept.
    if (!_keyColor)
        _keyColor = findKeyColor(_hue, _chroma);
    return *_keyColor;
}

QRgb TonalPalette::tone(double tone) const {
    // The cache is small enough to scan, and it matches tones exactly.
    for (int i = 0; i < _cached; ++i) {
        if (_cache[i].first == tone)
            return _cache[i].second;
    }
    QRgb argb;
    // The calls for 98 and 100 take the other branch, so this goes one level deep. They may also
    // add to the cache, which is why its size is checked afterwards.
    if (tone == 99.0 && isYellow(_hue)) {
        // Near white the gamut leaves yellow almost no chroma and the closest colour drifts
        // off hue (pinkish); the mean of its neighbours stays yellow.
        const QRgb below = this->tone(98.0);
        const QRgb above = this->tone(100.0);
        const auto mean = [](int a, int b) { return int(roundHalfUp((a + b) / 2.0)); };
        argb = qRgba(mean(qRed(below), qRed(above)), mean(qGreen(below), qGreen(above)),
                     mean(qBlue(below), qBlue(above)), mean(qAlpha(below), qAlpha(above)));
    } else {
        argb = Hct::argbFrom(_hue, _chroma, tone);
    }
    // Once the cache is full, further tones are worked out anew on each call.
    if (_cached < int(_cache.size()))
        _cache[_cached++] = {tone, argb};
    return argb;
}

}  // namespace ostrune
