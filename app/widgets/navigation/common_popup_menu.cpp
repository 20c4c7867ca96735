/*
 * Builds and paints a popup menu: a card with its own shadow around a column of entries, where an
 * entry with sub-entries slides in a nested level. A press reaches
 * CommonPopupMenuItems::entryPressed, which either opens the nested level or hands the item to
 * CommonPopupMenu::choose, and that closes the menu before running the action. Nested levels are
 * built by the same class with the same menu pointer, so a choice in a sub-menu closes the whole
 * menu. Entries find their menu through the parent chain and clip themselves to the card's
 * outline.
 */
#include "widgets/navigation/common_popup_menu.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/rounded_superellipse.h"
#include "widgets/material/divider.h"
#include "widgets/material/material_colors.h"

namespace ostrune {

namespace {

constexpr double kHoverLayer = 0.08;
constexpr double kPressedLayer = 0.10;

// The walk up the parents works from a nested level as well as from the first. An entry that sits
// in no menu gets null and paints unclipped.
CommonPopupMenu* enclosingPopupMenu(const QWidget* widget) {
    for (QObject* o = widget ? widget->parent() : nullptr; o; o = o->parent()) {
        if (auto* menu = qobject_cast<CommonPopupMenu*>(o))
            return menu;
    }
    return nullptr;
}

// The sub-menu's way back: an outlined back arrow of 18 with 8 around it, no minimum size.
class PopupSubMenuBackButton final : public QAbstractButton {
public:
    explicit PopupSubMenuBackButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Back"));
        setFocusPolicy(Qt::TabFocus);
        // There are no enter or leave handlers here: WA_Hover makes Qt repaint on both, which the
        // underMouse() test in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
    }
    // 8 + 18 + 8 = 34, matching the icon rectangle in paintEvent; the two have to change together.
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
        const QColor ink = ColorExtension::opacity80(scheme.color(&ColorRoles::onSurfaceVariant));
        if (isDown() || underMouse()) {
            QColor layer = ink;
            layer.setAlphaF(static_cast<float>(isDown() ? kPressedLayer : kHoverLayer));
            p.setPen(Qt::NoPen);
            p.setBrush(layer);
            p.drawEllipse(QRectF(rect()));
        }
        MaterialIcon::paint(p, QRectF(8, 8, 18, 18), QStringLiteral("arrow_back_outlined"), 18,
                            ink);
    }
};

}  // namespace

PopupMenuEntry::PopupMenuEntry(const PopupMenuItemData& item, QWidget* parent)
    : QAbstractButton(parent), _item(item) {
    setText(item.label);
    setAccessibleName(item.label);
    setEnabled(item.isEnabled());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QFont PopupMenuEntry::labelFont() const {
    TextStyle style = AppTheme::of(this).textTheme.bodyMedium;
    style.fontSize = kLabelSize;
    return style.toFont();
}

QColor PopupMenuEntry::foregroundColor() const {
    const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
    const QColor ink = scheme.color(_item.danger ? &ColorRoles::onError : &ColorRoles::onSurface);
    return _item.isEnabled() ? ink : ColorExtension::opacity30(ink);
}

QColor PopupMenuEntry::backgroundColor() const {
    const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
    return scheme.color(_item.danger ? &ColorRoles::error : &ColorRoles::surfaceContainer);
}

// Inset, icon with its gap, label and trailing inset, but at least kMinWidth. A label 100 wide
// with an icon gives 16 + 19 + 16 + 100 + 64 = 215; without the icon it comes to 180 and is raised
// to 200. Rounding up keeps a fractional label width from being cut short.
QSize PopupMenuEntry::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    TextStyle style = AppTheme::of(this).textTheme.bodyMedium;
    style.fontSize = kLabelSize;
    const double lineHeight = std::max(style.lineHeight(), _item.icon ? kIconSize : 0.0);
    double content = fm.horizontalAdvance(_item.label);
    if (_item.icon)
        content += kIconSize + kIconGap;
    const int width =
        std::max(kMinWidth, static_cast<int>(std::ceil(kInset + content + kTrailingInset)));
    return {width, static_cast<int>(std::ceil(kInset * 2 + lineHeight))};
}

// Lets a layout narrow the entry to kMinWidth however long its label is; paintEvent then elides
// the text.
QSize PopupMenuEntry::minimumSizeHint() const {
    return {kMinWidth, sizeHint().height()};
}

