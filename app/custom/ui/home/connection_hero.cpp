/*
 * Shows the connection state on the home page as a framed panel with a title, a status dot,
 * animated water and a row of pills. Changes in the providers are gathered into one HeroInputs;
 * setInputs derives the texts and colours from it and passes them to the child widgets. A
 * repeating animation separately eases the presence values on each tick and hands the water a new
 * painter. Both paths end in syncTicker, which picks the loop's period, and pushPainter, so the
 * water sees the same state either way.
 */
#include "custom/ui/home/connection_hero.h"

#include <QCache>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/panel.h"
#include "models/vm.h"
#include "providers/derived.h"
#include "providers/manager_inputs.h"
#include "providers/network_detection.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/scaffold/flow_layout.h"

namespace ostrune {

using ostrune_look::withOpacity;

namespace {

// Closer to the target than this, step() lands on it exactly; heroIsLively uses the same limit to
// tell that the connection change has settled.
constexpr double kPresenceSnap = 0.004;
// Above this presence a lane's floaters belong to the picture and keep the water lively.
constexpr double kPresenceShown = 0.001;

}  // namespace

// The water picture: repaints only when its painter's inputs differ.
class HeroWater final : public QWidget {
public:
    explicit HeroWater(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(OstruneConnectionHero::kWaterHeight);
    }
    // A change of the floater list alone is stored without a repaint, because pushPainter compares
    // its next set with the list kept here. The lists are compared by pointer, which is why
    // pushPainter reuses an unchanged one.
    void setPainter(const WaterlinePainter& next) {
        if (!next.shouldRepaint(_painter) && next.floaters == _painter.floaters)
            return;
        // Has to be asked before the assignment, after which the two painters would no longer
        // differ.
        const bool repaint = next.shouldRepaint(_painter);
        _painter = next;
        if (repaint)
            update();
    }
    const WaterlinePainter& painter() const { return _painter; }
    int paints() const { return _paints; }

protected:
    void paintEvent(QPaintEvent*) override {
        ++_paints;
        QPainter p(this);
        _painter.paint(p, QSizeF(size()));
    }

private:
    WaterlinePainter _painter;
    int _paints = 0;
};

// A missing and an empty code read the same. A code such as "jp" becomes its emoji, a space and
// "JP".
QString HeroView::countryText(const std::optional<QString>& code) {
    if (!code || code->isEmpty())
        return QStringLiteral("未知国家");
    return beginner::countryCodeToEmoji(*code) + QLatin1Char(' ') + code->toUpper();
}

// A known mode wins over the running state, so it is named even while stopped. Running without one
// is shown as custom.
QString HeroView::modeText(bool running, std::optional<BeginnerHomeMode> mode) {
    if (mode)
        return *mode == BeginnerHomeMode::deep ? QStringLiteral("深度代理")
                                               : QStringLiteral("日常代理");
    return running ? QStringLiteral("自定义") : QStringLiteral("请选择模式");
}

HeroView HeroView::of(const HeroInputs& in) {
    HeroView v;
    // A missing answer says something only while a check runs at all.
    const bool noAnswer = !in.hasIpInfo && !in.detectionLoading && in.checkWanted;
    // Nothing is abnormal while stopped. While running, either the exact delay text "Timeout" or a
    // finished check without an answer is enough, so the literal must match what
    // beginnerActiveDelayTextProvider delivers.
    v.abnormal = in.running && (in.delayText == QStringLiteral("Timeout") || noAnswer);
    v.accent =
        v.abnormal ? HeroAccent::error : (in.running ? HeroAccent::accent : HeroAccent::muted);
    v.title = in.running ? QStringLiteral("你的网络正在流动")
                         : QStringLiteral("轻点一个模式，让网络开始流动");
    v.subtitle = in.running ? QStringLiteral("注入已开始,水位随流量起伏")
                            : QStringLiteral("选择适合你的水流");
    const QString status = v.abnormal
                               ? QStringLiteral("连接异常")
                               : (in.running ? QStringLiteral("已连接") : QStringLiteral("未连接"));
    // Highlighted while running even if the connection is abnormal; the accent passed to the pill
    // is then the error colour.
    v.pills.append({QStringLiteral("状态"), status, in.running});
    v.pills.append({QStringLiteral("模式"), modeText(in.running, in.mode), false});
    // Two pills while stopped, four while running. The hero creates four pill widgets, so a fifth
    // entry here would not be shown.
    if (in.running) {
        v.pills.append({QStringLiteral("国家"), countryText(in.countryCode), false});
        v.pills.append({QStringLiteral("延迟"), in.delayText, false});
    }
    return v;
}

QColor HeroView::accentColor(const OstruneTheme& theme, const ColorScheme& scheme) const {
    switch (accent) {
        case HeroAccent::error:
            return scheme.color(&ColorRoles::error);
        case HeroAccent::accent:
            return theme.accent;
        case HeroAccent::muted:
            break;
    }
    return theme.inkMuted;
}

// Covers 6 % of the remaining distance per call, so the pace follows the number of calls and not
// the time. From 0 to 1, about 0.0038 is left after 90 calls, and the 91st lands on 1. Without the
// snap the value would keep creeping and tick() would go on reporting changes.
double HeroPresence::step(double value, double target) {
    if (std::abs(target - value) < kPresenceSnap)
        return target;
    return value + (target - value) * 0.06;
}

// Returns whether any value moved. The exact comparison works because step() ends on the target
// itself.
bool HeroPresence::tick(const HeroInputs& in) {
    const HeroPresence before = *this;
    ai = step(ai, in.aiLaneOn ? 1 : 0);
    streaming = step(streaming, in.streamingLaneOn ? 1 : 0);
    connected = step(connected, in.running ? 1 : 0);
    return !(before == *this);
}

// The end state of the easing, taken at once when motion is reduced.
HeroPresence HeroPresence::snapped(const HeroInputs& in) {
    return {in.aiLaneOn ? 1.0 : 0.0, in.streamingLaneOn ? 1.0 : 0.0, in.running ? 1.0 : 0.0};
}

// Decides between the fast and the calm loop. After a stop the water stays lively until connected
// has eased back to 0, and longer if a lane is still present or the mode is deep. Reduced motion
// overrules all of this.
bool heroIsLively(const HeroInputs& in, const HeroPresence& p) {
    if (in.reduceMotion)
        return false;
    const double connectedTarget = in.running ? 1 : 0;
    return in.running || p.ai > kPresenceShown || p.streaming > kPresenceShown ||
           in.mode == BeginnerHomeMode::deep ||
           std::abs(p.connected - connectedTarget) > kPresenceSnap;
}

OstruneHeroShell::OstruneHeroShell(QWidget* parent) : QWidget(parent) {
    ostrune_look::followTheme(this, [this] { update(); });
}

void OstruneHeroShell::setRunning(bool running) {
    if (_running == running)
        return;
    _running = running;
    update();
}

namespace {

// Holds everything paintShell depends on. Another colour or state used there must be added here
// and to qHash, or a picture painted for a different look would be reused. The pixel ratio is kept
// in hundredths, 1.25 as 125, so that keys compare as integers.
struct HeroShellKey {
    QSize size;
    int dpr100;
    bool running;
    QRgb accent;
    QRgb line;
    QRgb panelAlt;
    bool operator==(const HeroShellKey&) const = default;
};

size_t qHash(const HeroShellKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.size.width(), k.size.height(), k.dpr100, k.running, k.accent, k.line,
                      k.panelAlt);
}

// The shell changes only with its size, the running state and the theme, while the page is
// built anew at every visit: its pictures are kept for the process, costed in KiB.
QCache<HeroShellKey, QImage>& heroShellPictures() {
    // The costs are in KiB, so the limit is 8 MiB.
    static QCache<HeroShellKey, QImage> cache(8 * 1024);
    return cache;
}

}  // namespace

