#pragma once

#include <QWidget>
#include <functional>

#include "models/common_message.h"

namespace ostrune {

class AnimationController;
class MaterialButton;

// One toast: a raised card with the message's text and, when it has one, its action button.
// Swiping it sideways dismisses it.
class StatusToast final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 500;
    static constexpr int kMinHeight = 54;
    static constexpr double kRadius = 14;
    // Room around the card for its shadow; the card itself lies inside it.
    static constexpr int kShadowMargin = 10;
    // Share of the width a drag must pass to dismiss, and the fling speed that dismisses.
    static constexpr double kDismissThreshold = 0.4;
    static constexpr double kFlingVelocity = 700;

    // onDismiss: the user dismissed it; it runs before the action of the button.
    StatusToast(CommonMessage message, std::function<void()> onDismiss, QWidget* parent = nullptr);

    const CommonMessage& message() const { return _message; }
    // The card's width; the toast is that plus its shadow margins.
    void setCardWidth(int width);
    QRect cardRect() const;
    QWidget* card() const { return _card; }
    MaterialButton* actionButton() const { return _button; }
    double dragOffset() const { return _dragOffset; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeCard();
    void setDragOffset(double offset);
    void release();
    void dismiss();

    CommonMessage _message;
    std::function<void()> _onDismiss;
    QWidget* _card;
    QWidget* _text;
    MaterialButton* _button = nullptr;
    bool _listening = false;
    AnimationController* _settle;
    int _cardWidth = kMaxWidth;
    double _dragOffset = 0;
    double _settleFrom = 0;
    bool _dragging = false;
    bool _dismissed = false;
    double _pressX = 0;
    double _lastX = 0;
    qint64 _lastMs = 0;
    double _velocity = 0;
};

}  // namespace ostrune
