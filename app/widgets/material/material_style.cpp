/*
 * Works out Material button colours and paints Qt's standard controls with them on top of Fusion.
 * Drawing code fetches the colour roles for its widget, turns the option's flags into a
 * ControlState and derives its colours from the two. Measuring and drawing depend on each other:
 * pixelMetric() and sizeFromContents() reserve the space in which drawPrimitive() and
 * drawControl() centre or inset their shapes, so a margin changed on one side must change on the
 * other. Dynamic properties on the widget select the button kind, the compact size and round check
 * boxes. Elements without a case here go to QProxyStyle.
 */
#include "widgets/material/material_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

#include "widgets/material/material_props.h"

namespace ostrune {

namespace {

// Side of the square that pixelMetric() reports for an indicator. The mark inside is 18 or 20
// pixels; the rest is room for the state layer and the focus ring.
constexpr int kMaterialIndicatorBox = 40;
constexpr int kMaterialCompactIndicatorBox = 32;
constexpr double kCheckBoxSize = 18;
constexpr double kRadioSize = 20;

bool isCompactWidget(const QWidget* widget) {
    return widget && widget->property(kCompactProperty).toBool();
}

// The property on the widget wins over the button's own flags. Its integer is cast straight to
// ButtonKind, so whoever sets it must store an enumerator's value. With neither a property nor an
// option the result is text.
ButtonKind buttonKindOf(const QWidget* widget, const QStyleOptionButton* option) {
    if (widget) {
        const QVariant kind = widget->property(kButtonKindProperty);
        // An absent property gives an invalid QVariant, which keeps it distinct from a stored 0,
        // the value of ButtonKind::filled.
        if (kind.isValid())
            return static_cast<ButtonKind>(kind.toInt());
    }
    // Plain buttons: the default one filled, the rest flat.
    return option && (option->features & QStyleOptionButton::DefaultButton) ? ButtonKind::filled
                                                                            : ButtonKind::text;
}

QColor disabledContent(const ColorRoles& roles) {
    return withAlpha(roles.onSurface, StateOpacity::disabledContent);
}

QColor disabledContainer(const ColorRoles& roles) {
    return withAlpha(roles.onSurface, StateOpacity::disabledContainer);
}

// The points are fractions of the box, so the tick scales with it. In an 18 pixel box at the
// origin it runs from (3.96, 9.36) down to (7.56, 12.96) and up to (14.04, 5.76). Pen and brush
// stay changed afterwards, so the caller has to save and restore the painter.
void drawMaterialCheckMark(QPainter* p, const QRectF& box, const QColor& colour) {
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    path.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.32);
    p->setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
}

// The circle of the state layer around an indicator, and the indicator's own box in its middle.
void drawIndicatorStateLayer(QPainter* p, const QRectF& box, const QColor& content, double share) {
    if (share <= 0)
        return;
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(content.rgba(), share));
    p->drawEllipse(box);
}

}  // namespace

// Picks the resting colours of the kind first, then replaces them for a disabled control or tints
// the container for an active one. drawControl() reads an outline with zero alpha as no outline,
// which is why kinds without one carry Qt::transparent.
ButtonColors buttonColors(ButtonKind kind, const ColorRoles& roles, const ControlState& state) {
    ButtonColors c;
    switch (kind) {
        case ButtonKind::filled:
            c = {roleColor(roles.primary), roleColor(roles.onPrimary), Qt::transparent};
            break;
        case ButtonKind::tonal:
            c = {roleColor(roles.secondaryContainer), roleColor(roles.onSecondaryContainer),
                 Qt::transparent};
            break;
        case ButtonKind::outlined:
            c = {Qt::transparent, roleColor(roles.primary), roleColor(roles.outline)};
            break;
        case ButtonKind::text:
            c = {Qt::transparent, roleColor(roles.primary), Qt::transparent};
            break;
        case ButtonKind::elevated:
            c = {roleColor(roles.surfaceContainerLow), roleColor(roles.primary), Qt::transparent};
            break;
    }
    // Returning before the state layer keeps a disabled button under the pointer from being
    // tinted. Kinds with a fill get one based on onSurface, while outlined and text stay
    // see-through.
    if (!state.enabled) {
        const bool hasFill =
            kind == ButtonKind::filled || kind == ButtonKind::tonal || kind == ButtonKind::elevated;
        c.container = hasFill ? disabledContainer(roles) : QColor(Qt::transparent);
        c.content = disabledContent(roles);
        if (kind == ButtonKind::outlined)
            c.outline = disabledContainer(roles);
        return c;
    }
    // The layer takes the content colour: onPrimary over primary for a filled button, primary over
    // transparent for a text button.
    if (const double share = stateLayerOpacity(state); share > 0)
        c.container = overlay(c.container, c.content, share);
    return c;
}

