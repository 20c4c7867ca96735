#pragma once

// One scene lane of the beginner home as a tile: tapped to switch the lane on or off, filled
// with water while on, its status line telling where the lane's traffic leaves.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "custom/beginner/home_rules.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_home_props.h"
#include "models/lane_scene_info.h"
#include "models/proxy_lane.h"
#include "pages/beginner_home/lane_fill_painter.h"
#include "rx/provider.h"
#include "theme/text_theme.h"

namespace ostrune {

class AnimationController;
class OstruneGlyph;
class OstruneLine;
class SnapshotTransformHost;

// What the lane widgets ask of the beginner home; the controller's operations by default.
class LaneActions {
public:
    virtual ~LaneActions() = default;
    // False when a lane that needs a node found none; nothing is stored then.
    virtual QCoro::Task<bool> enableLane(LaneScene scene) = 0;
    virtual QCoro::Task<> disableLane(LaneScene scene) = 0;
    virtual QCoro::Task<> setLaneNode(LaneScene scene, SmartProxyCandidate candidate) = 0;
};

extern const rx::Provider<std::shared_ptr<LaneActions>> laneActionsProvider;

// The first lane of the scene stored for the profile; none without a profile or such a lane.
std::optional<ProxyLane> storedLaneOf(const BeginnerHomeProps& props,
                                      const std::optional<qint64>& profileId, LaneScene scene);

// What a tile reads from the state.
struct LaneTileInputs {
    bool on = false;
    // The node (or "DIRECT") the lane leaves through; none unless on and running.
    std::optional<QString> exit;
    std::optional<QString> countryCode;
    std::optional<qint64> latency;

    bool operator==(const LaneTileInputs&) const = default;
};

extern const rx::ProviderFamily<LaneScene, LaneTileInputs> laneTileInputsProvider;

// Everything the body of a tile shows.
struct LaneTileLook {
    LaneScene scene = LaneScene::ai;
    bool on = false;
    bool hover = false;
    bool busy = false;
    bool noNode = false;
    std::optional<QString> exit;
    std::optional<QString> countryCode;
    std::optional<qint64> latency;
    double fill = 0;

    bool operator==(const LaneTileLook&) const = default;
    beginner::LaneStatusInput statusInput() const;
};

// The status line of a tile: the first row of the status table in its colour, centred.
class LaneStatusText final : public QWidget {
    Q_OBJECT
public:
    explicit LaneStatusText(QWidget* parent = nullptr);

    void setRow(const beginner::LaneStatusRow& row, std::optional<qint64> latency);
    const beginner::LaneStatusRow& row() const { return _row; }
    QColor color() const;
    TextStyle style() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    beginner::LaneStatusRow _row;
    std::optional<qint64> _latency;
};

// The water of a tile; repaints only when its painter asks for it.
class LaneFillSurface final : public QWidget {
    Q_OBJECT
public:
    explicit LaneFillSurface(QWidget* parent = nullptr);

    void setPainter(const LaneFillPainter& painter);
    const LaneFillPainter& painter() const { return _painter; }
    // Paints of any part, and of the whole water (a part is drawn again under a changed text).
    int paints() const { return _paints; }
    int fullPaints() const { return _fullPaints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LaneFillPainter _painter;
    int _paints = 0;
    int _fullPaints = 0;
};

// Glyph, short title and status over the water.
class LaneTileBody final : public QWidget {
    Q_OBJECT
public:
    explicit LaneTileBody(LaneScene scene, QWidget* parent = nullptr);

    void setLook(const LaneTileLook& look);
    const LaneTileLook& look() const { return _look; }

    LaneFillSurface* surface() const { return _surface; }
    OstruneGlyph* glyph() const { return _glyph; }
    OstruneLine* title() const { return _title; }
    LaneStatusText* status() const { return _status; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present();

    LaneTileLook _look;
    bool _hasLook = false;
    LaneFillSurface* _surface;
    OstruneGlyph* _glyph;
    OstruneLine* _title;
    LaneStatusText* _status;
};

class LaneTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFillMs = 600;
    static constexpr int kPressMs = 120;
    static constexpr double kPressedScale = 0.98;

    explicit LaneTile(LaneScene scene, QWidget* parent = nullptr);

    LaneScene _scene() const { return _sceneValue; }
    static QString _restingDesc(LaneScene scene);

    // Switches the lane: off (asking first for the direct lane) when on, else on.
    QCoro::Task<> _toggle(bool on);
    // Runs the water towards the on state.
    void _syncFill(bool on);
    void _setHover(bool value);

    const LaneTileInputs& inputs() const { return _inputs; }
    bool busy() const { return _busy; }
    bool hover() const { return _hover; }
    bool pressed() const { return _pressed; }
    bool noNode() const { return _noNode; }
    // The level shown: the controller's value through a second ease-out cubic.
    double fill() const;
    AnimationController* fillController() const { return _fillCtrl; }
    SnapshotTransformHost* host() const { return _host; }
    LaneTileBody* body() const { return _body; }

signals:
    // The shown level moved: the shadow under the tile follows.
    void fillChanged(double fill);

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setInputs(const LaneTileInputs& inputs);
    void setPressed(bool pressed);
    void scheduleSync();
    void present();

    LaneScene _sceneValue;
    LaneTileInputs _inputs;
    bool _busy = false;
    bool _hover = false;
    bool _pressed = false;
    bool _noNode = false;
    bool _tapDown = false;
    bool _syncPending = false;
    AnimationController* _fillCtrl;
    AnimationController* _pressCtrl;
    SnapshotTransformHost* _host;
    LaneTileBody* _body;
};

}  // namespace ostrune
