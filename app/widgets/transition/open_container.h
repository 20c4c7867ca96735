#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>

#include "enum/enum_info.h"
#include "theme/motion/curve.h"
#include "widgets/navigation/route.h"
#include "widgets/transition/flippable_tween_sequence.h"

namespace ostrune {

OSTRUNE_ENUM(ContainerTransitionType, fade);

// Builds the closed element; open starts the transition.
using ClosedContainerBuilder = std::function<QWidget*(std::function<void()> open)>;
// Builds the opened page; close pops it with a value (an empty one for none).
using OpenContainerBuilder = std::function<QWidget*(std::function<void(std::any)> close)>;

// Holds the closed element in the list. With a placeholder size it is an empty box of that size;
// while not shown the element keeps its place, size and state but is not painted and takes no
// input.
class Hideable final : public QWidget {
    Q_OBJECT
public:
    explicit Hideable(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    std::optional<QSize> placeholderSize() const { return _placeholderSize; }
    void setPlaceholderSize(std::optional<QSize> size);
    bool isShown() const { return _shown; }
    void setShown(bool shown);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class OpenContainerBase;
    void apply();

    QWidget* _child;
    std::optional<QSize> _placeholderSize;
    bool _shown = true;
    bool _pressed = false;
    std::function<void()> _onTap;
};

// The route that grows the closed element into the page and back. Opaque once open; while it
// runs, the element and the page are painted from pictures into a container that moves along
// fast-out-slow-in from the element's rectangle to the navigator's.
class OpenContainerRoute final : public Route {
    Q_OBJECT
public:
    static constexpr Duration kDuration{300};

    OpenContainerRoute(OpenContainerBuilder openBuilder, QPointer<Hideable> hideable);
    ~OpenContainerRoute() override;

    bool opaque() const override { return true; }
    // Pops this route, while it is the top of its navigator, with value.
    void closeContainer(std::any value = {});

    QWidget* page() const { return _page; }
    QRectF beginRect() const { return _beginRect; }
    QRectF endRect() const { return _endRect; }
    // The direction changed while running.
    bool transitionWasInterrupted() const;

    // The container now, at the animation's value.
    QRectF containerRect() const;
    QColor containerColor() const;
    double closedOpacity() const;
    double openOpacity() const;
    // Whether the element's picture is drawn in the container (the row is not shown in place).
    bool paintsClosedElement() const;

    // The three sequences of the fade kind for the two colours.
    static FlippableTweenSequence<QColor> colorTween(QColor closed, QColor open);
    static FlippableTweenSequence<double> closedOpacityTween();
    static FlippableTweenSequence<double> openOpacityTween();

protected:
    QWidget* createView(QWidget* parent) override;
    void updateTransition() override;
    void didPush() override;
    void didPop() override;

private:
    friend class OpenContainerRouteView;

    void takeMeasurements(bool delayForSourceRoute);
    void measureSource();
    static QRectF getRect(const QWidget* widget, const QWidget* ancestor);
    void toggleHideable(bool hide);
    void statusChanged(AnimationStatus status);
    bool runsFlipped() const;
    void paintContainer(QPainter& painter);

    OpenContainerBuilder _openBuilder;
    QPointer<Hideable> _hideable;
    QPointer<QWidget> _surface;
    QPointer<QWidget> _page;
    QRectF _beginRect;
    QRectF _endRect;
    QPixmap _closedPicture;
    QPixmap _pagePicture;
    FlippableTweenSequence<double> _closedOpacity = closedOpacityTween();
    FlippableTweenSequence<double> _openOpacity = openOpacityTween();
    CurvePtr _curve;
    CurvePtr _flippedCurve;
    std::optional<AnimationStatus> _lastAnimationStatus;
    std::optional<AnimationStatus> _currentAnimationStatus;
};

// Wraps a closed element that, on a tap anywhere on it, grows into a page pushed on the
// nearest navigator; popping the page shrinks it back, and the value it was popped with goes to
// the on-closed callback. The fade kind, 300 ms each way.
class OpenContainerBase : public QWidget {
    Q_OBJECT
public:
    static constexpr ContainerTransitionType kTransitionType = ContainerTransitionType::fade;

    Hideable* hideable() const { return _hideable; }
    // The route while the page is open or moving; null otherwise.
    OpenContainerRoute* route() const { return _route; }
    // Pushes the route; once it has been popped, the on-closed callback gets its value.
    void openContainer();

protected:
    OpenContainerBase(const ClosedContainerBuilder& closedBuilder, OpenContainerBuilder openBuilder,
                      std::function<void(std::optional<std::any>)> onClosed, QWidget* parent);

private:
    Hideable* _hideable;
    OpenContainerBuilder _openBuilder;
    std::function<void(std::optional<std::any>)> _onClosed;
    QPointer<OpenContainerRoute> _route;
};

// The container for pages that pop with a T (std::any: whatever they pop with).
template <typename T>
class OpenContainer final : public OpenContainerBase {
public:
    OpenContainer(const ClosedContainerBuilder& closedBuilder, OpenContainerBuilder openBuilder,
                  std::function<void(std::optional<T>)> onClosed = {}, QWidget* parent = nullptr)
        : OpenContainerBase(closedBuilder, std::move(openBuilder), typed(std::move(onClosed)),
                            parent) {}

private:
    static std::function<void(std::optional<std::any>)> typed(
        std::function<void(std::optional<T>)> onClosed) {
        if (!onClosed)
            return {};
        return [onClosed = std::move(onClosed)](std::optional<std::any> raw) {
            if constexpr (std::is_same_v<T, std::any>) {
                onClosed(std::move(raw));
            } else {
                const T* value = raw ? std::any_cast<T>(&*raw) : nullptr;
                onClosed(value ? std::optional<T>(*value) : std::nullopt);
            }
        };
    }
};

}  // namespace ostrune