// Takes the same steps as buttonColors() with other roles: standard and outlined icons are drawn
// in onSurfaceVariant rather than primary.
ButtonColors iconButtonColors(IconButtonKind kind, const ColorRoles& roles,
                              const ControlState& state) {
    ButtonColors c;
    switch (kind) {
        case IconButtonKind::standard:
            c = {Qt::transparent, roleColor(roles.onSurfaceVariant), Qt::transparent};
            break;
        case IconButtonKind::filled:
            c = {roleColor(roles.primary), roleColor(roles.onPrimary), Qt::transparent};
            break;
        case IconButtonKind::tonal:
            c = {roleColor(roles.secondaryContainer), roleColor(roles.onSecondaryContainer),
                 Qt::transparent};
            break;
        case IconButtonKind::outlined:
            c = {Qt::transparent, roleColor(roles.onSurfaceVariant), roleColor(roles.outline)};
            break;
    }
    if (!state.enabled) {
        const bool hasFill = kind == IconButtonKind::filled || kind == IconButtonKind::tonal;
        c.container = hasFill ? disabledContainer(roles) : QColor(Qt::transparent);
        c.content = disabledContent(roles);
        if (kind == IconButtonKind::outlined)
            c.outline = disabledContainer(roles);
        return c;
    }
    if (const double share = stateLayerOpacity(state); share > 0)
        c.container = overlay(c.container, c.content, share);
    return c;
}

// QProxyStyle takes ownership of the Fusion style passed to it.
MaterialStyle::MaterialStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Creates the style on first use and returns that object afterwards. The QPointer turns null when
// the application deletes its child, so a later call builds a new instance instead of returning a
// dangling pointer. QWidget::setStyle() does not take ownership, and widgets share this object, so
// a caller must not delete it.
MaterialStyle* MaterialStyle::shared() {
    // Owned by the application, so it goes before the application does.
    static QPointer<MaterialStyle> instance;
    if (!instance) {
        instance = new MaterialStyle;
        if (qApp)
            instance->setParent(qApp);
    }
    return instance;
}

void MaterialStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // WA_Hover makes Qt repaint the widget when the pointer enters or leaves. Without it the hover
    // colours could stay stale until something else caused a repaint.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void MaterialStyle::unpolish(QWidget* widget) {
    QProxyStyle::unpolish(widget);
}

// Qt calls this when the style is set on the application, not when it is set on a single widget,
// so shared() alone does not change the tooltip colours.
void MaterialStyle::polish(QApplication* app) {
    QProxyStyle::polish(app);
    applyTooltipPalette(materialRoles(nullptr));
}

// Starts from the current tooltip palette so that roles not set here keep their colours. The
// ToolTip and Window pairs get the same two colours, so text and background match whichever pair a
// tip uses.
void MaterialStyle::applyTooltipPalette(const ColorRoles& roles) {
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, roleColor(roles.inverseSurface));
    tips.setColor(QPalette::ToolTipText, roleColor(roles.onInverseSurface));
    tips.setColor(QPalette::Window, roleColor(roles.inverseSurface));
    tips.setColor(QPalette::WindowText, roleColor(roles.onInverseSurface));
    QToolTip::setPalette(tips);
}

// The option must not be null. Here focused means keyboard focus, so code that cares about plain
// focus, such as the line edit panel, tests State_HasFocus itself.
ControlState MaterialStyle::stateOf(const QStyleOption* option) {
    ControlState s;
    s.enabled = option->state & State_Enabled;
    s.hovered = option->state & State_MouseOver;
    s.pressed = option->state & State_Sunken;
    s.focused = keyboardFocus(option);
    return s;
}

// Both flags are needed: State_HasFocus alone is also set after a mouse click, which should not
// bring up a ring.
bool MaterialStyle::keyboardFocus(const QStyleOption* option) {
    return (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
}

// The pen is centred 2 pixels outside shape, so the stroke covers 1 to 3 pixels beyond it and fits
// within the 4 of kFocusMargin. The radius grows by the same 2 to keep the corners concentric. The
// painter's state is saved, so this can be called in the middle of other drawing.
void MaterialStyle::drawFocusRing(QPainter* p, const QRectF& shape, double radius,
                                  const ColorRoles& roles) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(roleColor(roles.primary), 2.0));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(shape.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    p->restore();
}

