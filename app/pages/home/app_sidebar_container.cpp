/*
 * Places a navigation side bar to the left of the page content. The rail paints its cells by hand
 * and turns mouse positions into cell indices, while the container feeds it. Navigation state and
 * the label setting are watched and lead to applyState, which refills the rail; a click comes back
 * as an index, is turned into a page label and written to a provider. An event filter paints the
 * bar's background, fading between theme colours, and publishes the bar's width when the content
 * is resized.
 */
#include "pages/home/app_sidebar_container.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "actions/global_state.h"
#include "pages/home/navigation_pages.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/material_icon.h"
#include "theme/motion/tween.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scroll/base_scroll_behavior.h"
#include "widgets/window/app_icon.h"

namespace ostrune {

namespace {

const QString kAppIconAsset = QStringLiteral(":/assets/images/calvisto_icon.svg");

// sizeHint measures and paintEvent draws with this one style, so the width asked for fits the text
// drawn. The colour must be set here, as paintEvent dereferences it without a test.
TextStyle railLabelStyle(const QWidget* widget) {
    const AppTheme& theme = AppTheme::of(widget);
    TextStyle style = theme.textTheme.labelLarge;
    style.color = theme.colorScheme.color(&ColorRoles::onSurface);
    return style;
}

// Blends each channel on its own, alpha included; t runs from 0 for a to 1 for b.
QColor lerpColour(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(lerpValue(a.redF(), b.redF(), t)),
                            static_cast<float>(lerpValue(a.greenF(), b.greenF(), t)),
                            static_cast<float>(lerpValue(a.blueF(), b.blueF(), t)),
                            static_cast<float>(lerpValue(a.alphaF(), b.alphaF(), t)));
}

}  // namespace

AppNavigationRail::AppNavigationRail(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // bring up a tooltip.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    AppTheme::dependOn(this, [this] {
        updateGeometry();
        update();
    });
}

AppNavigationRail::~AppNavigationRail() {
    // The callback also guards itself against a dead rail; cancelling takes the waiting job out of
    // the scheduler as well.
    if (_tooltipTimer)
        scheduler().cancel(*_tooltipTimer);
}

void AppNavigationRail::setDestinations(QList<Destination> destinations) {
    if (destinations == _destinations)
        return;
    _destinations = std::move(destinations);
    updateGeometry();
    // The scroll area around the rail does not resize it, so the rail must take its new size
    // itself. Otherwise added cells would lie outside the widget and be neither drawn nor
    // clickable.
    adjustSize();
    update();
}

void AppNavigationRail::setSelectedIndex(int index) {
    if (index == _selected)
        return;
    // Not checked against the list: an index outside it, such as -1, matches no cell and nothing
    // is highlighted.
    _selected = index;
    update();
}

void AppNavigationRail::setShowLabels(bool show) {
    if (show == _showLabels)
        return;
    _showLabels = show;
    updateGeometry();
    adjustSize();
    update();
}

int AppNavigationRail::destinationHeight() const {
    return _showLabels ? kLabelledHeight : kCompactHeight;
}

QSize AppNavigationRail::sizeHint() const {
    int width = kMinWidth;
    if (_showLabels) {
        // The rail is as wide as its widest label needs, never narrower than its minimum.
        const QFontMetricsF metrics(railLabelStyle(this).toFont());
        // Each label is rounded up and given 24 more: 70.2 asks for 71 + 24 = 95. In a cell that
        // wide paintEvent uses 95 - 8 = 87 for the text.
        for (const Destination& destination : _destinations)
            width = std::max(
                width,
                static_cast<int>(std::ceil(metrics.horizontalAdvance(destination.label))) + 24);
    }
    return QSize(width, static_cast<int>(_destinations.size()) * destinationHeight());
}

// All cells have one height and lie edge to edge over the full width. An index outside the list
// gives a null rect, which indicatorRect passes on.
QRect AppNavigationRail::destinationRect(int index) const {
    if (index < 0 || index >= _destinations.size())
        return {};
    return QRect(0, index * destinationHeight(), width(), destinationHeight());
}