void PopupMenuEntry::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void PopupMenuEntry::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void PopupMenuEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card clips its entries with its rounded outline: an entry at a corner follows it.
    QPainterPath area;
    area.addRect(QRectF(rect()));
    if (const CommonPopupMenu* menu = enclosingPopupMenu(this))
        area = area.intersected(menu->cardPath(this));
    p.fillPath(area, backgroundColor());
    const QColor fg = foregroundColor();
    // The layer is the foreground colour at a low alpha, so it follows danger entries too. Pressed
    // wins over hovered.
    if (isEnabled() && (isDown() || underMouse())) {
        QColor layer = fg;
        layer.setAlphaF(static_cast<float>(isDown() ? kPressedLayer : kHoverLayer));
        p.fillPath(area, layer);
    }
    QRectF content = QRectF(rect()).adjusted(kInset, kInset, -kTrailingInset, -kInset);
    if (_item.icon) {
        const QRectF iconRect(content.left(), content.center().y() - kIconSize / 2, kIconSize,
                              kIconSize);
        MaterialIcon::paint(p, iconRect, _item.icon->name, kIconSize, fg);
        content.setLeft(content.left() + kIconSize + kIconGap);
    }
    const QFont font = labelFont();
    p.setFont(font);
    p.setPen(fg);
    // At a width of 200 the label has 200 - 16 - 64 = 120, or 85 after an icon and its gap. The
    // clamp covers an entry squeezed below its insets, where the width would turn negative.
    const QString label =
        QFontMetricsF(font).elidedText(_item.label, Qt::ElideRight, std::max(0.0, content.width()));
    p.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, label);
}

// Both faces of the slide are made up front: the column of entries, and a holder that stays empty
// until openSubMenu fills it. Dividers go between entries, so three entries get two and a single
// entry gets none.
CommonPopupMenuItems::CommonPopupMenuItems(QList<PopupMenuItemData> items, CommonPopupMenu* menu,
                                           QWidget* parent)
    : QWidget(parent), _menu(menu) {
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* entry = new PopupMenuEntry(items[i], column);
        connect(entry, &QAbstractButton::clicked, this, [this, entry] { entryPressed(entry); });
        columnLayout->addWidget(entry);
        _entries << entry;
        if (i + 1 < items.size()) {
            columnLayout->addWidget(new Divider(0, column));
            ++_dividers;
        }
    }
    _subMenuHolder = new QWidget;
    _subMenuLayout = new QVBoxLayout(_subMenuHolder);
    _subMenuLayout->setContentsMargins(0, 0, 0, 0);
    _subMenuLayout->setSpacing(0);

    _slide = new AnimatedCrossSlide(column, _subMenuHolder, CrossSlideState::showFirst, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_slide);
}

QSize CommonPopupMenuItems::sizeHint() const {
    return _slide->sizeHint();
}

void CommonPopupMenuItems::entryPressed(PopupMenuEntry* entry) {
    // A copy, so the data stays valid even if closing the menu or running the action destroys the
    // entry.
    const PopupMenuItemData item = entry->item();
    if (item.opensSubMenu()) {
        openSubMenu(item);
        return;
    }
    if (_menu)
        _menu->choose(item);
    else if (item.onPressed)
        item.onPressed();
}

// Builds the sub-menu anew for the given entry, then slides to it. The nested view can open a
// further level inside itself through this same method.
void CommonPopupMenuItems::openSubMenu(const PopupMenuItemData& item) {
    // The previous sub-menu outlives closeSubMenu and is dropped when the next one opens.
    // deleteLater puts its destruction off until control is back in the event loop.
    if (_subMenu)
        _subMenu->deleteLater();
    _subMenu = new QWidget(_subMenuHolder);
    auto* column = new QVBoxLayout(_subMenu);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 0, 2);
    header->setSpacing(4);
    _backButton = new PopupSubMenuBackButton(_subMenu);
    connect(_backButton, &QAbstractButton::clicked, this, &CommonPopupMenuItems::closeSubMenu);
    header->addWidget(_backButton);
    _subMenuTitle = item.label;
    if (!_subMenuTitle.isEmpty()) {
        auto* title = new QLabel(_subMenuTitle, _subMenu);
        // Left to itself, QLabel guesses the format and could render a label containing tags as
        // rich text.
        title->setTextFormat(Qt::PlainText);
        const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText,
                         ColorExtension::opacity80(scheme.color(&ColorRoles::onSurfaceVariant)));
        title->setPalette(palette);
        title->setFont(AppTheme::of(this).textTheme.bodySmall.toFont());
        header->addWidget(title, 1);
    } else {
        header->addStretch(1);
    }
    column->addLayout(header);
    _subItems = new CommonPopupMenuItems(item.subItems, _menu, _subMenu);
    column->addWidget(_subItems);
    _subMenuLayout->addWidget(_subMenu);
    // A child created under a parent already on screen starts hidden, and layouts give hidden
    // widgets no space. Showing it here lets the holder's size hint count it before the slide
    // starts.
    _subMenu->show();
    _subMenuHolder->updateGeometry();
    _subMenuOpen = true;
    _slide->setCrossSlideState(CrossSlideState::showSecond);
}

