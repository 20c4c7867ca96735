/*
 * Shows one lane as a tile that can be tapped, and animates its water level towards the lane's
 * state. State comes in through a per-scene provider into setInputs, is merged with hover, busy
 * and no-node flags into one look value, and goes to the body, which spreads it over surface,
 * glyph and status text. A tap runs the other way: release starts the toggle coroutine, which
 * calls the lane actions, and the new on state returns through the provider rather than being set
 * by the tile. The level lags behind the state on purpose: it is started after a frame and just
 * while the tile is visible, and each step redraws the body and then tells the section to move the
 * shadow.
 */
#include "pages/beginner_home/lane_tile.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "models/group.h"
#include "providers/active_lane_routes.h"
#include "providers/derived.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune {

namespace {

// Forwards the lane operations to the controller. It shares ownership, so the controller lives at
// least as long as anyone holds these actions.
class ControllerLaneActions final : public LaneActions {
public:
    explicit ControllerLaneActions(std::shared_ptr<BeginnerHomeController> controller)
        : _controller(std::move(controller)) {}
    QCoro::Task<bool> enableLane(LaneScene scene) override {
        return _controller->enableLane(scene);
    }
    QCoro::Task<> disableLane(LaneScene scene) override { return _controller->disableLane(scene); }
    QCoro::Task<> setLaneNode(LaneScene scene, SmartProxyCandidate candidate) override {
        return _controller->setLaneNode(scene, std::move(candidate));
    }

private:
    std::shared_ptr<BeginnerHomeController> _controller;
};

// Used for draining the water: it starts slowly and speeds up, the reverse of the filling. The
// curve is built on first use and shared by all tiles.
const CurvePtr& laneTileEaseInCubic() {
    static const CurvePtr curve = std::make_shared<const Cubic>(0.55, 0.055, 0.675, 0.19);
    return curve;
}

OstruneGlyphType laneTileGlyphOf(LaneScene scene) {
    switch (scene) {
        case LaneScene::ai:
            return OstruneGlyphType::laneAi;
        case LaneScene::streaming:
            return OstruneGlyphType::laneStreaming;
        case LaneScene::direct:
            break;
    }
    // The direct lane breaks out of the switch to land here, which also gives the function a
    // result for a value outside the enum.
    return OstruneGlyphType::laneDirect;
}

}  // namespace

// Watches the controller provider, so a replaced controller leads to new actions. Callers read
// this when they act instead of keeping the result.
const rx::Provider<std::shared_ptr<LaneActions>> laneActionsProvider{
    "laneActionsProvider", [](rx::Ref& ref) -> std::shared_ptr<LaneActions> {
        return std::make_shared<ControllerLaneActions>(ref.watch(beginnerHomeControllerProvider));
    }};

std::optional<ProxyLane> storedLaneOf(const BeginnerHomeProps& props,
                                      const std::optional<qint64>& profileId, LaneScene scene) {
    if (!profileId)
        return std::nullopt;
    // Profiles are keyed by the decimal text of the id: profile 12 is found under "12".
    const auto preset = props.profiles.constFind(QString::number(*profileId));
    if (preset == props.profiles.constEnd())
        return std::nullopt;
    for (const ProxyLane& lane : preset->lanes) {
        if (lane.scene == scene)
            return lane;
    }
    return std::nullopt;
}

