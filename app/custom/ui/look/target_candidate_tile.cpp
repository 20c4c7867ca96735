/*
 * Draws one selectable row with a country glyph, a title and subtitle, a grade badge and a
 * trailing action, and turns mouse positions into taps. The painter class holds the data, theme
 * and styles; its layout method supplies the rectangles for both paint and hitTest, so what is
 * drawn and what reacts cannot drift apart. The widget keeps just the data, the callback and the
 * current hover and press, and builds a new painter for each paint or hit test. A selected tile is
 * inert: it shows a pill in place of the action and reports no hits.
 */
#include "custom/ui/look/target_candidate_tile.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "custom/ui/look/glyph.h"
#include "custom/ui/look/grade_badge.h"
#include "custom/ui/look/look_paint.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/material/material_colors.h"

namespace ostrune {

using ostrune_look::withOpacity;

namespace {

// Horizontal and vertical padding inside the frame, then the gaps between its pieces.
constexpr double kTilePadH = 12;
constexpr double kTilePadV = 10;
constexpr double kTileGap = 12;
constexpr double kBadgeGap = 8;
constexpr double kTrailingHeight = 30;

QString tileSelectedText() {
    return QString::fromUtf8(TargetCandidateTile::kSelectedText);
}

}  // namespace

// The badge is made from _data, since the data parameter has been moved from by then. That relies
// on _data being declared before _badge, as members are initialised in declaration order. Both
// widths are measured once here and reused by layout.
TargetCandidateTilePainter::TargetCandidateTilePainter(TargetCandidateTileData data,
                                                       OstruneTheme theme,
                                                       const ColorScheme& scheme, TileStyles styles)
    : _data(std::move(data)),
      _theme(std::move(theme)),
      _badge(GradeBadgeLook::of(scheme, _data.grade, _data.delay)),
      _styles(std::move(styles)) {
    _badgeWidth = _badge.width(_styles.grade, _styles.delay);
    // The 24 leaves 12 on either side of the text, inside the pill's round ends.
    _trailingWidth = ostrune_look::textWidthOf(trailingText(), _styles.action) + 24;
}

// Two subtitle lines are counted whatever the text, so tiles with the same styles are equally
// tall. With a title line of 20 and subtitle lines of 16 the text needs 20 + 2 + 32 = 54; if that
// is the tallest piece, the padding makes it 74 and the shadow room comes on top.
double TargetCandidateTilePainter::heightFor(const TileStyles& styles) {
    const double text = ostrune_look::lineHeightOf(styles.title) + 2 +
                        2 * ostrune_look::lineHeightOf(styles.subtitle);
    return std::ceil(std::max({kGlyph, text, kTrailingHeight}) + 2 * kTilePadV + 2 * kShadowRoom);
}

// Works inwards from both ends and gives the text what is left. In a frame from 0 to 340 with a
// trailing width of 80 and a badge of 50, the trailing part spans 248 to 328, the badge 190 to
// 240, and the text ends at 178.
TileLayout TargetCandidateTilePainter::layout(const QRectF& bounds) const {
    TileLayout l;
    l.frame = bounds.adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    const double cy = l.frame.center().y();
    l.glyph = QRectF(l.frame.left() + kTilePadH, cy - kGlyph / 2, kGlyph, kGlyph);
    const double trailingRight = l.frame.right() - kTilePadH;
    l.trailing = QRectF(trailingRight - _trailingWidth, cy - kTrailingHeight / 2, _trailingWidth,
                        kTrailingHeight);
    l.badge = QRectF(l.trailing.left() - kBadgeGap - _badgeWidth, l.frame.top() + kTilePadV,
                     _badgeWidth, l.frame.height() - 2 * kTilePadV);
    const double textLeft = l.glyph.right() + kTileGap;
    // The badge and the trailing part keep their widths in a narrow tile; the text gives way, down
    // to a width of 0.
    l.text = QRectF(textLeft, l.frame.top() + kTilePadV,
                    std::max(0.0, l.badge.left() - kTileGap - textLeft),
                    l.frame.height() - 2 * kTilePadV);
    return l;
}

QString TargetCandidateTilePainter::trailingText() const {
    return _data.selected ? tileSelectedText() : _data.actionLabel;
}

// The trailing part lies within the frame, so it is tested first, or its points would count as the
// row. The shadow room around the frame is no hit.
TileHit TargetCandidateTilePainter::hitTest(const QRectF& bounds, const QPointF& point) const {
    if (_data.selected || !_data.tappable)
        return TileHit::none;
    const TileLayout l = layout(bounds);
    if (l.trailing.contains(point))
        return TileHit::action;
    return l.frame.contains(point) ? TileHit::row : TileHit::none;
}

// In the dark theme the accent is merged into the translucent panel colour beforehand, so a single
// brush draws both layers.
QColor TargetCandidateTilePainter::frameFill() const {
    if (!_data.selected)
        return QColor(0, 0, 0, 0);
    if (_theme.isDark)
        return ostrune_look::blendOver(_theme.panel, withOpacity(_theme.accent, 0.18));
    return _theme.selectedFill;
}

QColor TargetCandidateTilePainter::frameBorder() const {
    return _data.selected ? withOpacity(_theme.accent, 0.92) : QColor(0, 0, 0, 0);
}

void TargetCandidateTilePainter::paint(QPainter& painter, const QRectF& bounds,
                                       TileInteraction interaction) const {
    // Bounds with nothing left inside the shadow room would give a frame of zero or negative size.
    if (bounds.width() <= 2 * kShadowRoom || bounds.height() <= 2 * kShadowRoom)
        return;
    const TileLayout l = layout(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath frame = ostrune_look::roundedPath(l.frame, kRadius);
    if (_data.selected) {
        ostrune_look::paintSoftShadow(painter, l.frame, kRadius, withOpacity(_theme.accent, 0.14),
                                      18, 0, QPointF(0, 6));
        painter.setPen(QPen(frameBorder(), 1.4));
        painter.setBrush(frameFill());
        painter.drawPath(frame);
    } else if (_data.tappable) {
        // The row is tinted only when it is the part under the pointer; over the action the tint
        // goes to the action's own outline below.
        const double share =
            stateLayerOpacity(ControlState{.hovered = interaction.hovered == TileHit::row,
                                           .pressed = interaction.pressed == TileHit::row});
        if (share > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(_theme.ink, share));
            painter.drawPath(frame);
        }
    }

    OstruneGlyphPainter glyph;
    glyph.type = OstruneGlyphType::country;
    glyph.color = _data.selected ? _theme.accent : _theme.inkSoft;
    glyph.aqua = _theme.aqua;
    glyph.brass = _theme.brass;
    glyph.active = _data.selected;
    painter.save();
    // The glyph is painted with just a size, so moving the origin is what places it; the inner
    // save and restore keep that move from the text.
    painter.translate(l.glyph.topLeft());
    glyph.paint(painter, kGlyph);
    painter.restore();

    // Title on one line, subtitle on at most two, centred together.
    const LaidOutText title =
        ostrune_look::layOutText(_data.title, _styles.title, 1, l.text.width());
    const LaidOutText subtitle =
        ostrune_look::layOutText(_data.subtitle, _styles.subtitle, 2, l.text.width());
    // The style's line height is used here, not the laid out height, so an unusually tall title
    // does not move the subtitle. A title 24 high in a line of 20 is drawn 2 higher, keeping it
    // centred on its line.
    const double titleH = ostrune_look::lineHeightOf(_styles.title);
    const double subtitleH = _data.subtitle.isEmpty() ? 0 : subtitle.size().height();
    // The gap of 2 counts only with a subtitle. For a title of 20 and one subtitle line of 16 the
    // block is 38 and starts 19 above the centre; the title alone starts 10 above it.
    const double blockH = titleH + (subtitleH > 0 ? 2 + subtitleH : 0);
    const double top = l.text.center().y() - blockH / 2;
    painter.save();
    // Cuts text that runs past its column, with 4 of slack above and below for tall characters.
    painter.setClipRect(l.text.adjusted(0, -4, 0, 4));
    ostrune_look::paintText(painter, title,
                            {l.text.left(), top + (titleH - title.size().height()) / 2});
    if (subtitleH > 0)
        ostrune_look::paintText(painter, subtitle, {l.text.left(), top + titleH + 2});
    // Lifts the clip, which would otherwise cut away the badge and the trailing part.
    painter.restore();

    _badge.paint(painter, l.badge, _styles.grade, _styles.delay);

    // A copy, since the colour and weight depend on the tile's state while the styles stay
    // unchanged.
    TextStyle action = _styles.action;
    if (_data.selected) {
        // Half a pixel inwards keeps the 1 wide outline within the measured rectangle.
        const QRectF pill = l.trailing.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(_theme.accent, 0.55), 1));
        painter.setBrush(withOpacity(_theme.accent, 0.18));
        painter.drawPath(ostrune_look::stadiumPath(pill));
        action.color = _theme.accent;
        ostrune_look::paintLine(painter, pill, trailingText(), action, Qt::AlignHCenter);
    } else {
        action.fontWeight = 600;
        action.color = _data.tappable ? _theme.accent : _theme.inkMuted;
        // The interaction comes from the caller, so a tile that cannot be tapped is held at no
        // tint whatever it says.
        const double share =
            _data.tappable
                ? stateLayerOpacity(ControlState{.hovered = interaction.hovered == TileHit::action,
                                                 .pressed = interaction.pressed == TileHit::action})
                : 0.0;
        if (share > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(_theme.accent, share));
            painter.drawPath(ostrune_look::stadiumPath(l.trailing));
        }
        ostrune_look::paintLine(painter, l.trailing, _data.actionLabel, action, Qt::AlignHCenter);
    }
    painter.restore();
}

