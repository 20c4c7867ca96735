#pragma once

// The connection hero's water: a waterline that rises in waves, glows while connected,
// breathes in deep mode and carries the names of the enabled lanes' services.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "models/lane_scene_info.h"

class QPainter;

namespace ostrune {

// One floating label.
struct HeroFloater {
    LaneScene scene = LaneScene::ai;
    QString label;
    double fontSize = 15;
    double position = 0;
    double phase = 0;
    double speed = 0;
    double sway = 0;
    double peakOpacity = 0;
    double wobble = 0;
    // The label drawn once in white, weight 600, letter spacing 0.5.
    QImage picture;

    bool operator==(const HeroFloater& o) const {
        return scene == o.scene && label == o.label && fontSize == o.fontSize &&
               position == o.position && phase == o.phase && speed == o.speed && sway == o.sway &&
               peakOpacity == o.peakOpacity && wobble == o.wobble;
    }
};

// The labels of a scene: AI "GPT", "Claude", "Gemini", "Grok"; streaming "Netflix", "YouTube",
// "Disney+"; none for the direct lane.
QList<HeroFloater> buildHeroFloaters(LaneScene scene);

// The numbers of the water in one state.
struct WaterlineState {
    double amplitude = 1.4;
    double waterOpacity = 0.16;
    double glowBand = 0.1;
    double glowStrokeWidth = 2.6;
    double glowStrokeOpacity = 0.22;
    double breath = 1.0;
    bool operator==(const WaterlineState&) const = default;

    static WaterlineState of(bool running, std::optional<BeginnerHomeMode> mode, double value);
};

class WaterlinePainter {
public:
    static constexpr double kCornerRadius = 18;
    static constexpr double kRest = 0.3;
    static constexpr double kSampleStep = 6;

    double value = 0;
    bool running = false;
    QColor accent;
    QColor aqua;
    std::optional<BeginnerHomeMode> mode;
    std::shared_ptr<const QList<HeroFloater>> floaters;
    double aiPresence = 0;
    double streamingPresence = 0;
    double connected = 0;

    // Floaters compare by their number.
    bool shouldRepaint(const WaterlinePainter& old) const;

    WaterlineState state() const { return WaterlineState::of(running, mode, value); }
    // The surface's height at x for width w and height h.
    double surfaceY(double x, double w, double h) const;
    // Where the travelling dot is.
    QPointF dotCentre(double w, double h) const;
    double presenceOf(LaneScene scene) const;
    void paint(QPainter& painter, QSizeF size) const;
};

}  // namespace ostrune
