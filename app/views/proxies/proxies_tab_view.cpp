/*
 * Shows the proxy groups as a scrolling tab bar above one page per group, and slides between pages
 * when the tab changes. A press on a tab or on a card of the group sheet goes to the
 * ProxiesTabController, whose listener moves the bar's mark, starts the slide and stores the
 * group's name after a frame. In the other direction, a changed list of group names makes a new
 * controller, and build() brings the bar and pages in line with the state. Pages are made when
 * first needed and kept by group name. Without groups or a controller, the empty illustration is
 * shown instead.
 */
#include "views/proxies/proxies_tab_view.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "l10n/app_localizations.h"
#include "providers/proxies_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/emoji_text.h"
#include "theme/measure.h"
#include "theme/motion/curves.h"
#include "views/proxies/delay_test.h"
#include "views/proxies/proxies_common.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/flow_layout.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// Added on both sides of a label. It widens the area that can be pressed and insets the indicator
// by the same amount, so the indicator is as wide as the label.
constexpr double kTabPadding = 16;
constexpr int kTabBarHeight = 48;
// ensureVisible, MoreBox and placeMore all count on this width plus 48 for the button, so the
// three must stay in step.
constexpr int kMoreFade = 24;

QString text(const QWidget* context, const char* key) {
    const AppLocalizations* texts = AppLocalizations::maybeOf(context);
    if (!texts)
        texts = AppLocalizations::current();
    return texts ? texts->byKey(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

TextStyle tabStyle(const QWidget* widget) {
    return AppTheme::of(widget).textTheme.titleSmall;
}

}  // namespace

// The single entry for a tab change by the user. The index is set before the listener runs,
// because the listener reads it back. An index out of range or equal to the current one does
// nothing, so the listener hears real changes only.
void ProxiesTabController::animateTo(int index) {
    if (index < 0 || index >= _length || index == _index)
        return;
    _index = index;
    if (_listener)
        _listener();
}

// ---- Tab bar ----

ProxiesTabBar::ProxiesTabBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProxiesTabBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Made before it had a theme above it: it follows the theme from its first show.
    if (!_followsTheme)
        _followsTheme = AppTheme::dependOn(this, [this] { relayout(); });
    relayout();
}

QSize ProxiesTabBar::sizeHint() const {
    return {200, kTabBarHeight};
}

// The widths must be measured before ensureVisible, which works from them.
void ProxiesTabBar::setTabs(QList<QString> names, int current) {
    _names = std::move(names);
    _current = current;
    relayout();
    ensureVisible(_current);
}

// Moves the mark and scrolls to it but emits nothing, so the controller's listener can call this
// without starting another change.
void ProxiesTabBar::setCurrent(int index) {
    if (index == _current)
        return;
    _current = index;
    ensureVisible(index);
    update();
}

// Measures each label again and stores its tab's width. A label 40.3 wide gives 41 + 2 * 16 = 73.
// Anything that alters names, font or bar width has to come through here, since painting,
// scrolling and hit testing all use these widths.
void ProxiesTabBar::relayout() {
    _widths.clear();
    const TextStyle style = tabStyle(this);
    for (const QString& name : std::as_const(_names)) {
        const TextElement e = EmojiText::buildElement(name, style, 1);
        _widths.append(std::ceil(currentMeasure().computeTextSize(e).width()) + 2 * kTabPadding);
    }
    // Fewer tabs or a wider bar can leave the old offset beyond the end: with an offset of 150 and
    // a new extent of 100, it becomes 100.
    _offset = std::clamp(_offset, 0.0, maxScrollExtent());
    const bool overflow = maxScrollExtent() > 0;
    // Reported only when it flips, so listeners must remember the last value.
    if (overflow != _overflow) {
        _overflow = overflow;
        emit overflowChanged(overflow);
    }
    update();
}