namespace beginner {

// The action style gets no colour here because paint picks it by state.
TileStyles tileStylesOf(const QWidget* widget) {
    const OstruneTheme theme = OstruneTheme::of(widget);
    const TextTheme& text = AppTheme::of(widget).textTheme;
    TileStyles s;
    s.title = TextStyleExtension::toBold(text.titleSmall);
    s.title.color = theme.ink;
    s.subtitle = text.bodySmall;
    s.subtitle.color = theme.inkMuted;
    s.grade = badgeGradeStyle(widget);
    s.delay = badgeDelayStyle(widget);
    s.action = TextStyleExtension::toBold(text.labelLarge);
    return s;
}

}  // namespace beginner

TargetCandidateTile::TargetCandidateTile(QString title, QString subtitle,
                                         std::optional<qint64> delay, SmartProxyGrade grade,
                                         bool selected, std::function<void()> onTap,
                                         QString actionLabel, QWidget* parent)
    : QWidget(parent),
      _data{std::move(title),         std::move(subtitle),   delay, grade, selected,
            static_cast<bool>(onTap), std::move(actionLabel)},
      // A selected tile has no tap action at all.
      _onTap(selected ? std::function<void()>() : std::move(onTap)) {
    // The flag set in the initialiser reflects the callback passed in. A selected tile drops that
    // callback, so the flag is taken again from the one kept; otherwise the two could disagree.
    _data.tappable = static_cast<bool>(_onTap);
    // Without tracking, move events come only while a button is held, and hover would not show.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ostrune_look::followTheme(this, [this] {
        // A theme change can alter the line heights and with them the size hint, so the layout
        // must ask again.
        updateGeometry();
        update();
    });
}

