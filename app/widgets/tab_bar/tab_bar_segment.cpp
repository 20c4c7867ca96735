/*
 * Draws one label and animates its opacity, scale and text style towards targets worked out from
 * the current look. A new look restarts just the animations whose target it changes, each from the
 * value then on display, so an interrupted one does not jump back to its old start. The
 * controllers ask for a repaint as they advance, and painting reads the tweens afresh. The
 * measured size depends on neither the look nor the animations.
 */
#include "widgets/tab_bar/tab_bar_segment.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "theme/motion/spring_simulation.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kFadeDuration{470};
constexpr Duration kScaleDuration{470};
constexpr Duration kStyleDuration{200};

}  // namespace

// The target functions called in this list read _look, so _look must stay declared before the
// tweens and styles. Equal ends in the fade and style pairs make the first paint show the final
// state.
TabBarSegment::TabBarSegment(QString text, int entryIndex, Look look, QWidget* parent)
    : QWidget(parent),
      _text(std::move(text)),
      _entryIndex(entryIndex),
      _look(look),
      _fadeController(new AnimationController(this, kFadeDuration, {}, 1.0)),
      _fadeTween(targetOpacity(), targetOpacity(), Curves::ease()),
      _highlightPressScaleController(
          new AnimationController(this, kScaleDuration, {}, shouldScale() ? 1.0 : 0.0)),
      _highlightPressScaleTween(1.0, kDraggedScale),
      _styleController(new AnimationController(this, kStyleDuration, {}, 1.0)),
      _styleFrom(targetStyle()),
      _styleTo(targetStyle()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    for (auto* controller : {_fadeController, _highlightPressScaleController, _styleController}) {
        // The empty qOverload picks the update() without arguments from its overloads, which
        // repaints the whole segment.
        connect(controller, &AnimationController::valueChanged, this,
                qOverload<>(&QWidget::update));
    }
}

TabBarSegment::~TabBarSegment() = default;

double TabBarSegment::targetOpacity() const {
    // Dimming needs a segment that is not highlighted and shouldScale() one that is, so the two
    // targets never apply together.
    return _look.pressed && !_look.highlighted && _look.enabled ? kPressedOpacity : 1.0;
}

bool TabBarSegment::shouldScale() const {
    return _look.pressed && _look.highlighted && _look.enabled && _look.thumbDragging;
}

TabBarSegment::LabelStyle TabBarSegment::targetStyle() const {
    return {_look.highlighted ? kHighlightedWeight : kNormalWeight, !_look.enabled};
}

void TabBarSegment::setLook(const Look& look) {
    if (look == _look)
        return;
    // The old targets must be read before _look is replaced, as they are computed from it. The
    // values on display must be read before the tweens and controllers restart: a fade released at
    // 0.6 then runs from 0.6 to 1.0.
    const double oldOpacity = targetOpacity();
    const bool oldScale = shouldScale();
    const LabelStyle oldStyle = targetStyle();
    const double opacityNow = contentOpacity();
    const double scaleNow = contentScale();
    // A flag has no value in between, so it is taken from the nearer end of the running style
    // animation.
    const LabelStyle styleNow{
        fontWeight(), _styleController->value() < 0.5 ? _styleFrom.disabled : _styleTo.disabled};
    _look = look;
    if (targetOpacity() != oldOpacity) {
        _fadeTween = Tween<double>(opacityNow, targetOpacity(), Curves::ease());
        _fadeController->forward(0.0);
    }
    if (shouldScale() != oldScale) {
        // No curve is given here because the spring shapes the motion.
        _highlightPressScaleTween = Tween<double>(scaleNow, shouldScale() ? kDraggedScale : 1.0);
        _highlightPressScaleController->animateWith(
            std::make_shared<SpringSimulation>(thumbSpringSimulation()));
    }
    const LabelStyle style = targetStyle();
    // Targets are compared, not displayed values, so a mere press does not restart a weight change
    // still under way.
    if (style.weight != oldStyle.weight || style.disabled != oldStyle.disabled) {
        _styleFrom = styleNow;
        _styleTo = style;
        _styleController->forward(0.0);
    }
    update();
}

void TabBarSegment::setLocation(SegmentLocation location) {
    if (location == _location)
        return;
    _location = location;
    update();
}

QFont TabBarSegment::labelFont(int weight) const {
    TextStyle style = BuildContextExtension::textTheme(this).bodyMedium;
    style.fontSize = kFontPixelSize;
    style.fontWeight = weight;
    return style.toFont();
}

SegmentIntrinsics TabBarSegment::intrinsics() const {
    const QFontMetricsF metrics(labelFont(kHighlightedWeight));
    // The minimum width is that of the widest single word, though painting keeps the label on one
    // line and elides it.
    double widestWord = 0;
    for (const auto& word : _text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
    const double height = metrics.height();
    // Rounding up keeps a fraction of a pixel from eliding the label: an advance of 41.3 asks for
    // 42, childWidth() adds the padding and paintEvent() takes the same padding off again.
    return {.minWidth = std::ceil(widestWord),
            .maxWidth = std::ceil(metrics.horizontalAdvance(_text)),
            .minHeight = height,
            .maxHeight = height,
            .baseline = _text.isEmpty() ? std::nullopt : std::optional<double>(metrics.ascent())};
}

double TabBarSegment::contentOpacity() const {
    return _fadeTween.transform(_fadeController->value());
}

double TabBarSegment::contentScale() const {
    return _highlightPressScaleTween.transform(_highlightPressScaleController->value());
}

int TabBarSegment::fontWeight() const {
    // Weights step by hundreds, as the font has them.
    const double t = Curves::ease()->transform(_styleController->value());
    // From 500 to 600, an eased t of 0.4 gives 540 and is drawn at 500, while 0.6 gives 560 and is
    // drawn at 600.
    const double weight = lerpValue(_styleFrom.weight, _styleTo.weight, t);
    return static_cast<int>(std::lround(weight / 100.0)) * 100;
}

QColor TabBarSegment::styleColor(const LabelStyle& style) const {
    if (style.disabled)
        return QColor::fromRgba(kDisabledColor);
    // The palette steps in when the theme's text style carries no colour.
    return BuildContextExtension::textTheme(this).bodyMedium.color.value_or(
        palette().color(QPalette::WindowText));
}

QColor TabBarSegment::textColor() const {
    const double t = Curves::ease()->transform(_styleController->value());
    return lerpValue(styleColor(_styleFrom), styleColor(_styleTo), t);
}

void TabBarSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setOpacity(contentOpacity());
    const QRectF box = rect();
    // The anchor follows the rule of scaledThumb(), so label and thumb shrink alike. In a leftmost
    // segment 100 wide at 0.95, the label's middle moves from 50 to 47.5, the middle of a thumb 95
    // wide.
    QPointF anchor = box.center();
    if (_location == SegmentLocation::leftmost)
        anchor.setX(box.left());
    else if (_location == SegmentLocation::rightmost)
        anchor.setX(box.right());
    const double scale = contentScale();
    // These three calls act on a point in reverse order: the anchor goes to the origin, the scale
    // applies, and the anchor returns to its place.
    p.translate(anchor);
    p.scale(scale, scale);
    p.translate(-anchor);
    const QFont f = labelFont(fontWeight());
    p.setFont(f);
    p.setPen(textColor());
    // The width is the unscaled one, since the painter scales the text as well; shrinking
    // therefore does not change where the label is cut.
    const QString shown = QFontMetricsF(f).elidedText(
        _text, Qt::ElideRight, box.width() - SegmentedLayout::kSegmentPadding, Qt::TextSingleLine);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

}  // namespace ostrune
