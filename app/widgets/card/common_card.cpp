/*
 * Implements a card as a custom-painted button. CommonCard is a thin shell that forwards to
 * CommonCardSurface, which owns the options, handles input and paints. The card's state runs
 * through CommonCardColors::resolve, and the result feeds both the painting and the content style
 * that widgets inside look up through InheritedScope. The usual rounded shape is drawn from a
 * shared pixmap cache, a shape given in the options directly. Because child widgets paint over
 * their parent, the content also gets a mask that keeps it out of the corners.
 */
#include "widgets/card/common_card.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/inherited_scope.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "theme/rounded_superellipse.h"
#include "widgets/card/info_header.h"
#include "widgets/material/material_colors.h"
#include "widgets/motion/fade_scale_enter_box.h"

namespace ostrune {

const CommonCardContentStyle* CommonCardContentStyle::of(const QWidget* widget) {
    return InheritedScope<CommonCardContentStyle>::maybeOf(widget);
}

bool CommonCardContentStyle::dependOn(const QWidget* widget, QObject* context,
                                      std::function<void()> onChange) {
    return InheritedScope<CommonCardContentStyle>::dependOn(widget, context, std::move(onChange));
}

// Later steps override earlier ones, so their order matters. A disabled, unselected plain card
// marked as danger ends with a transparent background and the disabled content colour, yet its
// outline still shows the error colour at 30%.
CommonCardColors CommonCardColors::resolve(const ColorRoles& roles, CommonCardType type,
                                           bool selected, bool danger, bool enabled, bool active) {
    using namespace ColorExtension;
    const QColor error = roleColor(roles.error);
    const QColor primary = roleColor(roles.primary);
    const bool filled = type == CommonCardType::filled;
    // A disabled card keeps its resting outline, whatever the caller passes for active.
    active = active && enabled;

    CommonCardColors c;
    if (selected)
        c.background = filled ? opacity80(roleColor(roles.secondaryContainer))
                              : roleColor(roles.secondaryContainer);
    else
        c.background = roleColor(filled ? roles.surfaceContainerHigh : roles.surfaceContainerLow);
    // A plain card that cannot be pressed is only its outline.
    if (!enabled && !filled)
        c.background = Qt::transparent;

    if (danger)
        c.foreground = error;
    else
        c.foreground = roleColor(selected ? roles.onSecondaryContainer : roles.onSurfaceVariant);
    c.iconColor = danger ? error : primary;
    // Comes after the danger colours on purpose: for text and icon, disabled wins over danger.
    if (!enabled) {
        const QColor disabled = withAlpha(roles.onSurface, StateOpacity::disabledContent);
        c.foreground = disabled;
        c.iconColor = disabled;
    }

    // A filled card shows selection through its background and has a visible outline only for
    // danger. For a plain one activity strengthens the outline, from surfaceContainerHighest to
    // 60% primary, except when selected: there full primary drops to 80%.
    if (filled) {
        c.outline = danger ? error : QColor(Qt::transparent);
    } else if (danger) {
        c.outline = selected ? (active ? opacity80(error) : opacity60(error))
                             : (active ? opacity38(error) : opacity30(error));
    } else {
        c.outline = selected
                        ? (active ? opacity80(primary) : primary)
                        : (active ? opacity60(primary) : roleColor(roles.surfaceContainerHighest));
    }
    return c;
}

CommonCard::CommonCard(CommonCardType type, QWidget* child, CommonCardOptions options,
                       QWidget* parent)
    : QWidget(parent) {
    // Read before the options are moved into the surface; afterwards their content is no longer
    // reliable.
    const bool enter = options.enterAnimation;
    _surface = new CommonCardSurface(type, child, std::move(options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (enter) {
        _enterBox = new FadeScaleEnterBox(_surface, this);
        layout->addWidget(_enterBox);
    } else {
        _surface->setParent(this);
        layout->addWidget(_surface);
    }
    // The shell takes over the surface's policy so that an outer layout treats both alike.
    setSizePolicy(_surface->sizePolicy());
}

CommonCard::~CommonCard() = default;

CommonCardType CommonCard::type() const {
    return _surface->type();
}

bool CommonCard::isSelected() const {
    return _surface->isSelected();
}

void CommonCard::setSelected(bool selected) {
    _surface->setSelected(selected);
}

bool CommonCard::isDanger() const {
    return _surface->isDanger();
}

bool CommonCard::isPressable() const {
    return _surface->isPressable();
}

QWidget* CommonCard::child() const {
    return _surface->child();
}

// With an info the content is a column of header and child, otherwise the child itself. Both may
// be missing, so _content can be null and is tested wherever it is used.
CommonCardSurface::CommonCardSurface(CommonCardType type, QWidget* child, CommonCardOptions options,
                                     QWidget* parent)
    : QAbstractButton(parent), _type(type), _options(std::move(options)), _child(child) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(_options.padding);
    layout->setSpacing(0);
    if (_options.info) {
        // The header keeps its base spacing but gives the bottom to the child.
        QMarginsF headerPadding = baseInfoEdgeInsets();
        headerPadding.setBottom(0);
        _content = new QWidget(this);
        auto* column = new QVBoxLayout(_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new InfoHeader(*_options.info, {}, headerPadding);
        if (header->icon())
            header->icon()->setIconSize(CommonCard::kIconSize);
        column->addWidget(header);
        if (_child)
            column->addWidget(_child, 1);
        layout->addWidget(_content);
    } else {
        _content = _child;
        if (_child)
            layout->addWidget(_child);
    }
    if (_options.selectWidget) {
        // setParent hides a widget, so the visibility is set after it. The widget stays out of the
        // layout; placeSelectWidget lays it over the content by hand.
        _options.selectWidget->setParent(this);
        _options.selectWidget->setVisible(_options.isSelected);
    }
    if (isPressable()) {
        setCursor(Qt::PointingHandCursor);
        // Reachable by Tab only: a mouse click does not move the focus here, so a clicked card is
        // not left with the focus layer.
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (_options.onPressed)
                _options.onPressed();
        });
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    // Gives the content a style from the start. The first show repeats this, when the card has its
    // place in the window and the theme lookup can give another result.
    provideContentStyle();
}

void CommonCardSurface::setSelected(bool selected) {
    if (_options.isSelected == selected)
        return;
    _options.isSelected = selected;
    if (_options.selectWidget) {
        _options.selectWidget->setVisible(selected);
        placeSelectWidget();
    }
    // Selection changes the foreground, which the content reads from the provided style and the
    // palette; update alone would repaint only the card itself.
    provideContentStyle();
    update();
}

bool CommonCardSurface::isActive() const {
    return isPressable() && (underMouse() || hasFocus() || isDown());
}

CommonCardColors CommonCardSurface::colors() const {
    return CommonCardColors::resolve(AppTheme::of(this).colorScheme.roles, _type,
                                     _options.isSelected, _options.isDanger, isPressable(),
                                     isActive());
}

QPainterPath CommonCardSurface::shapePath() const {
    const QRectF r = QRectF(rect());
    if (_options.shape)
        return _options.shape(r);
    return roundedSuperellipse(r, _options.radius);
}

QSize CommonCardSurface::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize();
}

QSize CommonCardSurface::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize();
}

