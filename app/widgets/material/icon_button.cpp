/*
 * Paints a round button around a single named icon, with size and colours worked out separately.
 * sizeHint derives the size from icon, padding and density, while paintEvent gathers the control
 * state and asks iconButtonColors for the colours of the button's kind. Setters that affect the
 * size also call updateGeometry; changing the icon name only repaints.
 */
#include "widgets/material/icon_button.h"

#include <QPainter>
#include <QStyleOption>

#include "theme/material_icon.h"
#include "widgets/material/material_colors.h"

namespace ostrune {

namespace {

constexpr int kIconButtonMin = 40;
constexpr int kCompactIconButtonMin = 32;

}  // namespace

IconButton::IconButton(IconButtonKind kind, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), _kind(kind), _iconName(iconName) {
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

IconButton::IconButton(IconButtonKind kind, const IconButtonData& data, QWidget* parent)
    : IconButton(kind, data.icon.name, parent) {
    setEnabled(static_cast<bool>(data.onPressed));
    // The handler is copied into the connection, so data need not outlive the constructor. It is
    // tested again at the click because a button without one can still be enabled later.
    connect(this, &QAbstractButton::clicked, this, [handler = data.onPressed] {
        if (handler)
            handler();
    });
}

void IconButton::setIconName(const QString& name) {
    _iconName = name;
    update();
}

void IconButton::setIconSize(double size) {
    _iconSize = std::max(1.0, size);
    updateGeometry();
    update();
}

void IconButton::setCompact(bool compact) {
    _compact = compact;
    updateGeometry();
    update();
}

void IconButton::setPadding(int horizontal, int vertical) {
    _padH = std::max(0, horizontal);
    _padV = std::max(0, vertical);
    updateGeometry();
    update();
}

QSize IconButton::sizeHint() const {
    // Compact density takes 8 off the minimum both ways and off the vertical padding only.
    const int minimum = _compact ? kCompactIconButtonMin : kIconButtonMin;
    const int padV = _compact ? std::max(0, _padV - 8) : _padV;
    const int icon = static_cast<int>(std::ceil(_iconSize));
    // The minimum wins over a small icon: compact with the defaults gives 24 + 16 = 40 wide, but
    // 24 + 0 is raised to 32 high. A fractional icon size is rounded up first, so 20.5 counts as
    // 21.
    return {std::max(minimum, icon + 2 * _padH), std::max(minimum, icon + 2 * padV)};
}

void IconButton::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    if (isDown())
        option.state |= QStyle::State_Sunken;
    const ControlState state = MaterialStyle::stateOf(&option);
    const ColorRoles& roles = materialRoles(this);
    const ButtonColors colours = iconButtonColors(_kind, roles, state);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Half the shorter side rounds the ends fully: a circle at 40 × 40, a pill with radius 16 at
    // 40 × 32.
    const double radius = std::min(box.width(), box.height()) / 2;
    p.setPen(colours.outline.alpha() ? QPen(colours.outline, 1.0) : QPen(Qt::NoPen));
    p.setBrush(colours.container);
    // With an outline the box shrinks by half the pen width, so the line stays inside the widget.
    p.drawRoundedRect(colours.outline.alpha() ? box.adjusted(0.5, 0.5, -0.5, -0.5) : box, radius,
                      radius);
    MaterialIcon::paint(p, box, _iconName, _iconSize, colours.content);
    if (state.focused)
        MaterialStyle::drawFocusRing(&p, box.adjusted(2, 2, -2, -2), radius - 2, roles);
}

}  // namespace ostrune
