/*
 * Draws one toast card and lets the user swipe it away or press its action. An event filter on the
 * inner card turns mouse events into a horizontal offset and a speed; on release these decide
 * between dismissal and an animation back to rest. The outer widget paints shadow and fill around
 * the card's current geometry, so both follow the drag. A swipe and the action button end in the
 * same dismissal, which runs its callback at most once.
 */
#include "widgets/toast/status_toast.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "common/scheduler.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/rounded_superellipse.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

// At a card width of 500 the text gets 500 - 2 * 16 = 468 pixels, less the button and one gap when
// there is an action.
constexpr int kToastPaddingH = 16;
constexpr int kToastPaddingV = 8;
constexpr int kToastGap = 16;
constexpr int kToastMaxLines = 3;
// Three lines of a 500-pixel toast hold far fewer; a longer text (a core's crash report) is
// not laid out whole just to be cut.
constexpr qsizetype kToastMaxShownChars = 1000;

// The message: plain text in the large label style, up to three lines, cut with "...".
class ToastMessageText final : public QWidget {
public:
    explicit ToastMessageText(const QString& text, QWidget* parent) : QWidget(parent) {
        _element.data = text.left(kToastMaxShownChars);
        _element.maxLines = kToastMaxLines;
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Presses on the text fall through to the card, where the toast's event filter starts the
        // swipe.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void restyle() {
        _element.style = BuildContextExtension::textTheme(this).labelLarge;
        _element.style.color =
            BuildContextExtension::colorScheme(this).color(&ColorRoles::onSurfaceVariant);
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Rounded up, so a layout 40.2 pixels high gets 41 and its last line is not clipped.
        return int(std::ceil(currentMeasure().computeText(_element, double(w)).size().height()));
    }
    QSize sizeHint() const override {
        const QSizeF s = currentMeasure().computeTextSize(_element);
        return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }
    const TextElement& element() const { return _element; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Laid out at the real width, as in heightForWidth(), then centred in the height, which is
        // larger than the text when the card is held at its minimum.
        const LaidOutText laid = currentMeasure().computeText(_element, double(width()));
        laid.paint(painter, QPointF(0, (height() - laid.size().height()) / 2),
                   _element.style.color.value_or(Qt::black));
    }

private:
    TextElement _element;
};

}  // namespace

StatusToast::StatusToast(CommonMessage message, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      _message(std::move(message)),
      _onDismiss(std::move(onDismiss)),
      _card(new QWidget(this)),
      _settle(new AnimationController(this, std::chrono::milliseconds(200))) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(_card);
    row->setContentsMargins(kToastPaddingH, kToastPaddingV, kToastPaddingH, kToastPaddingV);
    row->setSpacing(kToastGap);
    auto* text = new ToastMessageText(_message.text, _card);
    _text = text;
    text->restyle();
    row->addWidget(text, 1);
    if (_message.actionState) {
        _button = new TonalButton(_message.actionState->label);
        row->addWidget(new CommonMinFilledButtonTheme(_button), 0, Qt::AlignVCenter);
        connect(_button, &QAbstractButton::clicked, this, [this] {
            // The action may outlive the toast, which goes away as soon as it is dismissed.
            const auto action = _message.actionState->action;
            dismiss();
            if (action)
                action();
        });
    }
    _card->installEventFilter(this);
    // The animation scales the offset it started from down to zero: from 100 pixels, a value of
    // 0.25 leaves the card at 75.
    connect(_settle, &AnimationController::valueChanged, this,
            [this](double t) { setDragOffset(_settleFrom * (1.0 - t)); });
    placeCard();
}

QRect StatusToast::cardRect() const {
    // The minimum holds for short texts; a wrapped text makes the card taller through the layout's
    // height for this width. The drag offset is left out, so this is the resting place.
    const int h = std::max(kMinHeight, _card->layout()->heightForWidth(_cardWidth));
    return {kShadowMargin, kShadowMargin, _cardWidth, h};
}

void StatusToast::setCardWidth(int width) {
    width = std::max(0, width);
    if (width == _cardWidth)
        return;
    _cardWidth = width;
    placeCard();
    updateGeometry();
}