void CommonCardSurface::provideContentStyle() {
    // The style handed out is a snapshot, so this has to run again after each change of selection
    // or theme.
    const CommonCardColors c = colors();
    InheritedScope<CommonCardContentStyle>::provide(
        this, CommonCardContentStyle{c.foreground, c.iconColor, CommonCard::kIconSize});
    // Plain widgets inside (labels) take the foreground through the palette.
    QPalette palette = this->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, c.foreground);
    setPalette(palette);
}

void CommonCardSurface::placeSelectWidget() {
    if (!_options.selectWidget || !_options.isSelected)
        return;
    // Covers the content without the padding around it, or the whole contents rectangle of a card
    // that has no content.
    const QRect area = _content ? _content->geometry() : contentsRect();
    _options.selectWidget->setGeometry(area);
    _options.selectWidget->raise();
}

QColor commonCardStateLayer(const CommonCardColors& colors, bool pressed, bool focused,
                            bool hovered) {
    // One state counts at a time, pressed before focused before hovered; the shares are not added
    // up. The share scales the foreground's own alpha, so a foreground at 0.5 with a share of 0.1
    // gives a layer at 0.05.
    double share = 0;
    if (pressed)
        share = StateOpacity::pressed;
    else if (focused)
        share = StateOpacity::focus;
    else if (hovered)
        share = StateOpacity::hover;
    if (share <= 0)
        return Qt::transparent;
    QColor layer = colors.foreground;
    layer.setAlphaF(layer.alphaF() * share);
    return layer;
}

