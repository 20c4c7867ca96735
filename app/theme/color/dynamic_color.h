#pragma once

// A scheme role as a rule rather than a value: which palette, which tone, and what it must stand
// out against. Resolving it against a scheme moves the tone as far as the contrast asks.

#include <QRgb>
#include <functional>
#include <optional>

namespace ostrune {

struct DynamicScheme;
class TonalPalette;
class DynamicColor;

// The contrast ratio a role needs against its background, by contrast level.
struct ContrastCurve {
    double low = 1.0;     // level -1
    double normal = 1.0;  // level 0
    double medium = 1.0;  // level 0.5
    double high = 1.0;    // level 1

    double get(double contrastLevel) const;
};

enum class TonePolarity { darker, lighter, nearer, farther };

// Two roles kept at least `delta` tones apart, e.g. a container and its accent. `nearer`: roleA
// is the one nearer the background; `lighter`/`darker`: roleA is the lighter/darker one.
struct ToneDeltaPair {
    const DynamicColor* roleA = nullptr;
    const DynamicColor* roleB = nullptr;
    double delta = 0;
    TonePolarity polarity = TonePolarity::nearer;
    // Move both out of the 50-60 band together when either falls in it.
    bool stayTogether = false;
};

class DynamicColor {
public:
    using PaletteRule = std::function<const TonalPalette&(const DynamicScheme&)>;
    using ToneRule = std::function<double(const DynamicScheme&)>;
    using ColorRule = std::function<const DynamicColor*(const DynamicScheme&)>;

    PaletteRule palette{};
    // The tone the design asks for, before contrast.
    ToneRule tone{};
    // Whether other roles are drawn on it: such a role keeps out of tones 50-60, where neither
    // light nor dark text reads well.
    bool isBackground = false;
    ColorRule background{};
    // A role drawn on two backgrounds (the fixed roles) must contrast with both.
    ColorRule secondBackground{};
    std::optional<ContrastCurve> contrastCurve{};
    std::optional<ToneDeltaPair> toneDeltaPair{};

    // The tone after the contrast rules; the contrast machinery works at every level, 0 too.
    double getTone(const DynamicScheme& scheme) const;
    QRgb getArgb(const DynamicScheme& scheme) const;

    // A tone with at least `ratio` against `bgTone`, lighter or darker as the background
    // suggests; the best it can when neither reaches it.
    static double foregroundTone(double bgTone, double ratio);
    // Dark backgrounds (tone below 60 when rounded) take light text.
    static bool tonePrefersLightForeground(double tone);
    static bool toneAllowsLightForeground(double tone);
    // Moves a tone of 50-60, that prefers but does not allow light text, to 49.
    static double enableLightForeground(double tone);

private:
    double pairTone(const DynamicScheme& scheme) const;
};

}  // namespace ostrune