// Qt still composes a whole check box, radio button or line edit and calls back here for its
// parts. The cases below return without the base call, since Fusion would otherwise paint its own
// version as well.
void MaterialStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                                  const QWidget* widget) const {
    switch (element) {
        case PE_FrameFocusRect: {
            // Rings are drawn with the shapes they go around; a bare request gets a plain ring.
            if (keyboardFocus(option) && !qobject_cast<const QAbstractButton*>(widget))
                drawFocusRing(p, QRectF(option->rect).adjusted(2, 2, -2, -2), 4,
                              materialRoles(widget));
            return;
        }
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            const ColorRoles& roles = materialRoles(widget);
            const ControlState state = stateOf(option);
            const bool on = option->state & State_On;
            // State_NoChange marks a partly checked box. It is filled like a checked one but
            // carries a dash instead of the tick.
            const bool partly = option->state & State_NoChange;
            const bool radio = element == PE_IndicatorRadioButton;
            const bool round = radio || (widget && widget->property(kCircularProperty).toBool());
            const QRectF area(option->rect);
            const double size = radio ? kRadioSize : kCheckBoxSize;
            // Centres the mark in the reserved square: in a 40 pixel area an 18 pixel check box
            // starts 11 pixels in and a 20 pixel radio 10 pixels in.
            const QRectF box(area.center().x() - size / 2, area.center().y() - size / 2, size,
                             size);
            const QColor active = state.enabled ? roleColor(roles.primary) : disabledContent(roles);
            const QColor idle =
                state.enabled ? roleColor(roles.onSurfaceVariant) : disabledContent(roles);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            // Painted first so that it lies beneath the mark. It fills the whole area, not just
            // the box.
            drawIndicatorStateLayer(p, area, (on || partly) ? active : idle,
                                    stateLayerOpacity(state));
            if (radio) {
                p->setPen(QPen(on ? active : idle, 2.0));
                p->setBrush(Qt::NoBrush);
                // Half of the 2 pixel pen falls outside the path, so the inset of 1 keeps the
                // outer diameter at 20.
                p->drawEllipse(box.adjusted(1, 1, -1, -1));
                if (on) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(active);
                    p->drawEllipse(box.center(), 5.0, 5.0);
                }
            } else if (on || partly) {
                p->setPen(Qt::NoPen);
                p->setBrush(active);
                if (round)
                    p->drawEllipse(box);
                else
                    p->drawRoundedRect(box, 2, 2);
                // A disabled box is filled from onSurface instead of primary, so its mark changes
                // from onPrimary to surface.
                const QColor mark =
                    state.enabled ? roleColor(roles.onPrimary) : roleColor(roles.surface);
                if (partly) {
                    p->setPen(QPen(mark, 2.0));
                    p->drawLine(QPointF(box.left() + 4, box.center().y()),
                                QPointF(box.right() - 4, box.center().y()));
                } else {
                    drawMaterialCheckMark(p, box, mark);
                }
            } else {
                p->setPen(QPen(idle, 2.0));
                p->setBrush(Qt::NoBrush);
                const QRectF inner = box.adjusted(1, 1, -1, -1);
                if (round)
                    p->drawEllipse(inner);
                else
                    p->drawRoundedRect(inner, 2, 2);
            }
            // A 40 pixel area gives a 32 pixel circle of radius 16. The ring then ends 19 pixels
            // from the centre, inside the area's 20; in a compact area it ends at 15 of 16.
            if (state.focused)
                drawFocusRing(p, area.adjusted(4, 4, -4, -4), (area.width() - 8) / 2, roles);
            p->restore();
            return;
        }
        case PE_PanelLineEdit: {
            const ColorRoles& roles = materialRoles(widget);
            const ControlState state = stateOf(option);
            // Focus from a mouse click counts here too, unlike state.focused, because an edited
            // field has to stand out however it was reached.
            const bool focused = option->state & State_HasFocus;
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            // Disabled outranks focus and focus outranks hover, so a focused field keeps its
            // primary border under the pointer.
            QColor border = roleColor(focused ? roles.primary : roles.outline);
            if (!state.enabled)
                border = disabledContainer(roles);
            else if (state.hovered && !focused)
                border = roleColor(roles.onSurface);
            const double width = focused ? 2.0 : 1.0;
            p->setPen(QPen(border, width));
            p->setBrush(Qt::NoBrush);
            // Moving the path in by half the pen width, 0.5 or 1 pixel, keeps the stroke inside
            // the rectangle.
            const double inset = width / 2;
            p->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 4, 4);
            p->restore();
            return;
        }
        case PE_FrameLineEdit:
            return;  // the panel draws the outline
        case PE_PanelTipLabel: {
            const ColorRoles& roles = materialRoles(widget);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(roleColor(roles.inverseSurface));
            p->drawRoundedRect(QRectF(option->rect), 4, 4);
            p->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, p, widget);
    }
}