// Fills the fields in stages and returns as soon as one is missing. A lane that is on while the
// proxy is stopped yields on = true and nothing else, so the tile still fills with water but names
// no exit.
const rx::ProviderFamily<LaneScene, LaneTileInputs> laneTileInputsProvider{
    "laneTileInputsProvider", [](rx::Ref& ref, const LaneScene& scene) {
        const std::optional<qint64> profileId = ref.watch(currentProfileIdProvider);
        const std::optional<ProxyLane> lane = ref.watch(
            beginnerHomeProvider.select([profileId, scene](const BeginnerHomeProps& props) {
                return storedLaneOf(props, profileId, scene);
            }));
        LaneTileInputs inputs;
        inputs.on = lane && lane->enable;
        const bool running = ref.watch(isStartProvider);
        if (!inputs.on || !running)
            return inputs;
        const std::optional<QString> exitName = ref.watch(activeLaneRoutesProvider.select(
            [scene](const QMap<LaneScene, QString>& routes) -> std::optional<QString> {
                const auto found = routes.constFind(scene);
                // No active route for the scene leaves the lane on without an exit, and the groups
                // are not consulted.
                if (found == routes.constEnd())
                    return std::nullopt;
                return *found;
            }));
        if (!exitName)
            return inputs;
        const QList<Group> groups = ref.watch(groupsProvider);
        // A route that names neither DIRECT nor a group the core reports is not in force.
        if (*exitName == QStringLiteral("DIRECT") || GroupsExt::getGroup(groups, *exitName))
            inputs.exit = resolveLaneExit(exitName, groups);
        // The lane can be dereferenced here because inputs.on is true only when it holds a value,
        // and the early return above has dealt with the rest.
        inputs.countryCode = beginner::laneExitCountryCode(
            inputs.exit, lane->target ? lane->target : std::optional<BeginnerProxyTarget>());
        // The latency belongs to the exit resolved from the running route, not to the node stored
        // for the lane, so it describes what the tile names.
        if (inputs.exit)
            inputs.latency = ref.watch(delayProvider(DelayKey{*inputs.exit, std::nullopt}));
        return inputs;
    }};

// Leaves out hover and fill: the status row does not depend on them, so it stays equal through a
// hover or a fill animation and setRow can skip the repaint.
beginner::LaneStatusInput LaneTileLook::statusInput() const {
    return beginner::LaneStatusInput{.scene = scene,
                                     .on = on,
                                     .busy = busy,
                                     .noNode = noNode,
                                     .exit = exit,
                                     .countryCode = countryCode,
                                     .latency = latency};
}

// ---- status text ----

LaneStatusText::LaneStatusText(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A theme can change the font's line height as well as the colours, hence the new geometry
    // besides the repaint.
    ostrune_look::followTheme(this, [this] {
        updateGeometry();
        update();
    });
}

// Drops the latency unless the row is coloured by it. For an accent row a change from 80 to 95 is
// stored as empty both times, so nothing is repainted unless the row itself changed.
void LaneStatusText::setRow(const beginner::LaneStatusRow& row, std::optional<qint64> latency) {
    // The delay colour is the only colour that follows the latency.
    const std::optional<qint64> shownLatency =
        row.color == beginner::LaneStatusColor::delay ? latency : std::nullopt;
    if (_row == row && _latency == shownLatency)
        return;
    // Compared before _row is overwritten. The height depends on the number of lines, so a new
    // text with the same count repaints without a new layout.
    const bool resize = _row.lines != row.lines;
    _row = row;
    _latency = shownLatency;
    if (resize)
        updateGeometry();
    update();
}

// The plain muted colour breaks out of the switch and shares the final return.
QColor LaneStatusText::color() const {
    const OstruneTheme theme = OstruneTheme::of(this);
    switch (_row.color) {
        case beginner::LaneStatusColor::accent:
            return theme.accent;
        case beginner::LaneStatusColor::error:
            return AppTheme::of(this).colorScheme.color(&ColorRoles::error);
        case beginner::LaneStatusColor::delay:
            return beginner::delayColor(this, _latency);
        case beginner::LaneStatusColor::inkMuted:
            break;
        case beginner::LaneStatusColor::inkMutedFaded:
            return ostrune_look::withOpacity(theme.inkMuted, 0.7);
    }
    return theme.inkMuted;
}

// Measuring and painting both go through this style, which keeps the reserved height and the drawn
// lines in agreement.
TextStyle LaneStatusText::style() const {
    TextStyle s = TextStyleExtension::toJetBrainsMono(AppTheme::of(this).textTheme.bodySmall);
    s.fontSize = 9.5;
    s.height = 1.25;
    switch (_row.color) {
        case beginner::LaneStatusColor::error:
            s.letterSpacing = 0.1;
            break;
        case beginner::LaneStatusColor::delay:
            s.letterSpacing = 0.2;
            break;
        default:
            s.letterSpacing = 0.3;
            break;
    }
    s.color = color();
    return s;
}