void OstruneHeroShell::paintShell(QPainter& painter, const OstruneTheme& theme) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow has to fit inside the widget, so the frame is drawn inset by kShadowRoom. The
    // extra half pixel centres the 1 px line on a pixel row instead of spreading it over two.
    const QRectF box = QRectF(rect()).adjusted(kShadowRoom + 0.5, kShadowRoom + 0.5,
                                               -kShadowRoom - 0.5, -kShadowRoom - 0.5);
    if (_running)
        ostrune_look::paintSoftShadow(painter, box, kRadius, withOpacity(theme.accent, 0.16), 24,
                                      -6, QPointF(0, 6));
    const QPainterPath path = ostrune_look::roundedPath(box, kRadius);
    painter.setPen(QPen(theme.line, 1));
    painter.setBrush(theme.panelAlt);
    painter.drawPath(path);
    // The tint fades out at 55 % of the height, at 110 for a box 200 high; below that the gradient
    // continues with its transparent last stop.
    QLinearGradient glow(box.topLeft(), QPointF(box.left(), box.top() + 0.55 * box.height()));
    glow.setColorAt(0, withOpacity(theme.accent, _running ? 0.12 : 0.07));
    glow.setColorAt(1, withOpacity(theme.accent, 0));
    // The second pass over the same path adds just the tint; a pen would draw the outline again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawPath(path);
}

