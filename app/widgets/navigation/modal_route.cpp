#include "widgets/navigation/modal_route.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "common/worker_pool.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_filter.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

// The barrier: paints the blurred window and the dimming, and takes the taps that miss the
// content.
class ModalRouteView final : public QWidget {
public:
    ModalRouteView(ModalRoute* route, QWidget* parent) : QWidget(parent), _route(route) {
        setAccessibleName(route->options().barrierLabel);
    }

    // The blurred window came: from now on it covers everything under the route, which then
    // need not be painted while the content moves.
    void backdropChanged() {
        _picture = QImage();
        setAttribute(Qt::WA_OpaquePaintEvent, !_route->_backdrop.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (!_route->_backdrop.isNull())
            painter.drawImage(0, 0, picture());
        painter.fillRect(rect(), _route->barrierColor());
    }
    void resizeEvent(QResizeEvent*) override { _picture = QImage(); }
    void mousePressEvent(QMouseEvent* event) override {
        _pressOnBarrier = onBarrier(event->position().toPoint());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (std::exchange(_pressOnBarrier, false) && onBarrier(event->position().toPoint()))
            _route->barrierTapped();
    }

private:
    bool onBarrier(QPoint point) const {
        const QWidget* content = _route->content();
        if (!content || !content->isVisible())
            return true;
        const QRect area(content->mapTo(this, QPoint(0, 0)), content->size());
        return !area.contains(point);
    }

    // The backdrop scaled to the view once and made opaque, so each frame copies it.
    const QImage& picture() {
        const QSize pixels = size() * devicePixelRatioF();
        if (_picture.size() != pixels) {
            _picture = QImage(pixels, QImage::Format_RGB32);
            _picture.setDevicePixelRatio(devicePixelRatioF());
            _picture.fill(palette().color(QPalette::Window));
            QPainter composing(&_picture);
            composing.drawImage(rect(), _route->_backdrop);
        }
        return _picture;
    }

    ModalRoute* _route;
    QImage _picture;
    bool _pressOnBarrier = false;
};

ModalRoute::ModalRoute(std::function<QWidget*()> builder, Options options)
    : Route(options.transitionDuration, options.reverseTransitionDuration),
      _builder(std::move(builder)),
      _options(std::move(options)) {
    if (!_options.barrierCurve)
        _options.barrierCurve = Curves::ease();
}

ModalRoute::~ModalRoute() {
    // The worker's picture is not wanted any more; its thread finishes on its own.
    if (_blurWatcher)
        _blurWatcher->disconnect(this);
}

QWidget* ModalRoute::content() const {
    return _host ? _host->child() : nullptr;
}

QColor ModalRoute::barrierColor() const {
    QColor colour = _options.barrierColor;
    const double t = animation() ? animation()->value() : 0.0;
    colour.setAlphaF(std::clamp(
        colour.alphaF() * _options.barrierCurve->transform(std::clamp(t, 0.0, 1.0)), 0.0, 1.0));
    return colour;
}

SnapshotTransform ModalRoute::contentTransform() const {
    return {};
}

QWidget* ModalRoute::createView(QWidget* parent) {
    // The window under the route, as it is before the route covers it.
    // Converted here: a conversion on a worker would wait for Qt's own pool.
    QImage grab;
    if (_options.filter)
        grab = parent->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* view = new ModalRouteView(this, parent);
    _host = new SnapshotTransformHost(view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    _host->setChild(_builder(), _options.alignment);
    _builder = nullptr;
    if (!grab.isNull()) {
        _blurWatcher = new QFutureWatcher<QImage>(view);
        connect(_blurWatcher, &QFutureWatcherBase::finished, this, [this, view] {
            _backdrop = _blurWatcher->result();
            view->backdropChanged();
            emit backdropReady();
        });
        // On a worker; its bands run on a pool of their own whose tasks never wait, so the
        // wait for them always ends, and Qt's own pool stays free for painting.
        _blurWatcher->setFuture(
            QtConcurrent::run(&workerPool(), [grab] { return commonFilter.apply(grab); }));
    }
    return view;
}

void ModalRoute::updateTransition() {
    if (!_host || !view())
        return;
    _host->setSnapshotTransform(contentTransform());
    view()->update();
}

void ModalRoute::didPush() {
    _opener = QApplication::focusWidget();
    QWidget* region = view();
    for (QWidget* w = region->nextInFocusChain(); w && w != region; w = w->nextInFocusChain()) {
        if (region->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(region) && !w->focusProxy()) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    region->setFocus(Qt::PopupFocusReason);
}

void ModalRoute::didPop() {
    if (_opener && _opener->isVisible()) {
        _opener->setFocus(Qt::PopupFocusReason);
    } else if (QWidget* focus = QApplication::focusWidget();
               focus && view() && (focus == view() || view()->isAncestorOf(focus))) {
        focus->clearFocus();
    }
}

void ModalRoute::barrierTapped() {
    if (_options.dismissible && isCurrent())
        navigator()->maybePop();
}

}  // namespace ostrune
