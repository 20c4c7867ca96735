/*
 * Keeps one page in view and a list of built pages, matched by label and view kind. After the
 * first setItems, moves go through jumpTo or slideTo, and both end in settleOn, which shows one
 * wrapper and drops those not kept. A slide animates two pictures while the real pages are hidden,
 * and finishSlide then settles on the target. A new move ends a running slide first, so at most
 * one is in progress.
 */
#include "pages/home/home_page_view.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "theme/motion/curves.h"
#include "widgets/common/keep_scope.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

// With duplicate labels the first item wins. On -1 _toPage stays where it is, while the first
// setItems falls back to position 0.
int firstPositionOf(const QList<NavigationItem>& items, PageLabel label) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].label == label)
            return static_cast<int>(i);
    }
    return -1;
}

// Lays out a page that is not shown yet, so its picture shows it as it will be.
void layOutNow(QWidget* widget) {
    // Pending layout requests would otherwise wait for the event loop, which runs only after the
    // picture has been taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLayout* layout : widget->findChildren<QLayout*>())
        layout->activate();
    if (widget->layout())
        widget->layout()->activate();
}

}  // namespace

HomePageView::HomePageView(QWidget* parent) : QWidget(parent) {
    _slide = new AnimationController(this, std::chrono::milliseconds(kSlideMs));
    connect(_slide, &AnimationController::valueChanged, this, [this] { update(); });
    connect(_slide, &AnimationController::statusChanged, this, [this](AnimationStatus status) {
        if (status == AnimationStatus::completed)
            finishSlide();
    });
}

HomePageView::~HomePageView() = default;

void HomePageView::setItems(QList<NavigationItem> items, bool mobile) {
    // Must be worked out before the members below are overwritten, as it compares the old items
    // and view kind with the new.
    const bool relayout = !_started || items.size() != _items.size() || mobile != _mobile;
    _items = std::move(items);
    _mobile = mobile;
    if (!_started) {
        _started = true;
        const PageLabel label = globalState().container().read(currentPageLabelProvider);
        _position = std::max(0, firstPositionOf(_items, label));
        settleOn(_position);
        return;
    }
    if (relayout)
        _updatePageController();
}

QWidget* HomePageView::currentPage() const {
    return _shown;
}

QWidget* HomePageView::currentView() const {
    for (const BuiltPage& page : _pages) {
        if (page.wrapper == _shown)
            return page.view;
    }
    return nullptr;
}

QWidget* HomePageView::builtView(PageLabel label) const {
    for (const BuiltPage& page : _pages) {
        if (page.label == label && page.view)
            return page.view;
    }
    return nullptr;
}

bool HomePageView::isSliding() const {
    return _slide->isAnimating();
}

void HomePageView::_toPage(PageLabel label, bool skipAnimation) {
    const int position = firstPositionOf(_items, label);
    if (position < 0)
        return;
    rx::Container& container = globalState().container();
    const bool animate = container.read(appSettingProvider).isAnimateToPage &&
                         container.read(isMobileViewProvider) && !skipAnimation;
    if (animate)
        slideTo(position);
    else
        jumpTo(position);
}

void HomePageView::_updatePageController() {
    const PageLabel label = globalState().container().read(currentPageLabelProvider);
    // The wrappers of the old items may not fit the new ones (the navigators of the wide
    // views); pages are matched again by label and view kind.
    if (_slide->isAnimating())
        finishSlide();
    // Going from five items to three turns position 4 into 2. The inner max keeps the upper bound
    // at 0 for an empty list, as std::clamp needs bounds in order.
    _position = std::clamp(_position, 0, std::max(0, static_cast<int>(_items.size()) - 1));
    // When the new items lack the current label, the view stays at the clamped position.
    if (firstPositionOf(_items, label) >= 0)
        _toPage(label, true);
    else
        jumpTo(_position);
}

HomePageView::BuiltPage* HomePageView::findPage(const QWidget* wrapper) {
    if (!wrapper)
        return nullptr;
    for (BuiltPage& page : _pages) {
        if (page.wrapper == wrapper)
            return &page;
    }
    return nullptr;
}

