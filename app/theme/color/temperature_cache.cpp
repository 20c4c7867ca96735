/*
 * Ranks a colour's temperature among the 360 whole hues of its own chroma and tone, and picks
 * related colours by temperature instead of angle. The constructor takes a ready ring or fills its
 * own, copies it and finds the coldest and warmest colours. complement() and analogous() then only
 * read those results, and turn a chosen hue back into a colour with byHue().
 */
#include "theme/color/temperature_cache.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "theme/color/color_math.h"

namespace ostrune {

using namespace color;

void HueRing::fill(const Hct& input, int firstHue, int count) {
    Hct::argbsOfWholeHues(input.chroma(), input.tone(), firstHue, count, &argbs[firstHue]);
    // The first hue of a piece does not look at the slot before it, which another thread may still
    // be filling.
    for (int hue = firstHue; hue < firstHue + count; ++hue) {
        // Neighbouring hues of a quiet colour often round to the same colour.
        const bool same = hue > firstHue && argbs[hue] == argbs[hue - 1];
        temperatures[hue] =
            same ? temperatures[hue - 1] : TemperatureCache::temperatureOf(argbs[hue]);
    }
}

TemperatureCache::TemperatureCache(const Hct& input, const HueRing* ring) : _input(input) {
    // Lives only as long as the constructor. The values are copied out below, so a ring passed in
    // need not outlive it either, but it must have been filled for this same input.
    std::optional<HueRing> own;
    if (!ring) {
        own.emplace();
        own->fill(input, 0, 360);
        ring = &*own;
    }
    // Rounding a hue such as 359.6 gives 360, so both lists need an entry at that index.
    _byHue.reserve(361);
    _tempByHue.reserve(361);
    _byHue.assign(ring->argbs.begin(), ring->argbs.end());
    _tempByHue.assign(ring->temperatures.begin(), ring->temperatures.end());
    // 360 degrees is hue 0 again.
    _byHue.push_back(_byHue.front());
    _tempByHue.push_back(_tempByHue.front());
    _inputTemp = rawTemperature(input);

    // Ordered by temperature, ties kept in hue order with the input last: the coldest is the
    // first of the lowest, the warmest the last of the highest.
    int coldest = 0;
    int warmest = 0;
    _coldestTemp = _warmestTemp = _tempByHue.front();
    for (int hue = 1; hue <= 360; ++hue) {
        if (_tempByHue[hue] < _coldestTemp) {
            coldest = hue;
            _coldestTemp = _tempByHue[hue];
        }
        if (_tempByHue[hue] >= _warmestTemp) {
            warmest = hue;
            _warmestTemp = _tempByHue[hue];
        }
    }
    _coldest = byHue(coldest);
    _warmest = byHue(warmest);
    // The input's hue need not be whole, so it can be colder or warmer than every entry of the
    // ring. Widening the range to include it keeps its relative temperature between 0 and 1.
    if (_inputTemp < _coldestTemp) {
        _coldest = input;
        _coldestTemp = _inputTemp;
    }
    if (_inputTemp >= _warmestTemp) {
        _warmest = input;
        _warmestTemp = _inputTemp;
    }
}

double TemperatureCache::rawTemperature(const Hct& color) {
    return temperatureOf(color.toArgb());
}

// Grey gives -0.5. The cosine peaks at hue 50 and is lowest at 230, so a chroma of 50 gives about
// 0.8 and -1.8 there.
double TemperatureCache::temperatureOf(QRgb argb) {
    const ColorVector lab = labFromArgb(argb);
    const double hue = sanitizeDegrees(std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi);
    const double chroma = std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
    return -0.5 + 0.02 * std::pow(chroma, 1.07) *
                      std::cos(sanitizeDegrees(hue - 50.0) * std::numbers::pi / 180.0);
}

// When a is not below b the arc runs through 0: from 350 to 20 it holds 355 and 10 but not 180.
// Equal ends let every angle through.
bool TemperatureCache::isBetween(double angle, double a, double b) {
    if (a < b)
        return a <= angle && angle <= b;
    return a <= angle || angle <= b;
}

double TemperatureCache::inputRelativeTemperature() const {
    const double range = _warmestTemp - _coldestTemp;
    if (range == 0.0)
        return 0.5;
    return (_inputTemp - _coldestTemp) / range;
}

double TemperatureCache::relativeTemperatureOfHue(int hue) const {
    const double range = _warmestTemp - _coldestTemp;
    if (range == 0.0)
        return 0.5;
    return (_tempByHue[hue] - _coldestTemp) / range;
}

Hct TemperatureCache::complement() const {
    // The search runs along the arc between the extremes that the input does not lie on. An input
    // at 0.8 of the range looks there for the hue nearest to 0.2.
    const bool startsCold = isBetween(_input.hue(), _coldest.hue(), _warmest.hue());
    const double startHue = startsCold ? _warmest.hue() : _coldest.hue();
    const double endHue = startsCold ? _coldest.hue() : _warmest.hue();
    const double range = _warmestTemp - _coldestTemp;
    const double wanted = 1.0 - inputRelativeTemperature();

    int answer = int(roundHalfUp(_input.hue()));
    double smallestError = 1000.0;
    for (int addend = 0; addend <= 360; ++addend) {
        const double hue = sanitizeDegrees(startHue + addend);
        if (!isBetween(hue, startHue, endHue))
            continue;
        const int index = int(roundHalfUp(hue));
        const double relative = (_tempByHue[index] - _coldestTemp) / range;
        const double error = std::abs(wanted - relative);
        if (error < smallestError) {
            smallestError = error;
            answer = index;
        }
    }
    return byHue(answer);
}

QList<Hct> TemperatureCache::analogous(int count, int divisions) const {
    const int startHue = int(roundHalfUp(_input.hue()));

    // The temperature travelled once round the circle, split in `divisions` equal steps.
    double totalTravel = 0.0;
    double lastTemp = relativeTemperatureOfHue(startHue);
    for (int i = 0; i < 360; ++i) {
        const double temp = relativeTemperatureOfHue(sanitizeDegreesInt(startHue + i));
        totalTravel += std::abs(temp - lastTemp);
        lastTemp = temp;
    }
    const double step = totalTravel / divisions;

    // Walk the hues, taking a colour each time the travelled temperature passes a step.
    QList<int> allColors = {startHue};
    double travelled = 0.0;
    lastTemp = relativeTemperatureOfHue(startHue);
    for (int addend = 1; allColors.size() < divisions; ++addend) {
        const int hue = sanitizeDegreesInt(startHue + addend);
        const double temp = relativeTemperatureOfHue(hue);
        travelled += std::abs(temp - lastTemp);
        int extra = 1;
        bool satisfied = travelled >= allColors.size() * step;
        // One hue can be taken more than once when its temperature jumps far enough.
        while (satisfied && allColors.size() < divisions) {
            allColors.append(hue);
            satisfied = travelled >= (allColors.size() + extra) * step;
            ++extra;
        }
        lastTemp = temp;
        // Back at the start after a full circle, so rounding in the sums cannot leave the list
        // short.
        if (addend + 1 > 360) {
            while (allColors.size() < divisions)
                allColors.append(hue);
            break;
        }
    }

    // The input in the middle, the nearest steps either side of it.
    QList<Hct> answers = {_input};
    // With a count of 5 there are two on each side; with 4, one before and two after. Going
    // backwards wraps, so -1 means entry 11 of 12. Entry 0 is skipped, as the exact input stands
    // in its place.
    const int before = (count - 1) / 2;
    for (int i = 1; i <= before; ++i) {
        qsizetype index = -i;
        while (index < 0)
            index += allColors.size();
        answers.prepend(byHue(allColors[index % allColors.size()]));
    }
    const int after = count - before - 1;
    for (int i = 1; i <= after; ++i)
        answers.append(byHue(allColors[i % allColors.size()]));
    return answers;
}

}  // namespace ostrune