// An option of an unexpected type breaks out of the switch and reaches the QProxyStyle call at the
// end. Cases that did their own drawing return before it.
void MaterialStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                                const QWidget* widget) const {
    switch (element) {
        case CE_PushButton: {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (!button)
                break;
            const ColorRoles& roles = materialRoles(widget);
            const ControlState state = stateOf(option);
            const ButtonKind kind = buttonKindOf(widget, button);
            const ButtonColors colours = buttonColors(kind, roles, state);
            // Takes back the margin that sizeFromContents() added. A button 48 pixels high gives a
            // shape of 40 with a radius of 20, so its ends are half circles.
            const QRectF shape =
                QRectF(option->rect)
                    .adjusted(kFocusMargin, kFocusMargin, -kFocusMargin, -kFocusMargin);
            const double radius = shape.height() / 2;
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            if (kind == ButtonKind::elevated && state.enabled) {
                // A soft edge below the surface stands for the elevation.
                const int lift = state.hovered && !state.pressed ? 2 : 1;
                // The shifted copies go under the container, which leaves their lower edge
                // showing. A lift of 2 draws offsets 2 and 1, and the shadow is denser where they
                // overlap. Pressing brings the lift back to 1.
                for (int i = lift; i >= 1; --i) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(withAlpha(roles.shadow, 0.12));
                    p->drawRoundedRect(shape.translated(0, i), radius, radius);
                }
            }
            p->setPen(colours.outline.alpha() ? QPen(colours.outline, 1.0) : QPen(Qt::NoPen));
            p->setBrush(colours.container);
            // An outlined shape is inset by 0.5 so that its 1 pixel stroke keeps to the same
            // bounds as the other kinds.
            p->drawRoundedRect(
                colours.outline.alpha() ? shape.adjusted(0.5, 0.5, -0.5, -0.5) : shape, radius,
                radius);
            QRectF content = shape;
            if (!button->icon.isNull()) {
                const QSize iconSize = button->iconSize;
                // Measures with the widget's font, which is also set on the painter before the
                // text is drawn, so both widths agree.
                const QFontMetrics fm(widget ? widget->font() : p->font());
                const double textWidth =
                    button->text.isEmpty() ? 0 : fm.horizontalAdvance(button->text) + 8;
                // The icon is placed as the start of a centred group. An 18 pixel icon with 50
                // pixels of text makes 18 + 58 = 76, so it starts 38 pixels left of the centre.
                // Without text there is no gap and the icon itself is centred.
                const double total = iconSize.width() + textWidth;
                const QRectF iconRect(shape.center().x() - total / 2,
                                      shape.center().y() - iconSize.height() / 2.0,
                                      iconSize.width(), iconSize.height());
                button->icon.paint(p, iconRect.toRect());
                content.setLeft(iconRect.right() + 8);
                content.setWidth(textWidth);
            }
            p->setPen(colours.content);
            if (widget)
                p->setFont(widget->font());
            p->drawText(content, Qt::AlignCenter | Qt::TextSingleLine, button->text);
            if (state.focused)
                drawFocusRing(p, shape, radius, roles);
            p->restore();
            return;
        }
        case CE_CheckBoxLabel:
        case CE_RadioButtonLabel: {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (!button)
                break;
            const ColorRoles& roles = materialRoles(widget);
            p->save();
            p->setPen(option->state & State_Enabled ? roleColor(roles.onSurface)
                                                    : disabledContent(roles));
            p->drawText(option->rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                        button->text);
            p->restore();
            return;
        }
        // Track and fill are both painted here and the base is not called, so no percentage text
        // appears.
        case CE_ProgressBar: {
            const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
            if (!bar)
                break;
            const ColorRoles& roles = materialRoles(widget);
            const QRectF r(option->rect.left(), option->rect.center().y() - 2, option->rect.width(),
                           4);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(roleColor(roles.surfaceContainerHighest));
            p->drawRoundedRect(r, 2, 2);
            // Widened to 64 bits because extreme bounds can overflow an int difference. A span of
            // 0, as when both bounds are 0, has no share to compute, so just the track is drawn.
            const qint64 span = qint64(bar->maximum) - bar->minimum;
            if (span > 0) {
                // With bounds 0 and 200, a progress of 50 gives 0.25, a quarter of the track. A
                // reset QProgressBar has a value below its minimum, and the clamp keeps that from
                // giving a negative width.
                const double share = double(bar->progress - bar->minimum) / double(span);
                p->setBrush(roleColor(roles.primary));
                p->drawRoundedRect(
                    QRectF(r.left(), r.top(), r.width() * std::clamp(share, 0.0, 1.0), r.height()),
                    2, 2);
            }
            p->restore();
            return;
        }
        case CE_FocusFrame:
            return;
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, p, widget);
}