void paintCommonCardLook(QPainter& painter, const QSizeF& size, qreal devicePixelRatio,
                         const CommonCardColors& colors, const QColor& layer, double radius) {
    // Cards with equal keys share one picture, so every value that affects the drawing has to be
    // in the key. The foreground is left out because it acts only through the layer.
    const QString key = QStringLiteral("ostrune-card:%1x%2@%3:%4:%5:%6:%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(radius)
                            .arg(colors.background.rgba())
                            .arg(layer.rgba())
                            .arg(colors.outline.rgba());
    QPixmap look;
    if (!QPixmapCache::find(key, &look)) {
        // Sized in device pixels: 100 x 40 at a ratio of 1.5 makes 150 x 60. With the ratio set on
        // the pixmap, the painter below still works in logical units.
        look = QPixmap((size * devicePixelRatio).toSize());
        look.setDevicePixelRatio(devicePixelRatio);
        look.fill(Qt::transparent);
        QPainter p(&look);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(QPointF(0, 0), size);
        const QPainterPath path = roundedSuperellipse(box, radius);
        p.fillPath(path, colors.background);
        if (layer.alpha() > 0)
            p.fillPath(path, layer);
        if (colors.outline.alpha() > 0) {
            // The outline lies inside the shape, a logical pixel wide.
            const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(colors.outline, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(roundedSuperellipse(inner, radius));
        }
        p.end();
        QPixmapCache::insert(key, look);
    }
    // Draws the local copy instead of asking the cache again, so the card appears even if the
    // cache did not keep the picture.
    painter.drawPixmap(QPointF(0, 0), look);
}

// The direct way for a shape given as a function: a function cannot go into a cache key, so this
// runs at every paint.
void CommonCardSurface::paintLook(QPainter& painter, const QSizeF& size, const QColor& fill,
                                  const QColor& layer, const QColor& outline) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), size);
    const QPainterPath path =
        _options.shape ? _options.shape(box) : roundedSuperellipse(box, _options.radius);
    painter.fillPath(path, fill);
    if (layer.alpha() > 0)
        painter.fillPath(path, layer);
    if (outline.alpha() > 0) {
        // The outline lies inside the shape, a logical pixel wide.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(outline, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(_options.shape ? _options.shape(inner)
                                        : roundedSuperellipse(inner, _options.radius));
    }
}

void CommonCardSurface::paintEvent(QPaintEvent*) {
    const CommonCardColors c = colors();
    const QColor layer = isPressable() ? commonCardStateLayer(c, isDown(), hasFocus(), underMouse())
                                       : QColor(Qt::transparent);
    QPainter painter(this);
    if (_options.shape) {
        paintLook(painter, size(), c.background, layer, c.outline);
        return;
    }
    paintCommonCardLook(painter, size(), devicePixelRatioF(), c, layer, _options.radius);
}

