#pragma once

#include <QProxyStyle>

#include "widgets/material/material_colors.h"

namespace ostrune {

enum class ButtonKind { filled, tonal, outlined, text, elevated };
enum class IconButtonKind { standard, filled, tonal, outlined };

// Colours of one button in one state, state layer included.
struct ButtonColors {
    QColor container;
    QColor content;
    QColor outline;  // transparent when the kind has none
};

ButtonColors buttonColors(ButtonKind kind, const ColorRoles& roles, const ControlState& state);
ButtonColors iconButtonColors(IconButtonKind kind, const ColorRoles& roles,
                              const ControlState& state);

// Draws the standard widgets in the colours of their scope: buttons, check boxes, radios,
// line edits, progress bars, focus rings and tooltips. Everything else is Fusion's.
class MaterialStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Spare room around a control's shape, where its keyboard focus ring goes.
    static constexpr int kFocusMargin = 4;
    static constexpr int kButtonHeight = 40;
    static constexpr int kCompactButtonHeight = 32;

    MaterialStyle();
    // The one instance the typed controls put on themselves; the application may set it too.
    static MaterialStyle* shared();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    void polish(QApplication* app) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    // Scroll bars: no arrows, a groove the whole length and a thumb in proportion.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos,
                                     const QWidget* widget = nullptr) const override;

    // Tooltips: the inverse surface with its text colour.
    static void applyTooltipPalette(const ColorRoles& roles);
    static ControlState stateOf(const QStyleOption* option);
    static bool keyboardFocus(const QStyleOption* option);
    // A 2-pixel ring in the primary colour around shape, drawn outside it.
    static void drawFocusRing(QPainter* painter, const QRectF& shape, double radius,
                              const ColorRoles& roles);
};

}  // namespace ostrune