// The part of the tabs that does not fit. Tabs of 100, 120 and 130 in a bar 300 wide give 50; tabs
// that fit give 0.
double ProxiesTabBar::maxScrollExtent() const {
    double total = 0;
    for (double w : _widths)
        total += w;
    return std::max(0.0, total - width());
}

// In the bar's own coordinates with scrolling applied, so a tab scrolled off to the left has a
// negative left edge. An index past the last tab gets a width of 0.
QRectF ProxiesTabBar::tabRect(int index) const {
    double x = -_offset;
    for (int i = 0; i < index && i < _widths.size(); ++i)
        x += _widths[i];
    return {x, 0, index < _widths.size() ? _widths[index] : 0, double(height())};
}

void ProxiesTabBar::scrollTo(double offset) {
    const double next = std::clamp(offset, 0.0, maxScrollExtent());
    if (next == _offset)
        return;
    _offset = next;
    update();
}

void ProxiesTabBar::ensureVisible(int index) {
    // Before the bar has a width there is nothing to scroll against; resizeEvent calls this again
    // once it has one.
    if (index < 0 || index >= _widths.size() || width() <= 0)
        return;
    const QRectF rect = tabRect(index);
    // The group menu covers the end while the bar overflows.
    const double end = width() - (maxScrollExtent() > 0 ? 48 + kMoreFade : 0);
    // A tab cut off at the left, or wider than the free part, is aligned by its start. Otherwise
    // its end is brought in: in an overflowing bar 300 wide the free part ends at 300 - 72 = 228,
    // so a tab from 200 to 280 scrolls the bar by 52.
    if (rect.left() < 0 || rect.width() > end)
        scrollTo(_offset + rect.left());
    else if (rect.right() > end)
        scrollTo(_offset + rect.right() - end);
}

void ProxiesTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::of(this);
    const QColor selected = theme.colorScheme.color(&ColorRoles::primary);
    const QColor other = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    TextStyle style = tabStyle(this);
    for (int i = 0; i < _names.size(); ++i) {
        const QRectF rect = tabRect(i);
        if (rect.right() < 0 || rect.left() > width())
            continue;
        style.color = i == _current ? selected : other;
        const TextElement e = EmojiText::buildElement(_names[i], style, 1);
        const LaidOutText laid = currentMeasure().computeText(e);
        const QPointF at(rect.left() + kTabPadding, (height() - laid.size().height()) / 2);
        laid.paint(painter, at, *style.color, false);
        if (i == _current) {
            // The indicator under the label, rounded at the top.
            const QRectF bar(rect.left() + kTabPadding, height() - 3,
                             rect.width() - 2 * kTabPadding, 3);
            QPainterPath path;
            // The shape is made 6 high and clipped to its upper 3, which leaves the top corners
            // rounded and the bottom edge straight.
            path.addRoundedRect(bar.adjusted(0, 0, 0, 3), 3, 3);
            painter.save();
            painter.setClipRect(bar);
            painter.fillPath(path, selected);
            painter.restore();
        }
    }
}

void ProxiesTabBar::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A sideways movement wins; a plain vertical wheel scrolls the tabs too.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // With nothing to scroll, the base class ignores the event, so a parent can still use it.
    if (maxScrollExtent() <= 0 || step == 0)
        return QWidget::wheelEvent(event);
    // A wheel step of -120 moves the tabs on by 60.
    scrollTo(_offset - step / 2.0);
    event->accept();
}

void ProxiesTabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Only reports the index. The mark moves when the controller's listener calls setCurrent, so
    // bar and controller cannot disagree because of a press.
    for (int i = 0; i < _names.size(); ++i) {
        if (tabRect(i).contains(event->position())) {
            emit tabPressed(i);
            return;
        }
    }
}

void ProxiesTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar's width decides the scroll extent and the overflow, so both are worked out again
    // before the current tab is brought into view.
    relayout();
    ensureVisible(_current);
}

// ---- Frame ----