bool CommonCardSurface::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Hover and focus affect the outline and the layer but not the foreground, so a
            // repaint is enough and the content style stays as provided.
            if (isPressable())
                update();
            break;
        case QEvent::LayoutRequest:
            // A new layout can move the content while the card keeps its size, in which case no
            // resize event would bring the overlay along.
            placeSelectWidget();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void CommonCardSurface::mousePressEvent(QMouseEvent* event) {
    // A card without a callback lets presses through to what lies under it.
    if (!isPressable()) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CommonCardSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (!isPressable()) {
        event->ignore();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// QAbstractButton would react to keys such as Space; ignoring the event passes it on to the
// parent.
void CommonCardSurface::keyPressEvent(QKeyEvent* event) {
    if (!isPressable()) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CommonCardSurface::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Qt lets the layout handle a resize before the widget does, so the content already has its
    // new geometry when these two calls read it.
    placeSelectWidget();
    cutContent();
}

namespace {

// The corner pixels a card of size w x h and radius cuts off its content; see cutContent.
QRegion commonCardCornerCut(const QPainterPath& outline, const QPainterPath& insideCurve, int w,
                            int h) {
    // The region of whole pixels inside the inner curve. Whatever lies in a corner box but not in
    // here is cut.
    const QRegion keep(insideCurve.toFillPolygon().toPolygon());
    // How many pixels of a side, counted from a corner, the curve still cuts into: a pixel is
    // whole once its outer corner, next to the side's edge, lies inside (one of dx, dy is 0).
    const auto reach = [&](int x0, int y0, int dx, int dy) {
        constexpr double kEdge = 0.01;
        const double insetX = x0 == 0 ? kEdge : -kEdge;
        const double insetY = y0 == 0 ? kEdge : -kEdge;
        // Stops at half the side so that the boxes of neighbouring corners cannot overlap: on a
        // card 40 high each takes at most 20.
        const int limit = (dx != 0 ? w : h) / 2;
        int along = 0;
        for (; along < limit; ++along) {
            // Probes lie 0.01 inside the edges, as a point exactly on the outline is a doubtful
            // case. At a square corner the first probe (0.01, 0.01) is already inside, so the
            // reach is 0 and nothing is cut.
            const double step = along + kEdge;
            const QPointF probe = dx != 0 ? QPointF(x0 + dx * step, y0 + insetY)
                                          : QPointF(x0 + insetX, y0 + dy * step);
            if (outline.contains(probe))
                break;
        }
        return along;
    };
    QRegion cut;
    struct Corner {
        int x, y, dx, dy;
    };
    for (const Corner c :
         {Corner{0, 0, 1, 1}, Corner{w, 0, -1, 1}, Corner{0, h, 1, -1}, Corner{w, h, -1, -1}}) {
        const int across = reach(c.x, c.y, c.dx, 0);
        const int down = reach(c.x, c.y, 0, c.dy);
        // The box sits in its corner: with w = 100 and a reach of 12, a right-hand box covers x
        // from 88 to 99. Limiting the cut to these boxes spares the straight sides, although the
        // inner curve excludes their outermost pixel too.
        const QRect box(c.dx > 0 ? 0 : w - across, c.dy > 0 ? 0 : h - down, across, down);
        cut += QRegion(box).subtracted(keep);
    }
    return cut;
}

struct CommonCardCutKey {
    int w;
    int h;
    double radius;
    bool operator==(const CommonCardCutKey&) const = default;
};

// Found by QHash through argument-dependent lookup. It has to cover the same fields as the
// comparison, so a field added to the key belongs here as well.
size_t qHash(const CommonCardCutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.w, key.h, key.radius);
}

// Cards of the usual shape come in few sizes (chips of one row, cards of one list): their
// corners are worked out once. Only GUI-thread widgets get here.
const QRegion& commonCardCornerCutCached(int w, int h, double radius) {
    // The reference returned points into this table and may dangle after a later call that inserts
    // or clears, so callers copy the region at once, as cutContent does.
    static QHash<CommonCardCutKey, QRegion> cuts;
    const CommonCardCutKey key{w, h, radius};
    auto found = cuts.constFind(key);
    if (found != cuts.cend())
        return *found;
    // Bounds the table by emptying it whole at 512 entries. This happens before the insertion, so
    // the entry returned below survives.
    if (cuts.size() >= 512)
        cuts.clear();
    const QRectF box(0, 0, w, h);
    const QRectF inner = box.adjusted(1, 1, -1, -1);
    // The inner curve lies a pixel further in and its radius shrinks by as much, 12 to 11; a
    // radius below 1 stops at 0 instead of turning negative.
    return *cuts.insert(
        key, commonCardCornerCut(roundedSuperellipse(box, radius),
                                 roundedSuperellipse(inner, std::max(0.0, radius - 1)), w, h));
}

}  // namespace

void CommonCardSurface::cutContent() {
    if (!_content)
        return;
    const QRect area = _content->geometry();
    if (area.isEmpty() || size().isEmpty()) {
        // Forgetting the size makes the next call with a real area compute the mask again, even if
        // the card returns to its former size.
        _cutSize = QSize();
        _content->clearMask();
        return;
    }
    // The mask depends on the card's size and on where the content lies in it, so both have to be
    // unchanged to skip the work.
    if (_cutSize == size() && _cutArea == area)
        return;
    _cutSize = size();
    _cutArea = area;
    // Content that reaches a rounded corner (a chart, a picture) is cut a pixel inside the
    // curve: the edge itself is the card's own fill, painted smoothly, which a one-bit mask
    // could not be. Along the straight sides nothing is cut (a row's bottom divider stays).
    QRegion cut;
    if (_options.shape) {
        const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
        cut = commonCardCornerCut(shapePath(), _options.shape(inner), width(), height());
    } else {
        cut = commonCardCornerCutCached(width(), height(), _options.radius);
    }
    if (cut.isEmpty()) {
        _content->clearMask();
        return;
    }
    // The cut is in card coordinates, a mask in those of the content. For content at (16, 16) the
    // region is therefore moved by (-16, -16).
    _content->setMask(QRegion(area).subtracted(cut).translated(-area.topLeft()));
}

void CommonCardSurface::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (!_listening) {
        // The flag takes dependOn's result, so if it reports no subscription the next show tries
        // again.
        _listening = AppTheme::dependOn(this, [this] {
            provideContentStyle();
            update();
        });
        provideContentStyle();
    }
    placeSelectWidget();
}

// Tests the centre of the pixel, (0.5, 0.5) for position (0, 0). A click in a corner outside the
// curve is thus not a press, although it falls within the widget's rectangle.
bool CommonCardSurface::hitButton(const QPoint& pos) const {
    return shapePath().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

}  // namespace ostrune
