#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace ostrune {

namespace rx {
class Container;
}
class AnimationController;
class FadeThroughBox;
class StatusManagerState;
class StatusToast;

// The toasts' area: at the top-left of the widget it lies on, only as large as the toast it
// shows, which replaces the one before through a fade-through aligned at the right edges.
class StatusToastLayer final : public QWidget {
    Q_OBJECT
public:
    // Between the area and the host's sides.
    static constexpr int kSidePadding = 12;
    // Below the top offset and the window's top padding.
    static constexpr int kTopGap = 8;
    static constexpr int kSizeDuration = 100;

    StatusToastLayer(rx::Container& container, StatusManagerState& state, QWidget* host);
    ~StatusToastLayer() override;

    // Moves the area onto another widget (a layer above the pages and dialogs).
    void setHost(QWidget* host);
    // The widget whose theme and view data the toasts take: the pages' side of the window, as
    // the area itself may lie outside the theme.
    void followTheme(QWidget* source);
    QWidget* themeSource() const { return _themeSource; }
    QWidget* host() const { return parentWidget(); }
    // The toast on screen, or null.
    StatusToast* currentToast() const;
    FadeThroughBox* switcher() const { return _switcher; }
    // Where the card of a toast begins, in host coordinates.
    QPoint cardOrigin() const;
    // The width a toast's card takes on the current host.
    int cardWidth() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMessages();
    void place();
    void retarget();

    struct Subscriptions;
    rx::Container& _container;
    StatusManagerState& _state;
    FadeThroughBox* _switcher;
    AnimationController* _size;
    QSize _sizeFrom;
    QSize _sizeTo;
    std::unique_ptr<Subscriptions> _subscriptions;
    QPointer<QWidget> _themeSource;
    // Holds the connection to the source's theme; replaced with the source.
    QObject* _themeLink = nullptr;
};

// Owns the toast queue of everything below it: the child fills it, and the toasts lie above.
class StatusManager final : public QWidget {
    Q_OBJECT
public:
    StatusManager(rx::Container& container, QWidget* child, QWidget* parent = nullptr);
    ~StatusManager() override;

    StatusManagerState& state() const { return *_state; }
    StatusToastLayer* toastLayer() const { return _layer; }
    QWidget* child() const { return _child; }
    // The queue nearest at or above widget, or null.
    static StatusManagerState* of(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Puts the area where the toasts go and finds the theme they take.
    void placeLayer();

    std::unique_ptr<StatusManagerState> _state;
    QPointer<QWidget> _child;
    QPointer<StatusToastLayer> _layer;
};

}  // namespace ostrune