QSize MaterialStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        const ButtonKind kind = buttonKindOf(widget, button);
        const bool compact = isCompactWidget(widget);
        // Compact outranks the kind: a compact button gets 8 pixels a side whether it is flat or
        // filled.
        const int padding = compact ? 8 : (kind == ButtonKind::text ? 12 : 24);
        const int height = compact ? kCompactButtonHeight : kButtonHeight;
        int width = size.width() + 2 * padding;
        // Makes room for the gap between icon and text in drawControl(); an icon alone has none.
        if (button && !button->icon.isNull() && !button->text.isEmpty())
            width += 8;
        // The minimum applies to the visible shape, so the focus margin is added after it. A text
        // button with 30 pixels of content gets 30 + 24 = 54, raised to 64, then 72 with both
        // margins; its height is 40 + 8 = 48.
        return {std::max(width, compact ? 48 : 64) + 2 * kFocusMargin, height + 2 * kFocusMargin};
    }
    if (type == CT_ProgressBar)
        return {size.width(), 4};
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int MaterialStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    switch (metric) {
        // Width and height share one value, so the area is square and its state layer a circle.
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return isCompactWidget(widget) ? kMaterialCompactIndicatorBox : kMaterialIndicatorBox;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 4;
        // The label of a pressed button stays in place; the state layer shows the press instead.
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical:
            return 0;
        case PM_DefaultFrameWidth:
            // Other widgets, and calls without a widget, keep Fusion's frame width.
            if (qobject_cast<const QLineEdit*>(widget))
                return 2;
            return QProxyStyle::pixelMetric(metric, option, widget);
        case PM_ScrollBarExtent:
            return 6;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int MaterialStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay)
        return 300;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect MaterialStyle::subElementRect(SubElement element, const QStyleOption* option,
                                    const QWidget* widget) const {
    if (element == SE_LineEditContents)
        return option->rect.adjusted(12, 0, -12, 0);
    return QProxyStyle::subElementRect(element, option, widget);
}

// Splits a scroll bar into three pieces, before the thumb, the thumb and after it, that cover the
// length without gap or overlap. Offsets are worked out along the bar's axis, and span() turns
// them into rectangles for either orientation.
QRect MaterialStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl sub, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const bool vertical = bar->orientation == Qt::Vertical;
    const QRect r = option->rect;
    const int length = vertical ? r.height() : r.width();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    constexpr int kMinThumb = 24;
    int thumbLength = length;
    // The thumb's share of the bar is the page's share of the whole content. Length 200, range 300
    // and page step 100 give 200 * 100 / 400 = 50; a range of 1900 would give 10, raised to 24.
    // The product is 64-bit to avoid overflow. std::min keeps the lower bound from passing the
    // upper one on a bar shorter than 24, as std::clamp requires. With no range the thumb fills
    // the bar.
    if (range > 0)
        thumbLength = std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)),
                                 std::min(kMinThumb, length), length);
    // The thumb travels over the length it does not fill. With a thumb of 50 on a bar of 200 that
    // is 150, so position 150 in a range of 0 to 300 starts it at 75.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - thumbLength, bar->upsideDown);
    auto span = [&](int from, int size) {
        return vertical ? QRect(r.left(), r.top() + from, r.width(), size)
                        : QRect(r.left() + from, r.top(), size, r.height());
    };
    switch (sub) {
        case SC_ScrollBarSlider:
            return span(start, thumbLength);
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + thumbLength, length - start - thumbLength);
        // Arrow buttons end up here; an empty rectangle gives them no space and contains no point
        // to hit.
        default:
            return {};
    }
}

QStyle::SubControl MaterialStyle::hitTestComplexControl(ComplexControl control,
                                                        const QStyleOptionComplex* option,
                                                        const QPoint& pos,
                                                        const QWidget* widget) const {
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // Uses the rectangles from subControlRect(), so hits agree with the layout. The groove is left
    // out because it contains the other three and would say nothing about which one was hit.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    return SC_None;
}

}  // namespace ostrune