namespace {

// The group menu's place over the bar's end: a short fade into the surface, then the button.
class MoreBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor surface = AppTheme::of(this).colorScheme.color(&ColorRoles::surface);
        QColor clear = surface;
        clear.setAlpha(0);
        // The tabs run on beneath this box, so they fade out over the first 24 pixels and are
        // fully covered where the button sits.
        QLinearGradient gradient(0, 0, kMoreFade, 0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(1, surface);
        painter.fillRect(QRectF(0, 0, kMoreFade, height()), gradient);
        painter.fillRect(QRectF(kMoreFade, 0, width() - kMoreFade, height()), surface);
    }
};

}  // namespace

// _header and _moreBox serve as parents for later members, so they must stay declared before them
// in the class: members are initialized in the order of declaration.
ProxiesTabView::ProxiesTabView(QWidget* parent)
    : QWidget(parent),
      _header(new QWidget(this)),
      _tabBar(new ProxiesTabBar(_header)),
      _moreBox(new MoreBox(_header)),
      _more(new IconButton(IconButtonKind::standard, QStringLiteral("chevron_right"), _moreBox)),
      _pagesArea(new QWidget(this)),
      _empty(new NullStatus(QString(), new ProxyEmptyIllustration, this)),
      _slide(new AnimationController(this, Duration(300))) {
    setObjectName(QStringLiteral("proxiesTabView"));
    _tabBar->setObjectName(QStringLiteral("proxiesTabBar"));
    _more->setObjectName(QStringLiteral("proxiesGroupMenu"));
    _moreBox->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header->setFixedHeight(kTabBarHeight);
    column->addWidget(_header);
    column->addWidget(_pagesArea, 1);
    _empty->hide();

    connect(_tabBar, &ProxiesTabBar::tabPressed, this, [this](int index) {
        if (_controller)
            _controller->animateTo(index);
    });
    connect(_tabBar, &ProxiesTabBar::overflowChanged, this, [this](bool overflow) {
        _overflow = overflow;
        placeMore();
    });
    connect(_more, &IconButton::clicked, this, [this] { showMoreMenu(); });
    connect(_slide, &AnimationController::valueChanged, this, [this] { placePages(); });
    connect(_slide, &AnimationController::statusChanged, this, [this](AnimationStatus status) {
        // At the end of a slide the old page is hidden but kept, so going back to it needs no new
        // page. Clearing _leaving before placePages puts the shown page at 0.
        if (status == AnimationStatus::completed && _leaving) {
            _leaving->hide();
            _leaving = nullptr;
            placePages();
        }
    });

    // Set up before the watch that calls build(), since build() shows the empty view as long as
    // there is no controller.
    rx::Container& container = globalState().container();
    rx::listen(
        this, container, proxiesTabControllerStateProvider,
        [this](const std::optional<VM2<QList<QString>, std::optional<QString>>>& previous,
               const VM2<QList<QString>, std::optional<QString>>& next) {
            if (previous && *previous == next)
                return;
            // A change of the current group alone leaves the controller as it is.
            if (previous && previous->a == next.a)
                return;
            _destroyTabController();
            // With groups A, B and C, a stored name B gives 1. No stored name, or one that is not
            // in the list, gives -1, which _updateTabController turns into the first tab.
            const qsizetype at = next.b ? next.a.indexOf(*next.b) : -1;
            _updateTabController(int(next.a.size()), int(at));
            build();
        },
        rx::Fire::immediately);
    rx::watch(this, container, proxiesTabStateProvider,
              [this](const ProxiesTabState&) { build(); });
    rx::watch(this, container, isMobileViewProvider, [this](const bool& mobile) {
        _more->setIconName(mobile ? QStringLiteral("expand_more")
                                  : QStringLiteral("chevron_right"));
    });
    const AppLocalizations* texts = AppLocalizations::maybeOf(this);
    if (!texts)
        texts = AppLocalizations::current();
    _empty->label()->setText(texts ? texts->nullTip(text(this, "proxies"))
                                   : QStringLiteral("No Proxies yet"));
}