QRectF AppNavigationRail::indicatorRect(int index) const {
    const QRect cell = destinationRect(index);
    if (cell.isNull())
        return {};
    // With labels the indicator moves to the top to leave room for the text; without them it is
    // centred. center() names a whole pixel, and 0.5 more is that pixel's middle: 40.5 in a cell
    // 81 wide.
    const double top =
        _showLabels ? cell.top() + 4 : cell.center().y() + 0.5 - kIndicatorHeight / 2.0;
    return QRectF(cell.center().x() + 0.5 - kIndicatorWidth / 2.0, top, kIndicatorWidth,
                  kIndicatorHeight);
}

// The whole cell counts, not just the indicator. Neighbouring cells share no pixel, so at most one
// matches; -1 means the point is on none.
int AppNavigationRail::indexAt(const QPoint& point) const {
    for (int i = 0; i < _destinations.size(); ++i) {
        if (destinationRect(i).contains(point))
            return i;
    }
    return -1;
}

void AppNavigationRail::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = AppTheme::of(this).colorScheme;
    const TextStyle labelStyle = railLabelStyle(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < _destinations.size(); ++i) {
        const bool selected = i == _selected;
        const QRectF indicator = indicatorRect(i);
        // Drawn before the icon so that it lies beneath it; a radius of half the height makes the
        // ends round.
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(scheme.color(&ColorRoles::secondaryContainer));
            painter.drawRoundedRect(indicator, indicator.height() / 2, indicator.height() / 2);
        }
        MaterialIcon::paint(painter, indicator, _destinations[i].icon, 24,
                            selected ? scheme.color(&ColorRoles::onSecondaryContainer)
                                     : scheme.color(&ColorRoles::onSurfaceVariant));
        if (!_showLabels)
            continue;
        const QRect cell = destinationRect(i);
        const QFont font = labelStyle.toFont();
        painter.setFont(font);
        painter.setPen(*labelStyle.color);
        const QRectF box(cell.left() + 4, indicator.bottom() + 4, cell.width() - 8,
                         labelStyle.lineHeight());
        painter.drawText(
            box, Qt::AlignHCenter | Qt::AlignTop,
            QFontMetricsF(font).elidedText(_destinations[i].label, Qt::ElideRight, box.width()));
    }
}

// Takes -1 for no cell. Moves within one cell return at once, so they do not restart the delay; a
// change of cell drops the waiting tooltip and hides the one on screen before a new delay starts.
void AppNavigationRail::hoverOn(int index) {
    if (index == _hovered)
        return;
    _hovered = index;
    if (_tooltipTimer) {
        scheduler().cancel(*_tooltipTimer);
        _tooltipTimer.reset();
    }
    QToolTip::hideText();
    if (index < 0)
        return;
    _tooltipTimer =
        scheduler().schedule(std::chrono::milliseconds(kTooltipDelayMs),
                             [this, guard = QPointer<AppNavigationRail>(this)] {
                                 if (!guard)
                                     return;
                                 // The job has run, so its handle is dropped; the next hoverOn or
                                 // the destructor would otherwise cancel a finished one.
                                 _tooltipTimer.reset();
                                 // The list may have become shorter during the delay, so the
                                 // hovered index is checked again before it is used.
                                 if (_hovered < 0 || _hovered >= _destinations.size())
                                     return;
                                 const QRect cell = destinationRect(_hovered);
                                 // Given the cell's rect, Qt hides the tooltip once the pointer
                                 // leaves that cell.
                                 QToolTip::showText(mapToGlobal(cell.center()),
                                                    _destinations[_hovered].label, this, cell);
                             });
}

void AppNavigationRail::mouseMoveEvent(QMouseEvent* event) {
    hoverOn(indexAt(event->position().toPoint()));
}

void AppNavigationRail::leaveEvent(QEvent*) {
    hoverOn(-1);
}

void AppNavigationRail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        emit destinationSelected(index);
}

