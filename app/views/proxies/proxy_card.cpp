/*
 * Measures and paints proxy cards straight onto a painter, without a widget per card, and applies
 * a user's choice of proxy. The delay is sorted into one of four kinds by delayIndicatorKind, and
 * width, geometry and painting all go by that kind, so they agree on what the indicator shows.
 * ProxyCardPainter takes its styles from the theme at construction, and each paint computes the
 * geometry, then draws the card, the texts, the indicator and the mark in that order. Laid out
 * texts and rendered icons can be kept in a ProxyCardCache between paints, and without one they
 * are produced anew each time.
 */
#include "views/proxies/proxy_card.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "actions/global_state.h"
#include "actions/profiles_action.h"
#include "actions/proxies_action.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "providers/proxy_selection.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/emoji_text.h"
#include "theme/material_icon.h"
#include "theme/motion/tween.h"
#include "widgets/card/common_card.h"
#include "widgets/material/circular_progress.h"
#include "widgets/motion/fade_boxes.h"

namespace ostrune {

namespace {

constexpr QRgb kFailed = 0xFFF44336;
constexpr QRgb kFast = 0xFF4CAF50;
constexpr QRgb kSlow = 0xFFC57F0A;

// Sets the alpha to 204 of 255, which is 80 percent opacity, replacing any alpha the colour had.
// The returned style always has a colour, which lets paint dereference it unchecked.
TextStyle withAlpha204(TextStyle style, const QColor& fallback) {
    QColor color = style.color.value_or(fallback);
    color.setAlpha(204);
    style.color = color;
    return style;
}

}  // namespace

// One optional number carries four states: no value is untested, 0 is running, a negative value is
// failed and a positive one is the measured time. A real result of 0 would therefore show as
// running.
DelayIndicatorKind delayIndicatorKind(const std::optional<qint64>& delay) {
    if (!delay)
        return DelayIndicatorKind::untested;
    if (*delay == 0)
        return DelayIndicatorKind::running;
    return *delay < 0 ? DelayIndicatorKind::failed : DelayIndicatorKind::measured;
}

// For example, -1 gives "Timeout" and 120 gives "120 ms". Callers sort out the running value 0
// beforehand, as it would read "0 ms" here.
QString delayText(qint64 value) {
    return value < 0 ? QStringLiteral("Timeout") : QStringLiteral("%1 ms").arg(value);
}

// The limit belongs to the slow side: 599 is fast and 600 is slow.
QColor delayColor(qint64 value) {
    if (value < 0)
        return QColor::fromRgba(kFailed);
    return QColor::fromRgba(value < 600 ? kFast : kSlow);
}

// Line breaks would force extra lines into a box of fixed height, so each becomes a space. The
// replacement is one for one, so "\r\n" turns into two spaces and the length stays the same.
QString ProxyCardPainter::displayText(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

// Returns the layout stored for the same font, line height, colour, width, line limit, direction
// and text, or computes and stores it. An input that changes the layout must be part of the key,
// or a stale result is returned. The text comes last, so a separator inside it can't be mistaken
// for the start of another field.
LaidOutText ProxyCardCache::text(const TextElement& element, double width) {
    const QColor color = element.style.color.value_or(QColor());
    const QString key = element.style.toFont().key() + u'|' +
                        QString::number(element.style.lineHeight()) + u'|' +
                        QString::number(color.rgba()) + u'|' + QString::number(width) + u'|' +
                        QString::number(element.maxLines.value_or(0)) + u'|' +
                        QString::number(int(element.direction)) + u'|' + element.data;
    if (const auto it = _texts.constFind(key); it != _texts.cend())
        return *it;
    // A full cache is emptied at once instead of dropping single entries, so the texts still in
    // view are laid out again on their next paint.
    if (_texts.size() >= kLimit)
        _texts.clear();
    const LaidOutText laid = currentMeasure().computeText(element, width);
    _texts.insert(key, laid);
    return laid;
}

// Renders the icon once per size, colour and pixel ratio, so a move to a screen with another ratio
// gets its own sharp pixmap.
QPixmap ProxyCardCache::icon(const QString& name, const QSizeF& box, double size,
                             const QColor& color, qreal devicePixelRatio) {
    const QString key = name + u'|' + QString::number(box.width()) + u'|' +
                        QString::number(box.height()) + u'|' + QString::number(size) + u'|' +
                        QString::number(color.rgba()) + u'|' + QString::number(devicePixelRatio);
    if (const auto it = _icons.constFind(key); it != _icons.cend())
        return *it;
    if (_icons.size() >= kLimit)
        _icons.clear();
    // Rounded up so that no part of the box is lost: a side of 13.5 at ratio 1.5 is 20.25 and
    // takes 21 pixels. The minimum of one pixel keeps an empty box from giving a null pixmap,
    // which can't be painted on.
    const QSize pixels(int(std::ceil(box.width() * devicePixelRatio)),
                       int(std::ceil(box.height() * devicePixelRatio)));
    QPixmap pixmap(pixels.expandedTo(QSize(1, 1)));
    // Set before painting, so the painter works in the same logical units as box.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is copied into the cache.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        MaterialIcon::paint(painter, QRectF(QPointF(), box), name, size, color);
    }
    _icons.insert(key, pixmap);
    return pixmap;
}

// Spinner frames share _icons and its limit with the icons, and the key's prefix keeps the two
// apart. The phase is cut down to a fixed number of steps, so a running animation reuses its
// frames after the first turn and cards at the same step share one.
QPixmap ProxyCardCache::spinner(const QSizeF& box, double phase, double strokeWidth,
                                const QColor& color, qreal devicePixelRatio) {
    // A phase of exactly 1 would give kSpinnerSteps, one past the last frame, so it is clamped to
    // the last one.
    const int step = std::clamp(int(std::floor(phase * kSpinnerSteps)), 0, kSpinnerSteps - 1);
    const QString key = QStringLiteral("spinner|") + QString::number(step) + u'|' +
                        QString::number(box.width()) + u'|' + QString::number(box.height()) + u'|' +
                        QString::number(strokeWidth) + u'|' + QString::number(color.rgba()) + u'|' +
                        QString::number(devicePixelRatio);
    if (const auto it = _icons.constFind(key); it != _icons.cend())
        return *it;
    if (_icons.size() >= kLimit)
        _icons.clear();
    const QSize pixels(int(std::ceil(box.width() * devicePixelRatio)),
                       int(std::ceil(box.height() * devicePixelRatio)));
    QPixmap pixmap(pixels.expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        // Draws the phase of the step and not the one passed in, so a frame doesn't depend on
        // which call happened to create it.
        CircularProgress::paintIndeterminate(painter, QRectF(QPointF(), box),
                                             double(step) / kSpinnerSteps, strokeWidth, color);
    }
    _icons.insert(key, pixmap);
    return pixmap;
}

// The styles and colour roles are copied here, so a painter made before a theme change keeps the
// old look. The cache may be null.
ProxyCardPainter::ProxyCardPainter(const QWidget* themeContext, ProxiesLineHeights lines,
                                   ProxyCardCache* cache)
    : _context(themeContext), _lines(lines), _cache(cache) {
    const AppTheme& theme = AppTheme::of(themeContext);
    // Looked up once: a view paints many cells with one painter.
    _roles = theme.colorScheme.roles;
    const QColor onSurface = theme.colorScheme.color(&ColorRoles::onSurface);
    _bodyMedium = theme.textTheme.bodyMedium;
    _bodyMedium.color = _bodyMedium.color.value_or(onSurface);
    _bodySmall = withAlpha204(theme.textTheme.bodySmall, onSurface);
    _labelSmall = theme.textTheme.labelSmall;
}

LaidOutText ProxyCardPainter::layOut(const TextElement& element, double width) const {
    return _cache ? _cache->text(element, width) : currentMeasure().computeText(element, width);
}

// Untested and running take a square as wide as the label's line height. The other two kinds imply
// a value, so the dereference below the switch is valid, and their text width is rounded up so a
// fraction doesn't cut the last character.
double ProxyCardPainter::indicatorWidth(const std::optional<qint64>& delay) const {
    switch (delayIndicatorKind(delay)) {
        case DelayIndicatorKind::untested:
        case DelayIndicatorKind::running:
            return _lines.labelSmall;
        case DelayIndicatorKind::failed:
        case DelayIndicatorKind::measured:
            break;
    }
    const TextElement e{delayText(*delay), _labelSmall, 1, Qt::LeftToRight, {}};
    return std::ceil(currentMeasure().computeTextSize(e).width());
}

// Centres the block of lines vertically and places each box from the top down. Take line heights
// of 20, 16 and 16 in an expand card 100 high: the content is 40 + 8 + 16 + 6 + 16 = 86, so the
// name starts at 7, the second line at 55 and the indicator at 77. A card lower than its content
// gives a negative offset, and the block sticks out equally above and below.
ProxyCardGeometry ProxyCardGeometry::of(const QRectF& card, const ProxyCardLook& look,
                                        const ProxiesLineHeights& lines, double indicatorWidth) {
    const double bm = lines.bodyMedium;
    const double bs = lines.bodySmall;
    const double ls = lines.labelSmall;
    const bool min = look.cardType == ProxyCardType::min;
    // The name keeps two lines of height even when it fills one, so the rows below line up across
    // cards. The line limit in paint has to match this.
    const double nameHeight = min ? bm : 2 * bm;
    double content = nameHeight + 8 + bs;
    if (look.cardType == ProxyCardType::expand)
        content += 6 + ls;
    const double left = card.left() + ProxyCardPainter::kInset;
    const double width = std::max(0.0, card.width() - 2 * ProxyCardPainter::kInset);
    double y = card.top() + (card.height() - content) / 2;
    ProxyCardGeometry g;
    g.name = QRectF(left, y, width, nameHeight);
    y += nameHeight + 8;
    // Capped at the inner width, so a long label can't leave the card.
    const double indicator = std::min(indicatorWidth, width);
    if (look.cardType == ProxyCardType::expand) {
        g.secondLine = QRectF(left, y, width, bs);
        y += bs + 6;
        g.indicator = QRectF(left, y, indicator, ls);
    } else {
        // The indicator sits at the right end and the second line gets what is left. With an inner
        // width of 176 and an indicator of 40, it gets 176 - 40 - 4 = 132. On a narrow card this
        // reaches 0, and paint then skips the line.
        const double gap = 4;
        g.indicator = QRectF(left + width - indicator, y + (bs - ls) / 2, indicator, ls);
        g.secondLine = QRectF(left, y, std::max(0.0, width - indicator - gap), bs);
    }
    const double d = ProxyCardPainter::kMarkDiameter;
    g.mark = QRectF(card.right() - ProxyCardPainter::kMarkMargin - d,
                    card.top() + ProxyCardPainter::kMarkMargin, d, d);
    return g;
}

ProxyCardGeometry ProxyCardPainter::geometry(const QRectF& card, const ProxyCardLook& look) const {
    return ProxyCardGeometry::of(card, look, _lines, indicatorWidth(look.delay));
}

// Compares the full width of the text with the box that paint gives it, so it depends on the
// current delay too: a wider indicator leaves less room. Half a unit of tolerance absorbs
// rounding, so 132.4 in a box of 132 still counts as fitting.
bool ProxyCardPainter::secondLineIsCut(const QRectF& card, const ProxyCardLook& look) const {
    const ProxyCardGeometry g = geometry(card, look);
    const TextElement e{displayText(look.secondLine), _bodySmall, 1, Qt::LeftToRight, {}};
    return currentMeasure().computeTextSize(e).width() > g.secondLine.width() + 0.5;
}

void ProxyCardPainter::paint(QPainter& painter, const QRectF& card, const ProxyCardLook& look,
                             const ProxyCardInteraction& interaction,
                             const ProxyCardIndicatorFade& fade, double spinnerPhase) const {
    const ColorRoles& roles = _roles;
    const CommonCardColors colors =
        CommonCardColors::resolve(roles, CommonCardType::plain, look.selected, false, true,
                                  interaction.hovered || interaction.pressed);
    const QColor layer =
        commonCardStateLayer(colors, interaction.pressed, false, interaction.hovered);
    painter.save();
    // The card look is given only a size and draws from the origin, so the painter is moved there
    // and restored before the texts, whose boxes are in the caller's coordinates.
    painter.translate(card.topLeft());
    paintCommonCardLook(painter, card.size(), painter.device()->devicePixelRatioF(), colors, layer);
    painter.restore();

    const ProxyCardGeometry g = geometry(card, look);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The name, as the emoji-capable text lays it out.
    TextStyle nameStyle = _bodyMedium;
    // The foreground depends on whether the card is selected, so it replaces the theme's colour
    // before the layout is made.
    nameStyle.color = colors.foreground;
    const int maxLines = look.cardType == ProxyCardType::min ? 1 : 2;
    if (!look.name.isEmpty()) {
        const TextElement name =
            EmojiText::buildElement(displayText(look.name), nameStyle, maxLines);
        const LaidOutText laid = layOut(name, g.name.width());
        painter.save();
        painter.setClipRect(g.name.adjusted(0, 0, 0, 1));
        laid.paint(painter, g.name.topLeft(), colors.foreground, true);
        painter.restore();
    }
    if (!look.secondLine.isEmpty() && g.secondLine.width() > 0) {
        const TextElement second{displayText(look.secondLine), _bodySmall, 1, Qt::LeftToRight, {}};
        const LaidOutText laid = layOut(second, g.secondLine.width());
        painter.save();
        painter.setClipRect(g.secondLine);
        laid.paint(painter, g.secondLine.topLeft(), *_bodySmall.color, true);
        painter.restore();
    }
    const Qt::Alignment align =
        look.cardType == ProxyCardType::expand ? Qt::AlignLeft : Qt::AlignRight;
    // Only a change of kind fades. Going from 120 ms to 95 ms stays measured and swaps at once,
    // while running to measured fades. The hover circle is drawn only in this steady branch.
    if (fade.progress >= 1 || delayIndicatorKind(fade.from) == delayIndicatorKind(look.delay)) {
        paintIndicator(painter, g.indicator, align, look.delay, spinnerPhase,
                       interaction.indicatorHovered);
    } else {
        // The old state fades out, then the new one fades in while it grows.
        const SnapshotTransform out = FadeThroughBox::exitTransform(fade.progress);
        const SnapshotTransform in = FadeThroughBox::enterTransform(fade.progress);
        // The old state is laid out with its own width, so it fades out where it stood and not in
        // the new indicator's box.
        const ProxyCardGeometry old =
            ProxyCardGeometry::of(card, look, _lines, indicatorWidth(fade.from));
        if (out.opacity > 0) {
            painter.save();
            painter.setOpacity(out.opacity);
            paintIndicator(painter, old.indicator, align, fade.from, spinnerPhase, false);
            painter.restore();
        }
        if (in.opacity > 0) {
            painter.save();
            painter.setOpacity(in.opacity);
            const QPointF centre = g.indicator.center();
            // Moving the centre to the origin and back makes the indicator grow from its middle
            // instead of from the painter's origin.
            painter.translate(centre);
            painter.scale(in.scale, in.scale);
            painter.translate(-centre);
            paintIndicator(painter, g.indicator, align, look.delay, spinnerPhase, false);
            painter.restore();
        }
    }
    if (look.pinned) {
        // A fully transparent container colour would leave the check mark without its circle, so
        // the secondary colour stands in.
        QColor circle = QColor::fromRgba(roles.secondaryContainer);
        if (circle.alpha() == 0)
            circle = QColor::fromRgba(roles.secondary);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(g.mark);
        MaterialIcon::paint(painter, g.mark, QStringLiteral("check"), 16,
                            QColor::fromRgba(roles.onSecondaryContainer));
    }
    painter.restore();
}

void ProxyCardPainter::paintIndicator(QPainter& painter, const QRectF& box, Qt::Alignment,
                                      const std::optional<qint64>& delay, double spinnerPhase,
                                      bool hovered) const {
    const ColorRoles& roles = _roles;
    switch (delayIndicatorKind(delay)) {
        case DelayIndicatorKind::untested: {
            if (hovered) {
                QColor hover = QColor::fromRgba(roles.onSurface);
                hover.setAlphaF(0.08);
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(hover);
                painter.drawEllipse(box.adjusted(-3, -3, 3, 3));
                painter.restore();
            }
            const QColor bolt = QColor::fromRgba(roles.onSurfaceVariant);
            // The cached pixmap carries the device's pixel ratio, so it covers the same logical
            // box as the direct drawing below.
            if (_cache) {
                painter.drawPixmap(
                    box.topLeft(),
                    _cache->icon(QStringLiteral("bolt"), box.size(), _lines.labelSmall, bolt,
                                 painter.device()->devicePixelRatioF()));
            } else {
                MaterialIcon::paint(painter, box, QStringLiteral("bolt"), _lines.labelSmall, bolt);
            }
            return;
        }
        case DelayIndicatorKind::running:
            if (_cache) {
                painter.drawPixmap(
                    box.topLeft(),
                    _cache->spinner(box.size(), spinnerPhase, 2, QColor::fromRgba(roles.primary),
                                    painter.device()->devicePixelRatioF()));
            } else {
                CircularProgress::paintIndeterminate(painter, box, spinnerPhase, 2,
                                                     QColor::fromRgba(roles.primary));
            }
            return;
        case DelayIndicatorKind::failed:
        case DelayIndicatorKind::measured:
            break;
    }
    TextStyle style = _labelSmall;
    // Set before the layout, because the colour is part of the cache key and is dereferenced when
    // painting.
    style.color = delayColor(*delay);
    const TextElement text{delayText(*delay), style, 1, Qt::LeftToRight, {}};
    // One spare unit here and in the clip below keeps a text that just fills its box from being
    // cut.
    const LaidOutText laid = layOut(text, box.width() + 1);
    painter.save();
    painter.setClipRect(box.adjusted(0, 0, 1, 1));
    laid.paint(painter, box.topLeft(), *style.color, true);
    painter.restore();
}

// Applies a choice made in a group. Selector groups take the name as it is, and computed groups
// treat a second choice of the current proxy as taking it back. A group of any other type gets a
// notice and nothing is changed.
void changeProxy(const QString& groupName, GroupType groupType, const QString& proxyName) {
    rx::Container& container = globalState().container();
    const bool computed = GroupTypeExtension::isComputedSelected(groupType);
    if (!computed && groupType != GroupType::Selector) {
        const AppLocalizations* texts = AppLocalizations::current();
        globalState().showNotifier(texts ? texts->byKey(QStringLiteral("notSelectedTip"))
                                         : QStringLiteral("notSelectedTip"));
        return;
    }
    QString name = proxyName;
    // In a computed group that now reports A, choosing A passes on an empty name, while choosing B
    // passes on B.
    if (computed && container.read(proxyNameProvider(groupName)) == proxyName)
        name.clear();
    // Both calls get the same name, so the stored selection and the debounced change agree,
    // including when it was cleared.
    container.read(profilesActionProvider.notifier())->updateCurrentSelectedMap(groupName, name);
    container.read(proxiesActionProvider.notifier())->changeProxyDebounce(groupName, name);
}

}  // namespace ostrune