void ProxiesTabView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_followsTheme) {
        _followsTheme = AppTheme::dependOn(this, [this] { followTheme(); });
        followTheme();
    }
}

// The card heights follow the text scale, the empty view's text the language.
void ProxiesTabView::followTheme() {
    const ProxiesLineHeights lines = ProxiesLineHeights::current();
    for (const auto& page : std::as_const(_pages)) {
        if (page)
            page->grid()->setLineHeights(lines);
    }
    const AppLocalizations* texts = AppLocalizations::maybeOf(this);
    if (!texts)
        texts = AppLocalizations::current();
    _empty->label()->setText(texts ? texts->nullTip(text(this, "proxies"))
                                   : QStringLiteral("No Proxies yet"));
}

ProxiesTabView::~ProxiesTabView() {
    _destroyTabController();
}

// Profile 7 and group Auto give 7_proxiesTabList_Auto; without a profile the key starts with null.
// Equal group names in two profiles thus keep separate keys.
QString ProxiesTabView::pageStorageKey(std::optional<qint64> profileId, const QString& groupName) {
    return (profileId ? QString::number(*profileId) : QStringLiteral("null")) +
           QStringLiteral("_proxiesTabList_") + groupName;
}

// Replaces the controller. A length of 0 leaves none, which build() takes as a reason to show the
// empty view.
void ProxiesTabView::_updateTabController(int length, int index) {
    _destroyTabController();
    if (length == 0)
        return;
    if (index == -1)
        index = 0;
    _controller = std::make_unique<ProxiesTabController>(length, index);
    ++_controllersMade;
    // The starting tab is stored as well, so a stored group that no longer exists gives way to the
    // first one.
    _tabControllerListener(index);
    _controller->setListener([this] {
        _tabControllerListener();
        if (_controller) {
            _tabBar->setCurrent(_controller->index());
            showPage(_controller->index(), true);
        }
    });
}

void ProxiesTabView::_destroyTabController() {
    if (_controller)
        _controller->setListener({});
    _controller.reset();
}

// Stores the name of the chosen group after the frame. A given index is used as it is; without one
// the controller is asked when the callback runs, so several quick changes all store the last tab.
void ProxiesTabView::_tabControllerListener(std::optional<int> index) {
    QPointer<ProxiesTabView> self(this);
    // Waiting for the frame keeps the write out of the provider listener or press that led here.
    // The view may be destroyed by then, hence the guarded pointer.
    FrameClock::of(this)->addPostFrameCallback([self, index] {
        if (!self)
            return;
        int at = -1;
        if (index) {
            at = *index;
        } else if (self->_controller) {
            at = self->_controller->index();
        } else {
            return;
        }
        if (at == -1)
            return;
        // The groups are fetched anew and may have become fewer since the index was taken, so it
        // is checked against the present list.
        const QList<Group> groups = getCurrentGroups();
        if (at >= 0 && at < groups.size())
            updateCurrentGroupName(groups[at].name);
    });
}

// Brings the bar and pages in line with the state. It can run at any time, also during a slide,
// and makes no page other than the current one.
void ProxiesTabView::build() {
    const ProxiesTabState state = globalState().container().read(proxiesTabStateProvider);
    if (state.groups.isEmpty() || !_controller) {
        _header->hide();
        _pagesArea->hide();
        _empty->show();
        _empty->setGeometry(rect());
        for (const auto& page : std::as_const(_pages)) {
            if (page)
                page->deleteLater();
        }
        _pages.clear();
        return;
    }
    _empty->hide();
    _header->show();
    _pagesArea->show();
    QList<QString> names;
    for (const Group& group : state.groups)
        names.append(group.name);
    // The controller's length and this list come from different providers and can differ for a
    // moment: index 4 with three groups becomes 2. The list is not empty here, so the bounds are
    // valid.
    const int index = std::clamp(_controller->index(), 0, int(names.size()) - 1);
    // setTabs measures every label, so it is kept for a real change of names.
    if (_tabBar->names() != names)
        _tabBar->setTabs(names, index);
    else
        _tabBar->setCurrent(index);
    // Pages of groups no longer shown go; the others take the new group and layout.
    for (auto it = _pages.begin(); it != _pages.end();) {
        const qsizetype at = names.indexOf(it.key());
        if (!*it || at < 0) {
            if (*it)
                (*it)->deleteLater();
            it = _pages.erase(it);
            continue;
        }
        (*it)->setGroup(state.groups[at], state.columns, state.proxyCardType);
        ++it;
    }
    // If this page is already shown, it is only placed again, so a state change in the middle of a
    // slide does not stop it.
    showPage(index, false);
    placeMore();
}

