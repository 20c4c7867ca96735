#pragma once

#include <QColor>
#include <QWidget>
#include <memory>

#include "theme/motion/tween.h"
#include "widgets/tab_bar/segmented_layout.h"

namespace ostrune {

class AnimationController;

// One segment of the tab bar: its label dimmed while pressed, shrunk while the thumb is dragged
// over it, bolder while highlighted. It takes no pointer events; the bar handles them all.
class TabBarSegment final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        bool pressed = false;
        bool highlighted = false;
        bool enabled = true;
        bool thumbDragging = false;
        bool operator==(const Look&) const = default;
    };

    static constexpr double kPressedOpacity = 0.2;
    static constexpr double kDraggedScale = 0.95;
    static constexpr int kFontPixelSize = 13;
    static constexpr int kHighlightedWeight = 600;
    static constexpr int kNormalWeight = 500;
    static constexpr QRgb kDisabledColor = 0x737A7A7A;

    TabBarSegment(QString text, int entryIndex, Look look, QWidget* parent);
    ~TabBarSegment() override;

    const QString& text() const { return _text; }
    int entryIndex() const { return _entryIndex; }
    const Look& look() const { return _look; }
    void setLook(const Look& look);
    void setLocation(SegmentLocation location);
    SegmentLocation location() const { return _location; }

    // Measured on the label at its bold weight, so highlighting never changes the size.
    SegmentIntrinsics intrinsics() const;

    double contentOpacity() const;
    double contentScale() const;
    int fontWeight() const;
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The theme's text colour is read when painting, so a new theme shows at once.
    struct LabelStyle {
        int weight;
        bool disabled;
    };
    QColor styleColor(const LabelStyle& style) const;
    QFont labelFont(int weight) const;
    LabelStyle targetStyle() const;
    double targetOpacity() const;
    bool shouldScale() const;

    QString _text;
    int _entryIndex;
    Look _look;
    SegmentLocation _location = SegmentLocation::inbetween;

    AnimationController* _fadeController;
    Tween<double> _fadeTween;
    AnimationController* _highlightPressScaleController;
    Tween<double> _highlightPressScaleTween;
    AnimationController* _styleController;
    LabelStyle _styleFrom;
    LabelStyle _styleTo;
};

}  // namespace ostrune