// Built anew from the theme of the moment, so no stale colours or text sizes are kept; the cost is
// measuring the texts again at each call.
TargetCandidateTilePainter TargetCandidateTile::painter() const {
    return TargetCandidateTilePainter(_data, OstruneTheme::of(this), AppTheme::of(this).colorScheme,
                                      beginner::tileStylesOf(this));
}

QSize TargetCandidateTile::sizeHint() const {
    return {360,
            static_cast<int>(TargetCandidateTilePainter::heightFor(beginner::tileStylesOf(this)))};
}

QSize TargetCandidateTile::minimumSizeHint() const {
    return {160, sizeHint().height()};
}

// Mouse moves arrive far more often than the part under the pointer changes, so equal states cause
// no repaint.
void TargetCandidateTile::setInteraction(TileInteraction interaction) {
    if (_interaction == interaction)
        return;
    _interaction = interaction;
    update();
}

void TargetCandidateTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter().paint(p, QRectF(rect()), _interaction);
}

// The pressed part is carried over, so a drag changes only the hover and the cursor.
void TargetCandidateTile::mouseMoveEvent(QMouseEvent* event) {
    TileInteraction next = _interaction;
    next.hovered = painter().hitTest(QRectF(rect()), event->position());
    setCursor(next.hovered == TileHit::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setInteraction(next);
}

void TargetCandidateTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    TileInteraction next = _interaction;
    next.pressed = painter().hitTest(QRectF(rect()), event->position());
    setInteraction(next);
}

void TargetCandidateTile::mouseReleaseEvent(QMouseEvent* event) {
    // Read before it is cleared, as it decides below whether this release ends a press on the
    // tile.
    const TileHit pressed = _interaction.pressed;
    TileInteraction next = _interaction;
    next.pressed = TileHit::none;
    setInteraction(next);
    if (pressed == TileHit::none || !_onTap)
        return;
    // The row and the button run the same action.
    if (painter().hitTest(QRectF(rect()), event->position()) != TileHit::none) {
        // A press on the row released over the action counts too, because only a hit at both ends
        // is required. The copy keeps the running function independent of the member.
        const auto tap = _onTap;
        tap();
    }
}

// Clears hover and press together, so a press does not survive the pointer leaving.
void TargetCandidateTile::leaveEvent(QEvent*) {
    setInteraction({});
}

}  // namespace ostrune