// Reserves at least one line, even for a row that counts none, and rounds up so that the last line
// is not cut: two lines of 11.875 need 23.75 and get 24. The width of 40 carries no weight under
// the Ignored policy.
QSize LaneStatusText::sizeHint() const {
    const double line = ostrune_look::lineHeightOf(style());
    return {40, static_cast<int>(std::ceil(line * std::max(1, _row.lines)))};
}

// No minimum width, so the status text cannot keep a tile from shrinking; the height is still
// required in full.
QSize LaneStatusText::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void LaneStatusText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const TextStyle s = style();
    const double line = ostrune_look::lineHeightOf(s);
    const QStringList lines = _row.text.split(QLatin1Char('\n'));
    // Draws no more lines than the size hint reserved: a text of three lines in a row that counts
    // two loses the third instead of painting past the widget.
    for (int i = 0; i < lines.size() && i < std::max(1, _row.lines); ++i)
        ostrune_look::paintLine(painter, QRectF(0, i * line, width(), line), lines[i], s,
                                Qt::AlignHCenter);
}

// ---- water ----

LaneFillSurface::LaneFillSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The comparison needs the old painter, so it comes before the assignment. The new one is stored
// even when it asks for no repaint, so a later paint uses the latest values.
void LaneFillSurface::setPainter(const LaneFillPainter& next) {
    const bool repaint = next.shouldRepaint(_painter);
    _painter = next;
    if (repaint)
        update();
}

void LaneFillSurface::paintEvent(QPaintEvent* event) {
    ++_paints;
    // This tests the bounding rectangle of the update, so several separate pieces that together
    // span the widget also count as a full paint.
    if (event->rect().contains(rect()))
        ++_fullPaints;
    QPainter painter(this);
    _painter.paint(painter, QSizeF(size()));
}

// ---- body ----

LaneTileBody::LaneTileBody(LaneScene scene, QWidget* parent)
    : QWidget(parent),
      _surface(new LaneFillSurface(this)),
      _glyph(new OstruneGlyph(laneTileGlyphOf(scene), 34)),
      _title(new OstruneLine(
          [](const QWidget* w) {
              TextStyle s = AppTheme::of(w).textTheme.bodyMedium;
              s.fontWeight = 600;
              s.letterSpacing = 0.2;
              s.color = OstruneTheme::of(w).ink;
              return s;
          },
          Qt::AlignHCenter)),
      _status(new LaneStatusText) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Set before the first present(), which may run on the default look and must already ask for
    // this scene's status.
    _look.scene = scene;
    _title->setText(beginner::laneShortTitle(scene));
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 13, 6, 10);
    column->setSpacing(0);
    column->addWidget(_glyph, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(_title);
    column->addSpacing(8);
    column->addWidget(_status);
    column->addStretch(1);
    // The surface is a child outside the layout: it is lowered beneath the glyph and the texts
    // here, and resizeEvent stretches it over the whole body.
    _surface->lower();
    ostrune_look::followTheme(this, [this] { present(); });
}

// The flag lets the first look through even if it equals the default one; after that equal looks
// cost nothing but the comparison.
void LaneTileBody::setLook(const LaneTileLook& look) {
    if (_hasLook && look == _look)
        return;
    _look = look;
    _hasLook = true;
    present();
}

void LaneTileBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _surface->setGeometry(rect());
}

