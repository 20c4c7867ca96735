#pragma once

// The block under the beginner home's header: whether the proxy runs, in which mode, through
// which country and how fast, told as animated water.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "custom/ui/home/waterline_painter.h"
#include "custom/ui/look/ostrune_theme.h"

class QPainter;

namespace ostrune {

namespace rx {
class Container;
}

struct ColorScheme;
class AnimationController;
class OstrunePanel;

// What the hero reads from the state.
struct HeroInputs {
    bool running = false;
    std::optional<BeginnerHomeMode> mode;
    bool aiLaneOn = false;
    bool streamingLaneOn = false;
    // The detected answer's country code; none without an answer.
    std::optional<QString> countryCode;
    bool hasIpInfo = false;
    bool detectionLoading = false;
    // A detection card is placed, so the check runs.
    bool checkWanted = false;
    QString delayText;
    bool reduceMotion = false;

    bool operator==(const HeroInputs&) const = default;
};

struct HeroPill {
    QString label;
    QString value;
    bool highlighted = false;
    bool operator==(const HeroPill&) const = default;
};

enum class HeroAccent { error, accent, muted };

struct HeroView {
    QString title;
    QString subtitle;
    bool abnormal = false;
    HeroAccent accent = HeroAccent::muted;
    QList<HeroPill> pills;

    bool operator==(const HeroView&) const = default;

    static HeroView of(const HeroInputs& inputs);
    static QString countryText(const std::optional<QString>& code);
    static QString modeText(bool running, std::optional<BeginnerHomeMode> mode);
    QColor accentColor(const OstruneTheme& theme, const ColorScheme& scheme) const;
};

// Eased visibility of each lane's labels and of the glow.
struct HeroPresence {
    double ai = 0;
    double streaming = 0;
    double connected = 0;
    bool operator==(const HeroPresence&) const = default;

    // 6 % of the way to the target, or the target itself once within 0.004.
    static double step(double value, double target);
    // One tick towards the inputs' targets; true when something moved.
    bool tick(const HeroInputs& inputs);
    // The targets at once.
    static HeroPresence snapped(const HeroInputs& inputs);
};

// Whether the water moves at the quick period.
bool heroIsLively(const HeroInputs& inputs, const HeroPresence& presence);

class OstruneStatusDot;
class OstruneMetricPill;
class HeroWater;
class OstruneLine;

// The frame of the hero: panel fill, a top glow of the accent and, while running, a soft
// accent shadow.
class OstruneHeroShell final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 24;
    static constexpr int kShadowRoom = 10;

    explicit OstruneHeroShell(QWidget* parent = nullptr);
    void setRunning(bool running);
    bool running() const { return _running; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintShell(QPainter& painter, const OstruneTheme& theme) const;

    bool _running = false;
    QSize _pictureSize;
};

class OstruneConnectionHero final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaterHeight = 134;
    static constexpr int kCalmPeriodMs = 14000;
    static constexpr int kLivelyPeriodMs = 7000;

    explicit OstruneConnectionHero(rx::Container& container, QWidget* parent = nullptr);

    const HeroInputs& inputs() const { return _inputs; }
    const HeroView& view() const { return _view; }
    const HeroPresence& presence() const { return _presence; }
    bool lively() const { return _lively; }
    int periodMs() const;
    AnimationController* controller() const { return _controller; }
    // What the water is drawn from now.
    const WaterlinePainter& waterPainter() const;
    QWidget* water() const;
    OstruneStatusDot* statusDot() const { return _dot; }
    QList<OstruneMetricPill*> pills() const { return _pills; }

    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

    // One animation tick: eases the presences and passes the new picture on.
    void tickPresence();

protected:
    bool event(QEvent* event) override;

private:
    void setInputs(HeroInputs inputs);
    void syncTicker();
    void present(bool animate = true);
    void pushPainter();
    std::shared_ptr<const QList<HeroFloater>> floatersOf(LaneScene scene);

    rx::Container& _container;
    HeroInputs _inputs;
    HeroView _view;
    HeroPresence _presence;
    bool _lively = false;
    AnimationController* _controller;
    std::shared_ptr<const QList<HeroFloater>> _aiFloaters;
    std::shared_ptr<const QList<HeroFloater>> _streamingFloaters;

    OstruneHeroShell* _shell;
    QWidget* _titleRow;
    OstruneLine* _title;
    OstruneLine* _subtitle;
    bool _hasInputs = false;
    OstruneStatusDot* _dot;
    HeroWater* _water;
    OstrunePanel* _pillBox;
    QList<OstruneMetricPill*> _pills;
};

// The 10 px status dot: the accent with a glow while running, muted otherwise; colour changes
// run over 260 ms.
class OstruneStatusDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 260;
    explicit OstruneStatusDot(QWidget* parent = nullptr);
    void setState(const QColor& color, bool glow, bool animate = true);
    QColor targetColor() const { return _to; }
    QColor shownColor() const;
    bool glow() const { return _glow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* _controller;
    QColor _from;
    QColor _to;
    bool _glow = false;
};

// A label in small muted text and a bold value; highlighted: filled and bordered in the accent.
class OstruneMetricPill final : public QWidget {
    Q_OBJECT
public:
    OstruneMetricPill(HeroPill pill, QColor accent, QWidget* parent = nullptr);
    const HeroPill& pill() const { return _pill; }
    QColor accent() const { return _accent; }
    void set(HeroPill pill, QColor accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeroPill _pill;
    QColor _accent;
};

}  // namespace ostrune
