#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <functional>
#include <optional>

#include "enum/enum.h"
#include "widgets/card/info.h"

class QPainter;

namespace ostrune {

struct ColorRoles;
class FadeScaleEnterBox;

// What a card gives the content that takes its colours from it.
struct CommonCardContentStyle {
    QColor foreground;
    QColor iconColor;
    double iconSize = 20;

    bool operator==(const CommonCardContentStyle&) const = default;

    // The nearest card's, or null outside any card.
    static const CommonCardContentStyle* of(const QWidget* widget);
    static bool dependOn(const QWidget* widget, QObject* context, std::function<void()> onChange);
};

// A card's colours in one state; no outline is a transparent one.
struct CommonCardColors {
    QColor background;
    QColor foreground;
    QColor iconColor;
    QColor outline;

    // From the scheme, the style, the flags and the interaction: active is hovered, focused or
    // pressed; a card without a press callback is never active.
    static CommonCardColors resolve(const ColorRoles& roles, CommonCardType type, bool selected,
                                    bool danger, bool enabled, bool active);
};

// The state layer over a card's fill, in its content colour: pressed over focused over hovered;
// transparent when none holds.
QColor commonCardStateLayer(const CommonCardColors& colors, bool pressed, bool focused,
                            bool hovered);

// Draws a card's look at the painter's origin: the rounded fill, the state layer and the outline
// a logical pixel inside the shape. Each look of one size is drawn once and then kept, so a list
// of many cards of one size costs a few drawings.
void paintCommonCardLook(QPainter& painter, const QSizeF& size, qreal devicePixelRatio,
                         const CommonCardColors& colors, const QColor& layer, double radius = 14);

struct CommonCardOptions {
    // None: the card takes no presses and shows its idle look.
    std::function<void()> onPressed;
    bool isSelected = false;
    bool isDanger = false;
    // Fades and grows in when first shown.
    bool enterAnimation = false;
    std::optional<Info> info;
    // Laid over the content while selected; the card takes it.
    QWidget* selectWidget = nullptr;
    QMargins padding;
    double radius = 14;
    // Replaces the rounded shape (and with it the radius), given the card's rectangle.
    std::function<QPainterPath(const QRectF&)> shape;
};

class CommonCardSurface;

// The card of the application: a pressable surface, plain (outlined) or filled, whose colours
// and outline tell whether it is selected and whether it marks something dangerous.
class CommonCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultRadius = 14;
    static constexpr double kIconSize = 20;

    CommonCard(CommonCardType type, QWidget* child, CommonCardOptions options = {},
               QWidget* parent = nullptr);
    ~CommonCard() override;

    CommonCardType type() const;
    bool isSelected() const;
    // A rebuild with another selected flag.
    void setSelected(bool selected);
    bool isDanger() const;
    bool isPressable() const;
    // The pressable surface the card draws on.
    CommonCardSurface* surface() const { return _surface; }
    QWidget* child() const;
    FadeScaleEnterBox* enterBox() const { return _enterBox; }

private:
    CommonCardSurface* _surface;
    FadeScaleEnterBox* _enterBox = nullptr;
};

class CommonCardSurface final : public QAbstractButton {
    Q_OBJECT
public:
    CommonCardSurface(CommonCardType type, QWidget* child, CommonCardOptions options,
                      QWidget* parent = nullptr);

    CommonCardType type() const { return _type; }
    bool isSelected() const { return _options.isSelected; }
    void setSelected(bool selected);
    bool isDanger() const { return _options.isDanger; }
    bool isPressable() const { return static_cast<bool>(_options.onPressed); }
    bool isActive() const;
    QWidget* child() const { return _child; }
    QWidget* selectWidget() const { return _options.selectWidget; }
    // The colours of the current state, as painted.
    CommonCardColors colors() const;
    QPainterPath shapePath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void provideContentStyle();
    void placeSelectWidget();
    void cutContent();
    void paintLook(QPainter& painter, const QSizeF& size, const QColor& fill, const QColor& layer,
                   const QColor& outline) const;

    CommonCardType _type;
    CommonCardOptions _options;
    QWidget* _child;
    // The info header and the child, or the child alone.
    QWidget* _content;
    bool _listening = false;
    // What the content was last cut for: layouts resize cards again to the same size.
    QSize _cutSize;
    QRect _cutArea;
};

}  // namespace ostrune