// Derives every colour from the theme and the level, so the tile fades between off and on without
// separate states. A theme change calls it again with the same look.
void LaneTileBody::present() {
    const OstruneTheme theme = OstruneTheme::of(this);
    const double t = std::clamp(_look.fill, 0.0, 1.0);
    LaneFillPainter painter;
    painter.fill = t;
    painter.hover = _look.hover;
    // The background goes half of the way at most: at full level the mix is 0.5 selected fill, at
    // level 0.4 it is 0.2.
    painter.background = ostrune_look::mix(theme.panel, theme.selectedFill, std::min(0.5 * t, 1.0));
    const QColor borderBase =
        _look.hover
            ? ostrune_look::withOpacity(ostrune_look::mix(theme.line, theme.accent, 0.5), 0.3)
            : theme.line;
    // Hover changes just the starting colour of this mix, so its effect on the border fades as the
    // water rises.
    painter.borderColor =
        ostrune_look::mix(borderBase, ostrune_look::withOpacity(theme.accent, 0.8), t);
    painter.fillColor = theme.accent;
    painter.glowColor = theme.aqua;
    painter.sheenColor = theme.ink;
    _surface->setPainter(painter);

    _glyph->setColor(
        ostrune_look::mix(ostrune_look::withOpacity(theme.inkSoft, 0.7), theme.accent, t));
    // The active flag switches at once with the lane, while the glyph's colour follows the
    // animated level.
    _glyph->setActive(_look.on);
    _glyph->setPhase(_look.hover ? 0.6 : 0);
    _status->setRow(beginner::laneStatusRow(_look.statusInput()), _look.latency);
}

// ---- tile ----

LaneTile::LaneTile(LaneScene scene, QWidget* parent)
    : QWidget(parent),
      _sceneValue(scene),
      _fillCtrl(new AnimationController(this, std::chrono::milliseconds(kFillMs))),
      _pressCtrl(new AnimationController(this, std::chrono::milliseconds(kPressMs))),
      _host(new SnapshotTransformHost),
      _body(new LaneTileBody(scene)) {
    setObjectName(QStringLiteral("laneTile_") + laneSceneInfoOf(scene).sceneKey);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Taps reach the tile, whether the host shows the body or its picture.
    _host->setAttribute(Qt::WA_TransparentForMouseEvents);
    _host->setChild(_body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);

    // The body gets the new level before the signal goes out, so listeners that repaint around the
    // tile see both at the same step.
    connect(_fillCtrl, &AnimationController::valueChanged, this, [this](double) {
        present();
        emit fillChanged(fill());
    });
    connect(_pressCtrl, &AnimationController::valueChanged, this, [this](double value) {
        SnapshotTransform transform;
        // The press value runs from 0 to 1 and the scale from 1 to 0.98; halfway it is 0.99.
        transform.scale = 1 - (1 - kPressedScale) * value;
        _host->setSnapshotTransform(transform);
    });
    rx::watch(this, globalState().container(), laneTileInputsProvider(scene),
              [this](const LaneTileInputs& inputs) { setInputs(inputs); });
}

QString LaneTile::_restingDesc(LaneScene scene) {
    return laneSceneInfoOf(scene).subtitle;
}

// The run to the target is already eased, and this eases the value once more, so the shown level
// is ahead of the controller in between. The ends stay at 0 and 1, and the clamp keeps the curve's
// argument in that range.
double LaneTile::fill() const {
    return Curves::easeOutCubic()->transform(std::clamp(_fillCtrl->value(), 0.0, 1.0));
}

// Texts and flags change immediately; the water follows from the next frame on.
void LaneTile::setInputs(const LaneTileInputs& inputs) {
    _inputs = inputs;
    present();
    scheduleSync();
}

void LaneTile::present() {
    LaneTileLook look;
    look.scene = _sceneValue;
    look.on = _inputs.on;
    look.hover = _hover;
    look.busy = _busy;
    look.noNode = _noNode;
    look.exit = _inputs.exit;
    look.countryCode = _inputs.countryCode;
    look.latency = _inputs.latency;
    look.fill = fill();
    _body->setLook(look);
}

// Gathers several input changes in one frame into a single callback. A hidden tile schedules
// nothing; showEvent calls this again when it appears.
void LaneTile::scheduleSync() {
    if (_syncPending || !isVisible())
        return;
    _syncPending = true;
    QPointer<LaneTile> self(this);
    // The callback reads the on state when it runs, not when it was scheduled, so the last change
    // within the frame decides. The tile may be gone by then, hence the guarded pointer.
    FrameClock::of(this)->addPostFrameCallback([self] {
        if (!self)
            return;
        // Cleared before the visibility test; otherwise a tile hidden in the meantime could never
        // schedule again.
        self->_syncPending = false;
        if (self->isVisible())
            self->_syncFill(self->_inputs.on);
    });
}