// Returns the group's page, making it hidden and already sized on first use. An index outside the
// state's groups gives null, and callers rely on that to do nothing.
ProxyGroupView* ProxiesTabView::ensurePage(int index) {
    const ProxiesTabState state = globalState().container().read(proxiesTabStateProvider);
    if (index < 0 || index >= state.groups.size())
        return nullptr;
    const Group& group = state.groups[index];
    if (ProxyGroupView* page = _pages.value(group.name))
        return page;
    const std::optional<qint64> profileId =
        globalState().container().read(currentProfileIdProvider);
    auto* page = new ProxyGroupView(pageStorageKey(profileId, group.name), _pagesArea);
    page->setObjectName(QStringLiteral("proxyGroupPage"));
    page->hide();
    page->resize(_pagesArea->size());
    page->setGroup(group, state.columns, state.proxyCardType);
    _pages.insert(group.name, page);
    return page;
}

void ProxiesTabView::showPage(int index, bool animate) {
    ProxyGroupView* page = ensurePage(index);
    if (!page || page == _shown) {
        placePages();
        return;
    }
    ProxyGroupView* before = _shown;
    _shown = page;
    // The slide needs an old page that is on screen; otherwise the pages are swapped at once.
    if (animate && before && before->isVisible()) {
        const QList<QString>& names = _tabBar->names();
        // 1 when the new tab lies to the right, so its page comes in from the right; -1 for the
        // mirror case.
        _slideDirection =
            names.indexOf(page->group().name) > names.indexOf(before->group().name) ? 1 : -1;
        // A change during a slide from A to B drops A at once and lets B leave. If the new page is
        // A itself, show() below brings it back.
        if (_leaving && _leaving != before)
            _leaving->hide();
        _leaving = before;
        _slide->setValue(0);
        _slide->forward();
    } else {
        if (before)
            before->hide();
        // The end value puts the page at its resting place without a slide.
        _slide->setValue(1);
    }
    page->show();
    placePages();
}

// Places both pages for the present moment of the slide. With a width of 400, direction 1 and an
// eased value of 0.25, the new page stands at 300 and the old one at 300 - 400 = -100. Both
// positions come from the one rounded shift, so no gap opens between them.
void ProxiesTabView::placePages() {
    const QSize size = _pagesArea->size();
    const double t = Curves::easeInOut()->transform(_slide->value());
    const int shift = int(std::lround((1 - t) * size.width())) * _slideDirection;
    if (_shown)
        _shown->setGeometry(QRect(QPoint(_leaving ? shift : 0, 0), size));
    if (_leaving)
        _leaving->setGeometry(QRect(QPoint(shift - _slideDirection * size.width(), 0), size));
}