void OstruneHeroShell::paintEvent(QPaintEvent*) {
    // At this size or smaller the box in paintShell would have no width or height left.
    if (width() <= 2 * kShadowRoom + 1 || height() <= 2 * kShadowRoom + 1)
        return;
    const OstruneTheme theme = OstruneTheme::of(this);
    ostrune_look::leavePictureSize(heroShellPictures(), _pictureSize, size());
    const qreal dpr = devicePixelRatioF();
    const HeroShellKey key{size(),
                           static_cast<int>(std::lround(dpr * 100)),
                           _running,
                           theme.accent.rgba(),
                           theme.line.rgba(),
                           theme.panelAlt.rgba()};
    QPainter painter(this);
    // The picture and the direct drawing go through the same paintShell, so both look alike.
    const QImage* picture = ostrune_look::keptPicture(heroShellPictures(), key, size(), dpr,
                                                      [&](QPainter& p) { paintShell(p, theme); });
    if (picture)
        painter.drawImage(QPointF(0, 0), *picture);
    else
        paintShell(painter, theme);  // too large to keep
}

OstruneStatusDot::OstruneStatusDot(QWidget* parent)
    : QWidget(parent),
      _controller(new AnimationController(this, std::chrono::milliseconds(kChangeMs), {}, 1.0)) {
    // Room for the glow around the 10 px dot.
    setFixedSize(22, 22);
    connect(_controller, &AnimationController::valueChanged, this, [this](double) { update(); });
}

QColor OstruneStatusDot::shownColor() const {
    return ostrune_look::mix(_from, _to, _controller->value());
}

// The glow switches at once, while the colour blends from _from to _to as the controller runs from
// 0 to 1.
void OstruneStatusDot::setState(const QColor& color, bool glow, bool animate) {
    if (_to == color && _glow == glow)
        return;
    _glow = glow;
    // Before the first state _to is invalid and there is nothing to blend from. With both ends
    // equal the controller's value no longer matters, even if a blend was still running.
    if (!animate || !_to.isValid()) {
        _from = _to = color;
        update();
        return;
    }
    // Starts from the colour on screen, so a change in the middle of a blend doesn't jump. It must
    // be read before _to and the controller are changed, since shownColor() uses both.
    _from = shownColor();
    _to = color;
    _controller->setValue(0);
    _controller->animateTo(1);
    update();
}

void OstruneStatusDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = shownColor();
    // The floating-point rectangle gives the true centre (11, 11); the integer one would round it
    // to (10, 10) and shift the dot.
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    if (_glow) {
        // The radius of 11 fills the fixed 22 px square exactly, so a wider halo would be cut off.
        QRadialGradient halo(centre, 11);
        halo.setColorAt(0, withOpacity(c, 0.55));
        halo.setColorAt(1, withOpacity(c, 0));
        painter.setBrush(halo);
        painter.drawEllipse(centre, 11, 11);
    }
    painter.setBrush(c);
    painter.drawEllipse(centre, 5, 5);
}

OstruneMetricPill::OstruneMetricPill(HeroPill pill, QColor accent, QWidget* parent)
    : QWidget(parent), _pill(std::move(pill)), _accent(accent) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // A theme can bring other text styles, so the size is asked for again and not just the
    // colours.
    ostrune_look::followTheme(this, [this] {
        updateGeometry();
        update();
    });
}

void OstruneMetricPill::set(HeroPill pill, QColor accent) {
    if (_pill == pill && _accent == accent)
        return;
    // Compared before _pill is replaced. A change of colour or highlight leaves the width alone
    // and needs no new layout.
    const bool resize = _pill.value != pill.value || _pill.label != pill.label;
    _pill = std::move(pill);
    _accent = accent;
    if (resize)
        updateGeometry();
    update();
}

