/*
 * Shows the newest message of a queue as a toast above the window's content. The manager owns the
 * queue and offers it to the widgets below it, while the layer draws the toast and may be moved
 * onto another widget. On a change of messages the manager first places the layer and finds its
 * theme, then the layer swaps the toast and adjusts its size. Size animation, host resizes and
 * changes of the top offset all end in place(), which sets the geometry.
 */
#include "widgets/toast/status_manager.h"

#include <QEvent>
#include <algorithm>

#include "providers/derived.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "theme/inherited_scope.h"
#include "theme/theme_manager.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/overlay_layer.h"
#include "widgets/toast/status_manager_state.h"
#include "widgets/toast/status_toast.h"

namespace ostrune {

namespace {

// The queue a subtree's toasts go to.
struct StatusManagerScope {
    // A guarded pointer, so a scope that outlasts the queue yields null.
    QPointer<StatusManagerState> state;
    bool operator==(const StatusManagerScope&) const = default;
};

}  // namespace

// Kept out of the header, which only declares it; the layer's destructor is therefore defined in
// this file, where the type is complete.
struct StatusToastLayer::Subscriptions {
    rx::Subscription<double> topOffset;
};

StatusToastLayer::StatusToastLayer(rx::Container& container, StatusManagerState& state,
                                   QWidget* host)
    : QWidget(host),
      _container(container),
      _state(state),
      _switcher(new FadeThroughBox(Qt::AlignRight | Qt::AlignTop, this)),
      _size(new AnimationController(this, std::chrono::milliseconds(kSizeDuration), {}, 1.0)) {
    connect(_size, &AnimationController::valueChanged, this, [this] { place(); });
    connect(&_state, &StatusManagerState::messagesChanged, this, [this] { showMessages(); });
    _subscriptions = std::make_unique<Subscriptions>(
        Subscriptions{_container.listen(overlayTopOffsetProvider, [this](double) { place(); })});
    if (host)
        host->installEventFilter(this);
    // Picks up messages already queued. It runs before show(), so the first toast takes its size
    // without an animation.
    showMessages();
    show();
}

StatusToastLayer::~StatusToastLayer() = default;

void StatusToastLayer::setHost(QWidget* host) {
    if (!host || host == parentWidget())
        return;
    // The old host's filter goes before the parent changes, while parentWidget() still names that
    // host.
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    setParent(host);
    host->installEventFilter(this);
    place();
    // Qt hides a widget when its parent changes, so it has to be shown again.
    show();
    raise();
}

void StatusToastLayer::followTheme(QWidget* source) {
    if (!source || source == _themeSource)
        return;
    _themeSource = source;
    delete _themeLink;
    _themeLink = new QObject(this);
    const auto provide = [this] {
        // The source may have been destroyed since the link was made; the guarded pointer is then
        // null.
        if (!_themeSource)
            return;
        if (const AppTheme* theme = AppTheme::maybeOf(_themeSource))
            AppTheme::provideScope(this, *theme);
        // cardOrigin() takes the top padding from the theme source, so the position may change
        // along with it.
        place();
    };
    InheritedScope<AppTheme>::dependOn(source, _themeLink, provide);
    // The dependency serves later changes; this call hands over the present theme.
    provide();
}

StatusToast* StatusToastLayer::currentToast() const {
    return qobject_cast<StatusToast*>(_switcher->currentChild());
}

int StatusToastLayer::cardWidth() const {
    // A host 400 wide leaves 400 - 24 = 376 before the cap, and one narrower than the two paddings
    // gives 0.
    const int available = parentWidget() ? parentWidget()->width() - 2 * kSidePadding : 0;
    return std::clamp(available, 0, StatusToast::kMaxWidth);
}

QPoint StatusToastLayer::cardOrigin() const {
    // The parts add up: an offset of 48, the gap of 8 and a top padding of 24 put the card at 80.
    double top = _container.read(overlayTopOffsetProvider) + kTopGap;
    const QWidget* viewSource = _themeSource ? _themeSource.data() : parentWidget();
    if (const ViewData* view = ThemeManager::viewDataOf(viewSource))
        top += view->topPadding;
    return {kSidePadding, int(std::lround(top))};
}

void StatusToastLayer::showMessages() {
    const auto& messages = _state.messages();
    if (messages.isEmpty()) {
        _switcher->setChild(nullptr, QString());
    } else {
        const CommonMessage& last = messages.last();
        // The toast is rebuilt only if the last message is another one or nothing is shown, so
        // removing an older message leaves it alone. If the last one goes, the message before it
        // gets a fresh toast.
        if (_switcher->currentKey() != last.id || !_switcher->currentChild()) {
            // The callback holds a guarded pointer and its own copy of the id, as the toast may
            // outlast both the queue and the list entry.
            auto* toast = new StatusToast(
                last, [state = QPointer<StatusManagerState>(&_state), id = last.id] {
                    if (state)
                        state->_cancelMessage(id);
                });
            // Set before retarget() reads the size hint, so the area aims at the toast's size for
            // this host.
            toast->setCardWidth(cardWidth());
            _switcher->setChild(toast, last.id);
        }
    }
    retarget();
}

void StatusToastLayer::retarget() {
    // An invalid size hint is negative, so it is raised to 0 by 0.
    const QSize target = _switcher->sizeHint().expandedTo(QSize(0, 0));
    if (target == _sizeTo)
        return;
    // The first size, and a size from nothing, are taken at once.
    const bool animate = !_sizeTo.isEmpty() && isVisible();
    // Starting from the present size lets a change in mid-animation go on from where the area
    // stands.
    _sizeFrom = animate ? size() : target;
    _sizeTo = target;
    if (animate)
        _size->forward(0.0);
    else
        _size->setValue(1.0);
    // Applies the new sizes now, without waiting for a signal from the controller.
    place();
}

void StatusToastLayer::place() {
    if (!parentWidget())
        return;
    const double t = _size->value();
    // Going from 60 to 100 high, t = 0.25 gives 70.
    const QSize current(
        int(std::lround(_sizeFrom.width() + (_sizeTo.width() - _sizeFrom.width()) * t)),
        int(std::lround(_sizeFrom.height() + (_sizeTo.height() - _sizeFrom.height()) * t)));
    // The origin is that of the visible card, while the widget also holds the shadow around it, so
    // it starts one margin further up and left.
    const QPoint origin =
        cardOrigin() - QPoint(StatusToast::kShadowMargin, StatusToast::kShadowMargin);
    setGeometry(QRect(origin, current));
    // The switcher keeps its full size and sits at the area's right edge while it grows.
    _switcher->setGeometry(QRect(QPoint(current.width() - _sizeTo.width(), 0), _sizeTo));
    raise();
}

bool StatusToastLayer::event(QEvent* event) {
    // Qt posts this when a child's size hint changes, so a toast that grows or shrinks resizes the
    // area.
    if (event->type() == QEvent::LayoutRequest)
        retarget();
    return QWidget::event(event);
}

bool StatusToastLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The card width goes first because the size hint that retarget() reads depends on it. The
        // place() call is still needed, as retarget() returns early on an unchanged size.
        if (StatusToast* toast = currentToast())
            toast->setCardWidth(cardWidth());
        retarget();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

StatusManager::StatusManager(rx::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), _state(std::make_unique<StatusManagerState>()), _child(child) {
    if (_child)
        _child->setParent(this);
    InheritedScope<StatusManagerScope>::provide(this, StatusManagerScope{_state.get()});
    // Before the area hears of a message: its toast must find the theme already there.
    connect(_state.get(), &StatusManagerState::messagesChanged, this, [this] { placeLayer(); });
    // Qt calls slots in the order they were connected, and the layer connects in its constructor,
    // so it must be created after the connection above.
    _layer = new StatusToastLayer(container, *_state, this);
}

// The layer refers to the queue and must go before the members are destroyed. If its host has
// already deleted it, the guarded pointer is null and the delete does nothing.
StatusManager::~StatusManager() {
    // The layer may lie on another widget; it goes with the queue it shows.
    delete _layer.data();
}

StatusManagerState* StatusManager::of(const QWidget* widget) {
    const StatusManagerScope* scope = InheritedScope<StatusManagerScope>::maybeOf(widget);
    // Null means either no manager above the widget or a queue already destroyed.
    return scope ? scope->state.data() : nullptr;
}

void StatusManager::placeLayer() {
    // While hidden nothing is placed; showEvent() makes up for it.
    if (!_layer || !_child || !isVisible())
        return;
    // Above the root navigator, so above its dialogs too.
    _layer->setHost(OverlayLayer::of(window()));
    // The pages' theme: the root navigator's, else the outermost one provided below.
    QWidget* source = Navigator::root(window());
    // Without a root navigator, a source found earlier is kept and the search runs again only once
    // that widget is gone. If the search finds none, followTheme() ignores the null and the layer
    // keeps the theme it has.
    if (!source) {
        source = _layer->themeSource();
        if (!source) {
            QList<QWidget*> candidates{_child};
            candidates += _child->findChildren<QWidget*>();
            for (QWidget* w : std::as_const(candidates)) {
                if (InheritedScope<AppTheme>::provides(w)) {
                    source = w;
                    break;
                }
            }
        }
    }
    _layer->followTheme(source);
}

void StatusManager::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeLayer();
}

void StatusManager::resizeEvent(QResizeEvent*) {
    if (_child)
        _child->setGeometry(rect());
    // Needed only while the layer still lies on this widget, where it must stay above the child.
    if (_layer && _layer->parentWidget() == this)
        _layer->raise();
}

}  // namespace ostrune
