/*
 * Paints an icon button whose label folds away under one animated share. setExtended sets the
 * target and starts the controller; each tick makes the layout read sizeHint again and repaints,
 * so width and label opacity follow the same value. That value can overshoot 0 and 1, so each use
 * of it guards its own range.
 */
#include "widgets/material/floating_action_button.h"

#include <QPainter>
#include <QStyleOption>

#include "theme/material_icon.h"
#include "theme/theme_font.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kFoldDuration{200};
constexpr double kFabIconSize = 24;
constexpr double kFoldedOpacity = 0.4;

}  // namespace

FloatingActionButton::FloatingActionButton(const QString& iconName, const QString& label,
                                           QWidget* parent)
    : QAbstractButton(parent),
      _iconName(iconName),
      _fold(new AnimationController(this, kFoldDuration, std::nullopt, 1.0)) {
    setText(label);
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followThemeFont(this, &TextTheme::labelLarge);
    connect(_fold, &AnimationController::valueChanged, this, [this] {
        updateGeometry();
        update();
    });
}

void FloatingActionButton::setExtended(bool extended) {
    if (extended == _extended)
        return;
    // This holds the target, not the progress: during a fold isExtended is already false while
    // labelShare is still on its way to 0.
    _extended = extended;
    _fold->animateTo(extended ? 1.0 : 0.0, kFoldDuration, Curves::easeOutBack());
}

double FloatingActionButton::labelShare() const {
    return _fold->value();
}

double FloatingActionButton::labelWidth() const {
    if (text().isEmpty())
        return 0;
    // The gap counts as part of the label, so it folds away too and an empty label leaves no stray
    // space.
    return kLabelGap + QFontMetricsF(font()).horizontalAdvance(text());
}

QSize FloatingActionButton::sizeHint() const {
    // ease-out-back overshoots: the width may pass the full label for a moment, never below
    // the icon alone.
    const double label = std::max(0.0, labelWidth() * _fold->value());
    // Folded, 16 + 24 + 16 gives 56, equal to the height, so the button is square. A label 60 wide
    // adds 68 in full, or 34 at a share of 0.5, for a width of 90.
    const int width = static_cast<int>(std::ceil(2 * kPadding + kFabIconSize + label));
    return {std::max(width, kHeight), kHeight};
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    if (isDown())
        option.state |= QStyle::State_Sunken;
    const ControlState state = MaterialStyle::stateOf(&option);
    const ColorRoles& roles = materialRoles(this);
    QColor container = roleColor(roles.primaryContainer);
    QColor content = roleColor(roles.onPrimaryContainer);
    if (!state.enabled) {
        container = withAlpha(roles.onSurface, StateOpacity::disabledContainer);
        content = withAlpha(roles.onSurface, StateOpacity::disabledContent);
    } else if (const double share = stateLayerOpacity(state); share > 0) {
        // The state layer is blended into the container colour, so a single fill draws both.
        container = overlay(container, content, share);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const double radius = 16;
    p.setPen(Qt::NoPen);
    p.setBrush(container);
    p.drawRoundedRect(box, radius, radius);
    if (state.focused)
        MaterialStyle::drawFocusRing(&p, box.adjusted(2, 2, -2, -2), radius - 2, roles);
    const QRectF icon(kPadding, (height() - kFabIconSize) / 2, kFabIconSize, kFabIconSize);
    MaterialIcon::paint(p, icon, _iconName, kFabIconSize, content);
    const double shown = _fold->value();
    if (text().isEmpty() || shown <= 0)
        return;
    // The label is cut by the button's right padding as the button narrows.
    p.setClipRect(QRectF(0, 0, width() - kPadding, height()));
    // Half folded gives 0.4 + 0.6 * 0.5 = 0.7; the clamp holds the overshoot to full opacity.
    p.setOpacity(kFoldedOpacity + (1 - kFoldedOpacity) * std::clamp(shown, 0.0, 1.0));
    p.setPen(content);
    p.setFont(font());
    // The text keeps its full-width box at x = 48 while folding, so it does not shift or reflow;
    // only the clip moves.
    p.drawText(QRectF(icon.right() + kLabelGap, 0, labelWidth(), height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace ostrune