namespace {

TextStyle pillLabelStyle(const QWidget* w) {
    TextStyle s = AppTheme::of(w).textTheme.labelSmall;
    s.color = OstruneTheme::of(w).inkMuted;
    return s;
}

TextStyle pillValueStyle(const QWidget* w) {
    return TextStyleExtension::toBold(AppTheme::of(w).textTheme.labelLarge);
}

}  // namespace

// Label, a gap of 6, value, 14 of padding on each side and 4 to spare, rounded up so that the text
// isn't cut. Widths of 24.3 and 40.5 give 102.8, hence 103. paintEvent uses the same 14 and 6, so
// these numbers must change together.
QSize OstruneMetricPill::sizeHint() const {
    const double w = ostrune_look::textWidthOf(_pill.label, pillLabelStyle(this)) + 6 +
                     ostrune_look::textWidthOf(_pill.value, pillValueStyle(this)) + 28 + 4;
    const double h = ostrune_look::lineHeightOf(pillValueStyle(this)) + 12;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void OstruneMetricPill::paintEvent(QPaintEvent*) {
    const OstruneTheme theme = OstruneTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    TextStyle value = pillValueStyle(this);
    if (_pill.highlighted) {
        painter.setPen(QPen(withOpacity(_accent, 0.6), 1));
        painter.setBrush(withOpacity(_accent, 0.15));
        value.color = _accent;
    } else {
        painter.setPen(QPen(theme.line, 1));
        painter.setBrush(theme.panel);
        value.color = theme.ink;
    }
    painter.drawPath(ostrune_look::stadiumPath(box));
    const TextStyle label = pillLabelStyle(this);
    // When the pill is squeezed the label takes its room first, up to the whole width between the
    // paddings, and the value gets what is left, down to zero.
    const double labelW = std::min(ostrune_look::textWidthOf(_pill.label, label) + 1,
                                   std::max(0.0, box.width() - 28));
    ostrune_look::paintLine(painter, QRectF(box.left() + 14, box.top(), labelW, box.height()),
                            _pill.label, label);
    const double valueLeft = box.left() + 14 + labelW + 6;
    ostrune_look::paintLine(
        painter,
        QRectF(valueLeft, box.top(), std::max(0.0, box.right() - 14 - valueLeft), box.height()),
        _pill.value, value);
}

OstruneConnectionHero::OstruneConnectionHero(rx::Container& container, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _controller(new AnimationController(this, std::chrono::milliseconds(kCalmPeriodMs))),
      _shell(new OstruneHeroShell(this)) {
    // The height depends on the width because the pills may wrap, so the layout has to ask
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_shell);

    auto* column = new QVBoxLayout(_shell);
    // The shell draws its frame inset by kShadowRoom, so the content needs that much on top of its
    // own margin of 16.
    const int pad = OstruneHeroShell::kShadowRoom + 16;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);

    _titleRow = new QWidget;
    auto* row = new QHBoxLayout(_titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _title = new OstruneLine([](const QWidget* w) {
        return TextStyleExtension::toBold(AppTheme::of(w).textTheme.titleMedium);
    });
    // Ignored keeps a long title from widening the whole hero; the line takes the width it is
    // given.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(_title, 1);
    _dot = new OstruneStatusDot;
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    column->addWidget(_titleRow);
    column->addSpacing(2);
    _subtitle =
        new OstruneLine([](const QWidget* w) { return AppTheme::of(w).textTheme.bodySmall; });
    _subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_subtitle);
    column->addSpacing(12);
    _water = new HeroWater(nullptr);
    column->addWidget(_water);
    column->addSpacing(12);

    // The pills wrap onto a second row where the width runs out.
    auto* pills = new QWidget;
    auto* pillRow = new FlowLayout(8, 8, pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        auto* pill = new OstruneMetricPill({}, {});
        _pills.append(pill);
        pillRow->addWidget(pill);
    }
    _pillBox = new OstrunePanel(pills, false, false, QMargins(10, 10, 10, 10));
    column->addWidget(_pillBox);

    // The one loop drives both the movement of the water and the easing of the presence values.
    connect(_controller, &AnimationController::valueChanged, this,
            [this](double) { tickPresence(); });

    // Collects all inputs afresh, whichever provider changed; setInputs drops a result equal to
    // the last one. Reading does not subscribe, so a provider added here also needs its own
    // rx::listen below.
    const auto read = [this] {
        rx::Container& c = _container;
        HeroInputs next;
        next.running = c.read(isStartProvider);
        next.mode = c.read(beginnerActiveModeProvider);
        const std::optional<qint64> profileId = c.read(currentProfileIdProvider);
        if (profileId) {
            const BeginnerHomeProps props = c.read(beginnerHomeProvider);
            const auto preset = props.profiles.constFind(QString::number(*profileId));
            if (preset != props.profiles.constEnd()) {
                // The first lane of each scene counts; a missing one is off.
                bool aiSeen = false;
                bool streamingSeen = false;
                // An earlier lane hides later ones of its scene even when it is disabled: an ai
                // lane that is off followed by one that is on leaves aiLaneOn false.
                for (const ProxyLane& lane : preset->lanes) {
                    if (lane.scene == LaneScene::ai && !aiSeen) {
                        aiSeen = true;
                        next.aiLaneOn = lane.enable;
                    } else if (lane.scene == LaneScene::streaming && !streamingSeen) {
                        streamingSeen = true;
                        next.streamingLaneOn = lane.enable;
                    }
                }
            }
        }
        const NetworkDetectionState detection = c.read(networkDetectionProvider);
        next.hasIpInfo = detection.ipInfo.has_value();
        next.detectionLoading = detection.isLoading;
        // An empty code is left out here, so the pill says the country is unknown while hasIpInfo
        // still counts as an answer.
        if (detection.ipInfo && !detection.ipInfo->countryCode.isEmpty())
            next.countryCode = detection.ipInfo->countryCode;
        next.checkWanted = c.read(checkIpProvider).c;
        next.delayText = c.read(beginnerActiveDelayTextProvider);
        next.reduceMotion = c.read(reduceMotionProvider);
        setInputs(std::move(next));
    };
    const auto changed = [read](const auto&) { read(); };
    rx::listen(this, container, isStartProvider, changed);
    rx::listen(this, container, beginnerActiveModeProvider, changed);
    rx::listen(this, container, currentProfileIdProvider, changed);
    rx::listen(this, container, beginnerHomeProvider, changed);
    rx::listen(this, container, networkDetectionProvider, changed);
    rx::listen(this, container, checkIpProvider, changed);
    rx::listen(this, container, beginnerActiveDelayTextProvider, changed);
    rx::listen(this, container, reduceMotionProvider, changed);

    ostrune_look::followTheme(this, [this] {
        // A new theme is not a new state: the dot takes its colour at once.
        present(false);
        pushPainter();
    });
    // The first state is fetched by hand, and only now, because setInputs reaches into the shell,
    // title, dot, pills and water, which must all exist.
    read();
    _controller->repeat();
}

