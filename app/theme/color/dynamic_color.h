#pragma once

// A scheme role as a rule rather than a value: which palette, which tone, and what it must stand
// out against. Resolving it against a scheme moves the tone as far as the contrast asks.

#include <QRgb>
#include <array>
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

    // The tone rule's own answer; remembered while a ToneMemo of the scheme is alive.
    double initialTone(const DynamicScheme& scheme) const;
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
    double resolveTone(const DynamicScheme& scheme) const;
};

// While alive, the tones of one scheme asked on this thread are remembered: resolving every role
// asks for the same backgrounds and containers again and again, some of them searched for. The
// scheme must not change meanwhile.
class ToneMemo {
public:
    explicit ToneMemo(const DynamicScheme& scheme);
    ~ToneMemo();
    ToneMemo(const ToneMemo&) = delete;
    ToneMemo& operator=(const ToneMemo&) = delete;

    // The remembered tone of a rule of the active memo's scheme, or none.
    static std::optional<double> find(const DynamicScheme& scheme, const void* rule);
    static void keep(const DynamicScheme& scheme, const void* rule, double tone);

private:
    struct Entry {
        const void* rule = nullptr;
        double tone = 0;
    };
    const DynamicScheme* _scheme;
    ToneMemo* _outer;
    // Two per role at most (its rule and its resolved tone).
    std::array<Entry, 128> _entries{};
    int _used = 0;
};

}  // namespace ostrune