QSize StatusToast::sizeHint() const {
    const QRect card = cardRect();
    // A card of 500 by 54 asks for 520 by 74.
    return {card.width() + 2 * kShadowMargin, card.height() + 2 * kShadowMargin};
}

void StatusToast::placeCard() {
    const QRect r = cardRect();
    // The card widget alone is shifted, so a drag changes neither cardRect() nor the size hint.
    _card->setGeometry(r.translated(int(std::lround(_dragOffset)), 0));
    update();
}

void StatusToast::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A toast can be shown more than once, but it must register for theme changes a single time.
    if (_listening)
        return;
    _listening = true;
    const auto restyle = [this] {
        static_cast<ToastMessageText*>(_text)->restyle();
        placeCard();
        updateGeometry();
    };
    AppTheme::dependOn(this, restyle);
    restyle();
}

void StatusToast::resizeEvent(QResizeEvent*) {
    placeCard();
}

void StatusToast::setDragOffset(double offset) {
    _dragOffset = offset;
    placeCard();
}

void StatusToast::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(_card->geometry());
    // Elevation: soft layers of shadow, deeper below than above.
    painter.setPen(Qt::NoPen);
    // Ten faint layers, widest first, add up towards the card's edge. The widest has a spread of 9
    // and reaches 9.9 pixels below the card, just inside the margin of 10; a larger factor would
    // be cut off at the widget's edge.
    for (int i = kShadowMargin; i >= 1; --i) {
        const double spread = i * 0.9;
        const QRectF layer = card.adjusted(-spread, -spread * 0.5, spread, spread * 1.1);
        painter.fillPath(roundedSuperellipse(layer, kRadius + spread), QColor(0, 0, 0, 4));
    }
    const QColor fill = scheme.roles.surfaceContainerHigh
                            ? scheme.color(&ColorRoles::surfaceContainerHigh)
                            : scheme.color(&ColorRoles::surface);
    painter.fillPath(roundedSuperellipse(card, kRadius), fill);
}

bool StatusToast::eventFilter(QObject* watched, QEvent* event) {
    // After a dismissal the card may still be on screen; its events then pass through and cannot
    // start another drag.
    if (watched != _card || _dismissed)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                break;
            _settle->stop();
            _dragging = true;
            // The current offset is taken out, so a card caught while settling does not jump:
            // pressed at 300 with an offset of 40 this is 260, and a move to 310 gives 50.
            _pressX = e->globalPosition().x() - _dragOffset;
            _lastX = e->globalPosition().x();
            _lastMs = scheduler().monotonicMs();
            _velocity = 0;
            return true;
        }
        case QEvent::MouseMove: {
            if (!_dragging)
                break;
            auto* e = static_cast<QMouseEvent*>(event);
            const double x = e->globalPosition().x();
            const qint64 now = scheduler().monotonicMs();
            // Two moves within the same millisecond would divide by zero, so the earlier speed
            // stays. Otherwise 7 pixels in 10 ms give 700 pixels per second, just enough for a
            // fling.
            if (now > _lastMs)
                _velocity = (x - _lastX) * 1000.0 / double(now - _lastMs);
            _lastX = x;
            _lastMs = now;
            setDragOffset(x - _pressX);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (!_dragging)
                break;
            _dragging = false;
            release();
            return true;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void StatusToast::release() {
    // On a card 500 wide the limit is 200 pixels: 201 dismisses, while exactly 200 settles back
    // unless the speed decides.
    const bool far = std::abs(_dragOffset) > kDismissThreshold * _cardWidth;
    // A quick flick counts in the direction it goes, wherever the card is.
    const bool fling = std::abs(_velocity) >= kFlingVelocity &&
                       (_dragOffset == 0 || (_velocity > 0) == (_dragOffset > 0));
    if (far || fling) {
        dismiss();
        return;
    }
    // Kept apart from the live offset, which the animation overwrites at each step.
    _settleFrom = _dragOffset;
    _settle->forward(0.0);
}

void StatusToast::dismiss() {
    if (_dismissed)
        return;
    _dismissed = true;
    if (_onDismiss)
        _onDismiss();
}

}  // namespace ostrune