int OstruneConnectionHero::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

// The height is worked out for the widened width, so that both halves of the hint belong together.
QSize OstruneConnectionHero::sizeHint() const {
    const int w = std::max(QWidget::sizeHint().width(), 320);
    return {w, heightForWidth(w)};
}

int OstruneConnectionHero::periodMs() const {
    return static_cast<int>(_controller->duration().count());
}

const WaterlinePainter& OstruneConnectionHero::waterPainter() const {
    return _water->painter();
}

QWidget* OstruneConnectionHero::water() const {
    return _water;
}

// The flag lets the very first inputs through even if they equal a default HeroInputs; otherwise
// nothing would be presented. The view and, with reduced motion, the presence must be updated
// before the calls below, which read them.
void OstruneConnectionHero::setInputs(HeroInputs inputs) {
    if (_hasInputs && inputs == _inputs)
        return;
    _hasInputs = true;
    _inputs = std::move(inputs);
    _view = HeroView::of(_inputs);
    if (_inputs.reduceMotion)
        _presence = HeroPresence::snapped(_inputs);
    present();
    syncTicker();
    pushPainter();
}

// Runs on each value of the loop. With reduced motion the presence sits at its end state and
// pushPainter passes a fixed 0, so the painters stop differing from tick to tick.
void OstruneConnectionHero::tickPresence() {
    if (_inputs.reduceMotion)
        _presence = HeroPresence::snapped(_inputs);
    else
        _presence.tick(_inputs);
    syncTicker();
    pushPainter();
}