void LaneTile::_syncFill(bool on) {
    const double target = on ? 1 : 0;
    // Compares the controller's raw value, not the eased level, and starts no run for a difference
    // too small to see, such as 0.9995 against 1.
    if (std::abs(_fillCtrl->value() - target) < 0.001)
        return;
    _fillCtrl->animateTo(target, std::nullopt, on ? Curves::easeOutCubic() : laneTileEaseInCubic());
}

void LaneTile::_setHover(bool value) {
    if (_hover == value)
        return;
    _hover = value;
    present();
}

// Releasing calls this even when the press was never shown, as while busy; the equality test then
// keeps the animation from starting.
void LaneTile::setPressed(bool pressed) {
    if (_pressed == pressed)
        return;
    _pressed = pressed;
    _pressCtrl->animateTo(pressed ? 1 : 0, std::nullopt, Curves::easeOut());
}

// The argument is the state the lane has now, so true means switching it off. Busy covers the
// storing but not the question before it, which is why it is tested again after the answer.
QCoro::Task<> LaneTile::_toggle(bool on) {
    if (_busy)
        co_return;
    QPointer<LaneTile> self(this);
    const LaneScene scene = _sceneValue;
    if (on && laneSceneInfoOf(scene).isDirect) {
        QCoro::Task<std::optional<bool>> asking = globalState().showMessage(
            styledText(QStringLiteral("关掉后国内网站、网银可能要绕代理，变慢或打不开。确定吗？")),
            MessageOptions{.title = QStringLiteral("确定关闭国内直连？"),
                           .confirmText = QStringLiteral("仍然关闭"),
                           .cancelText = QStringLiteral("保持开启")});
        const std::optional<bool> answer = co_await std::move(asking);
        // The pointer is tested first because the members below may be gone. Dismissing the
        // question gives an empty answer, which differs from true just as a refusal does.
        if (!self || answer != true)
            co_return;
        // Another switch may have started while the question was open.
        if (_busy)
            co_return;
    }
    const std::shared_ptr<LaneActions> actions =
        globalState().container().read(laneActionsProvider);
    // Set and shown before the operation starts, so further taps are refused until it has ended.
    _busy = true;
    present();
    std::exception_ptr error;
    bool found = true;
    try {
        if (on) {
            QCoro::Task<> disabling = actions->disableLane(scene);
            co_await std::move(disabling);
        } else {
            QCoro::Task<bool> enabling = actions->enableLane(scene);
            found = co_await std::move(enabling);
        }
    } catch (...) {
        // The error is held back so that busy can be cleared first; rethrowing at once would leave
        // the tile locked.
        error = std::current_exception();
    }
    if (self) {
        // Marks the tile when enabling a lane that needs a node found none. Any later switch that
        // ends without an error sets it anew, so a successful one clears it; after an error the
        // old mark stays.
        if (!error)
            _noNode = !on && !found && !laneSceneInfoOf(scene).isDirect;
        _busy = false;
        present();
    }
    // Rethrown even when the tile is gone, so the failure still reaches whoever runs the task.
    if (error)
        std::rethrow_exception(error);
}

// Catches up with inputs that arrived while the tile was hidden, when no run could be scheduled.
void LaneTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleSync();
}

void LaneTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    _setHover(true);
}

void LaneTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    _setHover(false);
}

void LaneTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Recorded even while busy, just without the pressed look: if the operation ends before the
    // button is released, the tap still counts.
    _tapDown = true;
    if (!_busy)
        setPressed(true);
    event->accept();
}

// Undoes the press in every case, then acts only if the pointer is still over the tile and no
// switch is running. Dragging off the tile before releasing is thus a way to cancel.
void LaneTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_tapDown) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _tapDown = false;
    setPressed(false);
    event->accept();
    if (!rect().contains(event->position().toPoint()) || _busy)
        return;
    // Passes the state at the moment of release, so a change that arrived during the press is
    // respected.
    detach(_toggle(_inputs.on), QStringLiteral("lane switch"));
}

}  // namespace ostrune