void ProxiesTabView::placeMore() {
    // Whether the header is shown, not whether it is on screen yet: a view sized before its
    // first show has its children shown only after the resize that placed them.
    const bool show = _overflow && !_header->isHidden();
    _tabBar->setGeometry(0, 0, _header->width(), _header->height());
    const int width = 48 + kMoreFade;
    _moreBox->setGeometry(_header->width() - width, 0, width, _header->height());
    const QSize button = _more->sizeHint();
    // Centres the button in the 48 behind the fade: a button 40 wide starts at 24 + 4 = 28.
    _more->setGeometry(kMoreFade + (48 - button.width()) / 2,
                       (_header->height() - button.height()) / 2, button.width(), button.height());
    _moreBox->setVisible(show);
    _moreBox->raise();
}

// The empty view, tab bar, menu box and pages are in no layout, so they are placed by hand here.
void ProxiesTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _empty->setGeometry(rect());
    placeMore();
    placePages();
}

ProxyGroupView* ProxiesTabView::pageOf(const QString& groupName) const {
    return _pages.value(groupName);
}

ProxyGroupView* ProxiesTabView::currentPage() const {
    return _shown;
}

QCoro::Task<> ProxiesTabView::delayTestCurrentGroup() {
    // The shown members come from the state, so a page never built still tests its group.
    const std::optional<QString> name = getCurrentGroupName();
    // With no current group, the list stays empty and the test address unset.
    QList<Proxy> members;
    std::optional<QString> testUrl;
    for (const Group& group : getCurrentGroups()) {
        if (name && group.name == *name) {
            members = group.all;
            testUrl = group.testUrl;
        }
    }
    auto testing = delayTest(std::move(members), std::move(testUrl));
    co_await std::move(testing);
}

// Works for a group whose tab was never opened as well, since ensurePage makes its page. An
// unknown name leaves the index at -1, for which ensurePage returns null.
void ProxiesTabView::scrollToGroupSelected() {
    const std::optional<QString> name = getCurrentGroupName();
    if (!name)
        return;
    const QList<Group> groups = getCurrentGroups();
    int index = -1;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].name == *name)
            index = i;
    }
    ProxyGroupView* page = ensurePage(index);
    if (!page)
        return;
    // placePages sizes only the shown and the leaving page, so another one may still have an old
    // size, and the scroll position depends on it.
    page->resize(_pagesArea->size());
    page->scrollToSelected();
}

// Opens a sheet with one card per group. The sheet can outlive this view, so its callbacks hold
// guarded pointers only.
void ProxiesTabView::showMoreMenu() {
    QPointer<ProxiesTabView> self(this);
    auto builder = [self](QWidget*) -> QWidget* {
        auto* body = new QWidget;
        auto* flow = new FlowLayout(8, 8, body);
        flow->setContentsMargins(16, 8, 16, 16);
        flow->setAlignment(Qt::AlignHCenter);
        const QList<QString> names = self ? self->_tabBar->names() : QList<QString>{};
        const std::optional<QString> current = getCurrentGroupName();
        const QPointer<QWidget> sheetBody(body);
        for (const QString& name : names) {
            auto* card =
                new SettingTextCard(name, current && *current == name, [self, name, sheetBody] {
                    if (!self || !self->_controller)
                        return;
                    // The groups can change while the sheet is open, so the index is looked up by
                    // name at the press rather than remembered. A group that has gone does nothing
                    // and leaves the sheet open.
                    const qsizetype at = self->_tabBar->names().indexOf(name);
                    if (at < 0)
                        return;
                    // This moves the bar and page through the listener. For the group that is
                    // already current it does nothing, yet the sheet still closes.
                    self->_controller->animateTo(int(at));
                    updateCurrentGroupName(name);
                    if (sheetBody)
                        Navigator::popRouteOf(sheetBody);
                });
            card->setObjectName(QStringLiteral("proxyGroupChoice"));
            flow->addWidget(card);
        }
        return new AdaptiveSheetScaffold(body, text(self, "proxyGroup"), false, {});
    };
    detach([](PopResult<Unit> sheet) -> QCoro::Task<> { co_await std::move(sheet); }(
                                         showSheet<Unit>(builder, this)),
           QStringLiteral("proxyGroupSheet"));
}

}  // namespace ostrune