void OstruneConnectionHero::syncTicker() {
    _lively = heroIsLively(_inputs, _presence);
    const Duration period(_lively ? kLivelyPeriodMs : kCalmPeriodMs);
    // This is reached on each tick, so an unchanged period must return here, or the loop would be
    // started over and over and never get anywhere.
    if (_controller->duration() == period)
        return;
    _controller->setDuration(period);
    // A running loop is started again to take up the new period; a stopped one stays stopped.
    if (_controller->isAnimating())
        _controller->repeat();
}

// Each list is built at first use and then kept. The slot is a reference, so the assignment fills
// the member itself. Any scene other than ai uses the streaming slot, so this is meant for these
// two scenes.
std::shared_ptr<const QList<HeroFloater>> OstruneConnectionHero::floatersOf(LaneScene scene) {
    auto& slot = scene == LaneScene::ai ? _aiFloaters : _streamingFloaters;
    if (!slot)
        slot = std::make_shared<const QList<HeroFloater>>(buildHeroFloaters(scene));
    return slot;
}

void OstruneConnectionHero::pushPainter() {
    const OstruneTheme theme = OstruneTheme::of(this);
    WaterlinePainter next;
    next.value = _inputs.reduceMotion ? 0.0 : _controller->value();
    next.running = _inputs.running;
    next.accent = theme.accent;
    next.aqua = theme.aqua;
    next.mode = _inputs.mode;
    next.aiPresence = _presence.ai;
    next.streamingPresence = _presence.streaming;
    next.connected = _presence.connected;
    const bool ai = _presence.ai > kPresenceShown;
    const bool streaming = _presence.streaming > kPresenceShown;
    // Refers to the list inside the water's current painter, so it has to be finished with before
    // setPainter replaces that painter.
    const std::shared_ptr<const QList<HeroFloater>>& shown = _water->painter().floaters;
    const qsizetype want = (ai ? floatersOf(LaneScene::ai)->size() : 0) +
                           (streaming ? floatersOf(LaneScene::streaming)->size() : 0);
    // Tells the set by its size and by the scene of its first element, which works because ai
    // floaters are put first. If both scenes had equally many floaters, going from one alone to
    // the other would keep the size but change the first scene. An unchanged set keeps its
    // pointer, which spares a new list per tick and lets HeroWater see that nothing changed.
    const bool sameSet = shown && shown->size() == want &&
                         (want == 0 || (ai == (shown->first().scene == LaneScene::ai)));
    if (sameSet) {
        next.floaters = shown;
    } else if (want > 0) {
        QList<HeroFloater> list;
        if (ai)
            list += *floatersOf(LaneScene::ai);
        if (streaming)
            list += *floatersOf(LaneScene::streaming);
        // With nothing to show this is skipped and floaters keeps its initial value, which drops
        // the former list.
        next.floaters = std::make_shared<const QList<HeroFloater>>(std::move(list));
    }
    _water->setPainter(next);
}

// Copies the view into the child widgets, whose setters for the shell, dot and pills return early
// when nothing differs. The accent is worked out anew here because the view holds just its kind
// and the theme may have changed.
void OstruneConnectionHero::present(bool animate) {
    const OstruneTheme theme = OstruneTheme::of(this);
    const QColor accent = _view.accentColor(theme, AppTheme::of(this).colorScheme);
    _shell->setRunning(_inputs.running);
    _title->setText(_view.title);
    _title->setColor(theme.ink);
    _subtitle->setText(_view.subtitle);
    _subtitle->setColor(theme.inkSoft);
    // The glow follows the running state alone, so an abnormal connection glows in the error
    // colour.
    _dot->setState(accent, _inputs.running, animate);
    // Goes over the widgets and not over the view's entries, so the two that have no entry while
    // stopped get hidden.
    for (qsizetype i = 0; i < _pills.size(); ++i) {
        OstruneMetricPill* pill = _pills[i];
        if (i < _view.pills.size()) {
            pill->set(_view.pills[i], accent);
            pill->show();
        } else {
            pill->hide();
        }
    }
}

bool OstruneConnectionHero::event(QEvent* event) {
    // The loop runs on the clock of the window it was started in: follow a move to another.
    if (event->type() == QEvent::ParentChange && _controller->isAnimating())
        _controller->repeat();
    return QWidget::event(event);
}

}  // namespace ostrune
