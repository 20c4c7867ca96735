/*
 * Draws and sizes a rounded chip by hand on top of QAbstractButton, which tracks presses and emits
 * the clicked signal that runs the stored callback. hitButton decides which points count as a
 * press: the whole chip, or just the area round the close icon of a deletable one. The size hint
 * and the painting add up the same paddings, icons and label font, so a change to one has to be
 * matched in the other or labels get elided. Fonts and colours are looked up again at each paint,
 * not kept.
 */
#include "widgets/card/common_chip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/material/material_colors.h"

namespace ostrune {

namespace {

constexpr int kChipSidePadding = 8;
// Around the label, each side.
constexpr int kChipLabelPadding = 4;
constexpr double kChipRadius = 8;

}  // namespace

CommonChip::CommonChip(const QString& label, std::function<void()> onPressed, ChipType type,
                       std::optional<QString> avatarIcon, std::optional<TextStyle> labelStyle,
                       QWidget* parent)
    : QAbstractButton(parent),
      _type(type),
      _onPressed(std::move(onPressed)),
      _avatar(std::move(avatarIcon)),
      _labelStyle(std::move(labelStyle)) {
    setText(label);
    setAttribute(Qt::WA_Hover);
    // Tracking delivers moves with no button held, which the close button's hover circle depends
    // on; an action chip gets by with the hover events.
    setMouseTracking(type == ChipType::delete_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(type == ChipType::action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // An empty callback leaves the chip clickable without effect.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_onPressed)
            _onPressed();
    });
}

QFont CommonChip::labelFont() const {
    const TextStyle base = BuildContextExtension::textTheme(this).labelLarge;
    if (!_labelStyle)
        return base.toFont();
    // A style without a font size borrows the theme's; its other fields are used as given, not
    // merged with the base.
    TextStyle style = *_labelStyle;
    if (!style.fontSize)
        style.fontSize = base.fontSize;
    return style.toFont();
}

QColor CommonChip::labelColor() const {
    if (_labelStyle && _labelStyle->color)
        return *_labelStyle->color;
    return BuildContextExtension::colorScheme(this).color(&ColorRoles::onSurfaceVariant);
}

QRect CommonChip::deleteRect() const {
    if (_type != ChipType::delete_)
        return {};
    // A deletable chip 100 wide and 32 high has its icon at x = 100 - 8 - 18 = 74 and y = (32 -
    // 18) / 2 = 7.
    return {width() - kChipSidePadding - kIconSize, (height() - kIconSize) / 2, kIconSize,
            kIconSize};
}

QSize CommonChip::sizeHint() const {
    const double textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // Rounding up keeps a fractional text width from eliding the label: a text 40.3 wide gives 16
    // + 8 + 41 = 65, and an avatar or close icon adds 18 more.
    int w = kChipSidePadding * 2 + 2 * kChipLabelPadding + int(std::ceil(textWidth));
    if (_avatar)
        w += kIconSize;
    if (_type == ChipType::delete_)
        w += kIconSize;
    return {w, kHeight};
}

// The close area reaches 4 past the icon on each side, so the 18 icon takes presses over a 26
// square. Hovering uses this same test.
bool CommonChip::hitButton(const QPoint& pos) const {
    // Only the close button presses a deletable chip.
    if (_type == ChipType::delete_)
        return deleteRect().adjusted(-4, -4, 4, 4).contains(pos);
    return rect().contains(pos);
}

void CommonChip::mouseMoveEvent(QMouseEvent* event) {
    const bool over = hitButton(event->position().toPoint());
    // Repaints when the pointer crosses the edge of the area, not at each move.
    if (over != _overDelete) {
        _overDelete = over;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

bool CommonChip::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        // No move event follows once the pointer has left, so without this reset the close circle
        // would stay painted.
        if (event->type() == QEvent::HoverLeave)
            _overDelete = false;
        update();
    }
    return QAbstractButton::event(event);
}

void CommonChip::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = BuildContextExtension::colorScheme(this).roles;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the whole width of the 1-wide outline inside the widget instead
    // of clipping its outer half.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor content = labelColor();
    if (_type == ChipType::action) {
        // One state layer at a time: pressed wins over focus, and focus over hover.
        const double share = isDown()       ? StateOpacity::pressed
                             : hasFocus()   ? StateOpacity::focus
                             : underMouse() ? StateOpacity::hover
                                            : 0.0;
        if (share > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(content.rgba(), share));
            painter.drawRoundedRect(shape, kChipRadius, kChipRadius);
        }
    }
    painter.setPen(QPen(roleColor(roles.outlineVariant), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, kChipRadius, kChipRadius);

    double x = kChipSidePadding;
    const double iconTop = (height() - kIconSize) / 2.0;
    if (_avatar) {
        MaterialIcon::paint(painter, QRectF(x, iconTop, kIconSize, kIconSize), *_avatar, kIconSize,
                            roleColor(roles.primary));
        x += kIconSize;
    }
    x += kChipLabelPadding;
    painter.setFont(labelFont());
    painter.setPen(content);
    const double right = _type == ChipType::delete_
                             ? deleteRect().left() - kChipLabelPadding
                             : width() - kChipSidePadding - kChipLabelPadding;
    // In a chip squeezed below its paddings and icons, right falls left of x; the width then stops
    // at 0 instead of going negative.
    const QRectF textRect(x, 0, std::max(0.0, right - x), height());
    painter.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, textRect.width()));
    if (_type == ChipType::delete_) {
        const QRectF del = deleteRect();
        // The circle is 24 across, so it stays inside the 26 square that takes presses.
        if (_overDelete || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                withAlpha(content.rgba(), isDown() ? StateOpacity::pressed : StateOpacity::hover));
            painter.drawEllipse(del.adjusted(-3, -3, 3, 3));
        }
        MaterialIcon::paint(painter, del, QStringLiteral("close"), kIconSize, content);
    }
}

}  // namespace ostrune