// Leaves the sub-menu's widgets in place, so there is still something to show on the way back and
// subMenuItems() keeps pointing at the last level opened. subMenuOpen() turns false at once,
// whatever the slide is doing.
void CommonPopupMenuItems::closeSubMenu() {
    _subMenuOpen = false;
    _slide->setCrossSlideState(CrossSlideState::showFirst);
}

// SetFixedSize ties the menu to its layout's size hint, so the card resizes itself when the
// entries' hint changes. The margins make room for the shadow, since a widget cannot paint outside
// its own rectangle.
CommonPopupMenu::CommonPopupMenu(QList<PopupMenuItemData> items, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    _items = new CommonPopupMenuItems(std::move(items), this, this);
    layout->addWidget(_items);
}

void CommonPopupMenu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _background = QPixmap();
}

QRect CommonPopupMenu::cardRect() const {
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

// Subtracting the widget's position in the menu moves the card into the widget's coordinates: for
// a widget at (14, 14) the card starts at its own (0, 0). Null and the menu itself get no shift.
QPainterPath CommonPopupMenu::cardPath(const QWidget* widget) const {
    const QPoint offset = widget && widget != this ? widget->mapTo(this, QPoint(0, 0)) : QPoint();
    return roundedSuperellipse(QRectF(cardRect()).translated(-offset), kCornerRadius);
}

QColor CommonPopupMenu::cardColor() const {
    return BuildContextExtension::colorScheme(this).color(&ColorRoles::surfaceContainer);
}

// Once close() has run, neither this object nor item may be read, so the action is called from its
// local copy. With a close handler set, an item without an action still closes the menu.
void CommonPopupMenu::choose(const PopupMenuItemData& item) {
    // Copies first: closing may take the menu away.
    const Callback<void()> action = item.onPressed;
    const std::function<void()> close = _close;
    if (close)
        close();
    if (action)
        action();
}

void CommonPopupMenu::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    const QColor shadow = BuildContextExtension::colorScheme(this).color(&ColorRoles::shadow);
    const QColor fill = cardColor();
    // The pixmap is sized in device pixels: a 228 by 128 menu at ratio 1.5 needs 342 by 192.
    // Checking that size and both colours also catches a change of pixel ratio or theme, which
    // resizeEvent does not see.
    if (_background.isNull() || _background.size() != size() * dpr || shadow != _shadowColor ||
        fill != _fillColor) {
        _shadowColor = shadow;
        _fillColor = fill;
        _background = QPixmap(size() * dpr);
        _background.setDevicePixelRatio(dpr);
        _background.fill(Qt::transparent);
        QPainter p(&_background);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath card = cardPath(this);
        paintElevationShadow(p, card, kElevation, shadow);
        p.fillPath(card, fill);
    }
    QPainter(this).drawPixmap(0, 0, _background);
}

// Elevation 12 gives 6 rings, drawn from spread 6 down to 1 with alpha rising from 0.0075 to
// 0.045, all moved down by 2. They reach 4 above the shape, 6 beside it and 8 below, which fits
// the menu's margin of 14. The computed alpha replaces the shadow colour's own.
void paintElevationShadow(QPainter& painter, const QPainterPath& shape, double elevation,
                          QColor shadow) {
    if (elevation <= 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Rings growing outwards and downwards, each faint, so they add up to a soft edge.
    const int rings = static_cast<int>(std::ceil(elevation / 2));
    for (int i = rings; i >= 1; --i) {
        const double spread = i;
        QColor c = shadow;
        c.setAlphaF(static_cast<float>(0.045 * (1.0 - static_cast<double>(i - 1) / rings)));
        painter.setBrush(c);
        QPainterPathStroker stroker;
        // The stroke is centred on the outline, so half its width, which is spread, lies outside
        // the shape.
        stroker.setWidth(spread * 2);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath grown =
            (stroker.createStroke(shape) + shape).translated(0, elevation / 6.0);
        // With the shape cut out, the rings leave the area under the card untinted.
        painter.drawPath(grown.subtracted(shape));
    }
    painter.restore();
}

}  // namespace ostrune