// The returned pointer points into _pages, so it is valid only until an entry is added or erased;
// callers take the wrapper out of it at once.
HomePageView::BuiltPage* HomePageView::ensurePage(int position) {
    if (position < 0 || position >= _items.size())
        return nullptr;
    const NavigationItem& item = _items[position];
    for (BuiltPage& page : _pages) {
        if (page.label == item.label && page.mobile == _mobile && page.wrapper)
            return &page;
    }
    // A view built for the other view kind moves into the new wrapper and keeps its state, as
    // a page is the same page in every view; only what its own navigator held is left behind.
    QWidget* view = nullptr;
    for (BuiltPage& page : _pages) {
        if (page.label == item.label && page.mobile != _mobile && page.view) {
            view = page.view;
            // Detached before the old wrapper is dropped, since a widget deletes its children and
            // the view would go with it.
            view->setParent(nullptr);
            page.view = nullptr;
            dropPage(page);
            break;
        }
    }
    // With neither an existing view nor a builder there is no page, and settleOn then shows
    // nothing.
    if (!view && !item.builder)
        return nullptr;
    if (!view)
        view = item.builder(nullptr);
    QWidget* content = view;
    if (!_mobile) {
        // What the page pushes lands here, beside the rail.
        auto* navigator = new Navigator;
        navigator->pushWithoutResult(new CommonDesktopRoute([view] { return view; }));
        content = navigator;
    }
    auto* wrapper = new KeepScope(content, item.keep, this);
    wrapper->setGeometry(rect());
    // A new page stays hidden until settleOn or slideTo shows it.
    wrapper->hide();
    _pages.push_back(BuiltPage{item.label, _mobile, wrapper, view});
    return &_pages.back();
}

void HomePageView::dropPage(BuiltPage& page) {
    if (page.wrapper) {
        page.wrapper->hide();
        // Deletion waits for the event loop, so a page whose own event led here is not destroyed
        // while its code still runs. The pointer is therefore cleared by hand below, and the null
        // marks the entry for removal in settleOn.
        page.wrapper->deleteLater();
    }
    page.wrapper = nullptr;
}

void HomePageView::settleOn(int position) {
    _position = position;
    BuiltPage* target = ensurePage(position);
    // Copied out because erase_if below shifts the entries and target may then point at another
    // page.
    QWidget* wrapper = target ? target->wrapper.data() : nullptr;
    for (BuiltPage& page : _pages) {
        if (page.wrapper == wrapper)
            continue;
        // A page of the other view kind is never shown again: its wrapper does not fit.
        if (page.mobile == _mobile && page.wrapper && KeepScope::keepsAlive(page.wrapper))
            page.wrapper->hide();
        else
            dropPage(page);
    }
    std::erase_if(_pages, [](const BuiltPage& page) { return !page.wrapper; });
    _shown = wrapper;
    if (wrapper) {
        wrapper->setGeometry(rect());
        wrapper->show();
        wrapper->raise();
    }
    update();
}

void HomePageView::jumpTo(int position) {
    if (_slide->isAnimating())
        finishSlide();
    // The position alone is not enough: after the items change, the same position may hold another
    // label or need the other view kind's wrapper. value() yields a default item when the position
    // is out of range.
    if (position == _position && _shown && findPage(_shown) &&
        findPage(_shown)->label == _items.value(position).label &&
        findPage(_shown)->mobile == _mobile)
        return;
    settleOn(position);
}

void HomePageView::slideTo(int position) {
    if (_slide->isAnimating())
        finishSlide();
    if (position == _position && _shown)
        return;
    QWidget* leaving = _shown;
    BuiltPage* target = ensurePage(position);
    // A slide needs two pages; if either is missing, the view settles directly.
    if (!target || !leaving) {
        settleOn(position);
        return;
    }
    QWidget* entering = target->wrapper;
    // The picture is taken only after the page has its size, is shown and is laid out; taken
    // earlier, it could show a stale arrangement.
    entering->setGeometry(rect());
    entering->show();
    layOutNow(entering);
    _to = entering->grab();
    _from = leaving->grab();
    _direction = position > _position ? 1 : -1;
    // The target counts as current from here on: page() and currentPage() report it during the
    // slide, and finishSlide settles on this position.
    _position = position;
    _leaving = leaving;
    _shown = entering;
    // Painted from the pictures until the slide ends.
    entering->hide();
    leaving->hide();
    // The controller is reused and may still hold the end value of the last slide.
    _slide->setValue(0.0);
    _slide->animateTo(1.0, std::chrono::milliseconds(kSlideMs), Curves::easeOut());
    update();
}

void HomePageView::finishSlide() {
    _slide->stop();
    _from = QPixmap();
    _to = QPixmap();
    _leaving = nullptr;
    // Settling comes last: it shows the real target page and drops the one left behind unless it
    // is kept.
    settleOn(_position);
}

void HomePageView::resizeEvent(QResizeEvent*) {
    // Hidden kept pages are resized too, so they already fit when shown again.
    for (BuiltPage& page : _pages) {
        if (page.wrapper)
            page.wrapper->setGeometry(rect());
    }
}

void HomePageView::paintEvent(QPaintEvent*) {
    if (!_slide->isAnimating() || _to.isNull())
        return;
    QPainter painter(this);
    const double t = _slide->value();
    const double w = width();
    // Both pictures move by the same distance and stay edge to edge: at width 400, forward, t =
    // 0.25, the old one is at -100 and the new one at 300. Backward, the signs flip.
    painter.drawPixmap(QPointF(-_direction * t * w, 0), _from);
    painter.drawPixmap(QPointF(_direction * (1.0 - t) * w, 0), _to);
}

}  // namespace ostrune