AppSidebarContainer::AppSidebarContainer(QWidget* content, QWidget* parent)
    : QWidget(parent), _content(content) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    _sideBar = new QWidget(this);
    // The filter paints the background, since this plain widget draws none itself.
    _sideBar->installEventFilter(this);
    auto* column = new QVBoxLayout(_sideBar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Room for the window buttons of macOS, then the rail's own gap.
    column->addSpacing(22);
    column->addSpacing(10);
    _icon = new AppIcon(kAppIconAsset, _sideBar);
    _icon->setFixedSize(_icon->sizeHint());
    column->addWidget(_icon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    _scroll = new QScrollArea(_sideBar);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rail keeps its own size: one taller than the viewport scrolls, a smaller one is placed
    // by the alignment below.
    _scroll->setWidgetResizable(false);
    _scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _rail = new AppNavigationRail;
    _scroll->setWidget(_rail);
    HiddenBarScrollBehavior::applyTo(_scroll);
    // The side bar's surface shows through the rail.
    QPalette clear = _scroll->palette();
    // setWidget turns on background filling for the rail, and the rail inherits this palette. The
    // transparent colours therefore clear the rail too, not only the two layers handled below.
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    for (QWidget* layer : {static_cast<QWidget*>(_scroll), _scroll->viewport()}) {
        layer->setPalette(clear);
        layer->setAutoFillBackground(false);
    }
    column->addWidget(_scroll, 1);
    column->addSpacing(16);
    _menu = new IconButton(IconButtonKind::standard, QStringLiteral("menu"), _sideBar);
    column->addWidget(_menu, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    row->addWidget(_sideBar);

    // Wraps the content so that the width left to it can be watched here without a filter on the
    // page itself. The layout takes over the content's parentage.
    _holder = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(content);
    _holder->installEventFilter(this);
    row->addWidget(_holder, 1);

    _colorAnimation = new AnimationController(this, std::chrono::milliseconds(kColorMs), {}, 1.0);
    // Each step of the fade only asks for a repaint; the filter works out the current colour when
    // it paints.
    connect(_colorAnimation, &AnimationController::valueChanged, _sideBar,
            [this] { _sideBar->update(); });

    // Relies on _labels having the same order as the rail's destinations, which applyState ensures
    // by filling both in one loop.
    connect(_rail, &AppNavigationRail::destinationSelected, this, [this](int index) {
        if (index >= 0 && index < _labels.size())
            _handleToPage(_labels[index]);
    });
    // Changes the stored setting and leaves the rail alone; the rail follows through the watch on
    // showLabel below.
    connect(_menu, &QAbstractButton::clicked, this, [] {
        globalState()
            .container()
            .read(appSettingProvider.notifier())
            ->update([](AppSettingProps props) {
                props.showLabel = !props.showLabel;
                return props;
            });
    });

    rx::Container& container = globalState().container();
    rx::watch(this, container, navigationStateProvider,
              [this](const NavigationState&) { applyState(); });
    rx::watch(this, container,
              appSettingProvider.select([](const AppSettingProps& p) { return p.showLabel; }),
              [this](const bool&) { applyState(); });
}

// Reads both providers afresh, because either watch may have called it. In mobile mode it only
// hides the bar; the rail keeps its old entries until a call in another mode refills them.
void AppSidebarContainer::applyState() {
    rx::Container& container = globalState().container();
    const NavigationState state = container.read(navigationStateProvider);
    const bool mobile = state.viewMode == ViewMode::mobile;
    _sideBar->setVisible(!mobile);
    if (mobile)
        return;
    _labels.clear();
    QList<AppNavigationRail::Destination> destinations;
    for (const NavigationItem& item : state.navigationItems) {
        _labels << item.label;
        destinations << AppNavigationRail::Destination{item.icon.name, _pageLabelText(item.label)};
    }
    _rail->setDestinations(std::move(destinations));
    _rail->setSelectedIndex(static_cast<int>(state.currentIndex));
    _rail->setShowLabels(container.read(appSettingProvider).showLabel);
    _rail->adjustSize();
    // The rail's hint alone decides the bar's width, so this comes after destinations and labels
    // are set. The holder gets the rest of the row, and its resize then publishes the new width.
    _sideBar->setFixedWidth(_rail->sizeHint().width());
    _buildBackground();
}

QString AppSidebarContainer::_pageLabelText(PageLabel label) const {
    return pageLabelText(label, this);
}

void AppSidebarContainer::_handleToPage(PageLabel label) {
    globalState().container().read(currentPageLabelProvider.notifier())->set(label);
}

void AppSidebarContainer::_updateSideBarWidth(int contentWidth) {
    FrameClock* clock = FrameClock::of(this);
    if (!clock)
        return;
    // Put off until after the frame, so the provider is not written in the middle of a resize and
    // the view size is read as it stands then. A view of 1200 with content of 1120 publishes 80.
    clock->addPostFrameCallback([guard = QPointer<AppSidebarContainer>(this), contentWidth] {
        if (!guard)
            return;
        rx::Container& container = globalState().container();
        const double viewWidth = container.read(viewSizeProvider).width();
        container.read(sideWidthProvider.notifier())->set(viewWidth - contentWidth);
    });
    // Asks for a frame, as the callback would otherwise wait until something else caused one.
    clock->requestFrame();
}

QColor AppSidebarContainer::backgroundColor() const {
    // No valid target means that no theme has been found yet.
    if (!_to.isValid())
        return QColor(Qt::transparent);
    return lerpColour(_from, _to, _colorAnimation->value());
}

void AppSidebarContainer::_buildBackground() {
    if (!_colorAnimation)
        return;
    // Tried again at every call until the registration succeeds, as the theme may not be reachable
    // at first.
    if (!_followsTheme)
        _followsTheme = AppTheme::dependOn(this, [this] { _buildBackground(); });
    // Made before it joined its window, the container may not see the theme yet: the first
    // theme it finds shows at once.
    const AppTheme* theme = AppTheme::maybeOf(this);
    if (!theme)
        return;
    const ColorScheme& scheme = theme->colorScheme;
    QColor next = scheme.color(&ColorRoles::surfaceContainer);
    if (next.alpha() == 0)
        next = scheme.color(&ColorRoles::surface);
    // Events and paints call this repeatedly; an unchanged target must not restart the fade.
    if (next == _to)
        return;
    if (!_to.isValid()) {
        _from = _to = next;
    } else {
        // Takes the colour now on screen, and must do so before _to changes. A theme change in
        // mid-fade then goes on from the mixed colour instead of jumping.
        _from = backgroundColor();
        _to = next;
        _colorAnimation->forward(0.0);
    }
    _sideBar->update();
}

bool AppSidebarContainer::event(QEvent* event) {
    // Both events can mean that a theme has come within reach, so the background is looked up
    // again.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        _buildBackground();
    return QWidget::event(event);
}

bool AppSidebarContainer::eventFilter(QObject* watched, QEvent* event) {
    // The filters are installed before the animation is created, so events can arrive here while
    // it is still null.
    if (!_colorAnimation)
        return QWidget::eventFilter(watched, event);
    if (watched == _sideBar && event->type() == QEvent::Paint) {
        // A last attempt for a bar painted before any theme was found. Once a colour is set this
        // is skipped, so the update it requests does not repeat itself.
        if (!_to.isValid())
            _buildBackground();
        QPainter painter(_sideBar);
        painter.fillRect(_sideBar->rect(), backgroundColor());
        // Lets the event go on to the side bar; the rail, icon and menu button are then drawn over
        // the fill.
        return false;
    }
    // isVisibleTo ignores whether the window itself is shown yet and asks only whether the bar is
    // hidden within the container. In mobile mode it is, and no width is published.
    if (watched == _holder && event->type() == QEvent::Resize && _sideBar->isVisibleTo(this))
        _updateSideBarWidth(_holder->width());
    return QWidget::eventFilter(watched, event);
}

}  // namespace ostrune
