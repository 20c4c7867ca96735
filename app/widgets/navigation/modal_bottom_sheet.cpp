/*
 * Places a sheet at the bottom of its area and lets the pointer drag it. One animation value links
 * the two widgets: ModalBottomSheet turns it into the panel's rectangle on each change, and
 * BottomSheetPanel writes it during a drag, so a pointer move comes back as a relayout. A drag
 * start switches the placing to linear; a completed animation with no drag under way switches it
 * back. On release the panel calls its dismiss handler or runs the animation forward.
 */
#include "widgets/navigation/modal_bottom_sheet.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "common/scheduler.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace BottomSheetLayout {

int maxHeight(QSize area, bool scrollControlled) {
    return scrollControlled ? area.height() : area.height() * 9 / 16;
}

// The sheet keeps its full height and only slides. In an area of 1000 by 800, content 300 high at
// progress 0.25 gives x = 180 and y = 800 - 75 = 725; at 0 it lies just below the area.
QRect panelRect(QSize area, int contentHeight, bool scrollControlled, double progress) {
    const int width = std::min(area.width(), kMaxWidth);
    // The lower bound also catches the -1 that an invalid size hint reports.
    const int height = std::clamp(contentHeight, 0, maxHeight(area, scrollControlled));
    const int x = (area.width() - width) / 2;
    const int y = static_cast<int>(std::lround(area.height() - height * progress));
    return {x, y, width, height};
}

bool shouldDismiss(double value, double downwardVelocity) {
    return downwardVelocity > kMinFlingVelocity || value < kCloseProgressThreshold;
}

}  // namespace BottomSheetLayout

namespace {

// Only the last stretch of the drag says how fast it ended.
constexpr qint64 kVelocityWindowMs = 100;

}  // namespace

BottomSheetPanel::BottomSheetPanel(QWidget* content, std::optional<QColor> backgroundColor,
                                   QWidget* parent)
    : QWidget(parent), _content(content), _backgroundColor(backgroundColor) {
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    if (content) {
        _scroll->setWidget(content);
        // setWidget fills the content's background; the sheet's own colour and corners show.
        content->setAutoFillBackground(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scroll);
}

void BottomSheetPanel::setController(AnimationController* controller) {
    _controller = controller;
}

QColor BottomSheetPanel::backgroundColor() const {
    return _backgroundColor.value_or(
        BuildContextExtension::colorScheme(this).color(&ColorRoles::surfaceContainerLow));
}

int BottomSheetPanel::preferredHeight(int width) const {
    if (!_content)
        return 0;
    if (_content->hasHeightForWidth())
        return _content->heightForWidth(width);
    return _content->sizeHint().height();
}

void BottomSheetPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const double radius = BottomSheetLayout::kCornerRadius;
    QPainterPath path;
    // The shape runs 28 past the bottom edge, so its lower round corners fall outside and the cut
    // leaves a straight edge: a panel 300 high gets a shape of 328.
    path.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() + radius), radius, radius);
    p.fillPath(path.intersected([&] {
        QPainterPath box;
        box.addRect(r);
        return box;
    }()),
               backgroundColor());
}

void BottomSheetPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_controller) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragging = true;
    // The animation has to stand still here, or it would keep changing the value the drag is about
    // to write.
    _controller->stop();
    // Global coordinates, because the panel itself moves during the drag and a local y would shift
    // with it.
    _lastY = event->globalPosition().y();
    _samples.clear();
    _samples.emplace_back(scheduler().monotonicMs(), _lastY);
    emit dragStarted();
    event->accept();
}

void BottomSheetPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging || !_controller) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double y = event->globalPosition().y();
    const double h = std::max(1, height());
    // Dividing by the height makes the sheet keep pace with the pointer: 30 px down on a panel of
    // 300 takes 0.1 off the value, which linear progress turns back into 30 px.
    _controller->setValue(std::clamp(_controller->value() - (y - _lastY) / h, 0.0, 1.0));
    // Moved on even when the value was clamped, so after a pull past fully open the sheet follows
    // as soon as the pointer turns back.
    _lastY = y;
    const qint64 now = scheduler().monotonicMs();
    _samples.emplace_back(now, y);
    while (_samples.size() > 2 && now - _samples.front().first > kVelocityWindowMs)
        _samples.pop_front();
}

double BottomSheetPanel::releaseVelocity() const {
    if (_samples.size() < 2)
        return 0;
    // The average over the kept samples, positive downwards: 60 px in 80 ms is 750 px/s, enough to
    // close.
    const auto& [t0, y0] = _samples.front();
    const auto& [t1, y1] = _samples.back();
    if (t1 <= t0)
        return 0;
    return (y1 - y0) * 1000.0 / static_cast<double>(t1 - t0);
}

void BottomSheetPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!_dragging || !_controller) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before the animation runs on, so that its completed status can put the curve back.
    _dragging = false;
    const qint64 now = scheduler().monotonicMs();
    // A pointer that stood still before letting go carries no speed.
    const double velocity = !_samples.empty() && now - _samples.back().first > kVelocityWindowMs
                                ? 0
                                : releaseVelocity();
    _samples.clear();
    // Without a handler the sheet opens again even when the drag asks to close. With one, what the
    // animation does next is the handler's choice.
    if (BottomSheetLayout::shouldDismiss(_controller->value(), velocity) && _dismiss) {
        _dismiss();
        return;
    }
    _controller->forward();
}

ModalBottomSheet::ModalBottomSheet(AnimationController* animation, QWidget* content,
                                   std::optional<QColor> backgroundColor, bool scrollControlled,
                                   QWidget* parent)
    : QWidget(parent), _scrollControlled(scrollControlled) {
    _panel = new BottomSheetPanel(content, backgroundColor, this);
    connect(_panel, &BottomSheetPanel::dragStarted, this, [this] { _linear = true; });
    setAnimation(animation);
}

void ModalBottomSheet::setAnimation(AnimationController* animation) {
    if (_animation)
        _animation->disconnect(this);
    _animation = animation;
    _panel->setController(animation);
    if (animation) {
        connect(animation, &AnimationController::valueChanged, this, &ModalBottomSheet::relayout);
        connect(animation, &AnimationController::statusChanged, this,
                [this](AnimationStatus status) {
                    // A completed status that comes during a drag is passed over: the curve would
                    // part the sheet from the pointer.
                    if (status == AnimationStatus::completed && !_panel->isDragging())
                        _linear = false;
                });
    }
    relayout();
}

void ModalBottomSheet::mousePressEvent(QMouseEvent* event) {
    _pressedOutside = true;
    event->accept();
}

void ModalBottomSheet::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (std::exchange(_pressedOutside, false) && !_panel->geometry().contains(event->pos()) &&
        _outsideTap)
        _outsideTap();
}

double ModalBottomSheet::progress() const {
    const double v = _animation ? _animation->value() : 0.0;
    return _linear ? v : Curves::legacyDecelerate()->transform(std::clamp(v, 0.0, 1.0));
}

void ModalBottomSheet::relayout() {
    // The same width as panelRect picks, so content whose height depends on its width is measured
    // as it will be shown.
    const int width = std::min(this->width(), BottomSheetLayout::kMaxWidth);
    const QRect r = BottomSheetLayout::panelRect(size(), _panel->preferredHeight(width),
                                                 _scrollControlled, progress());
    if (_panel->geometry() != r)
        _panel->setGeometry(r);
}

void ModalBottomSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool ModalBottomSheet::event(QEvent* event) {
    // No layout manages the panel, so a layout request is answered by placing it again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

}  // namespace ostrune
