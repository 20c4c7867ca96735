/*
 * Keeps a list of the core's open connections fresh with a poll that re-arms itself. The first
 * show event queues a post-frame callback, which asks the core, hands the reply to takeConnections
 * and then arms a timer that queues the next callback. Replies, search text and keywords all take
 * the same path: change a copy of _state, pass it to setState, rebuild if it differs. The
 * coroutines hold the page by QPointer, since it can be destroyed while the core answers. Closing
 * one or all connections also starts a refresh without waiting for the timer.
 */
#include "views/connection/connections_view.h"

#include <QPointer>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/common_print.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "providers/services.h"
#include "views/common/page_context.h"
#include "views/connection/tracker_info_item.h"
#include "views/connection/tracker_infos_list.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/status/empty_illustrations.h"

namespace ostrune {

namespace {

// The core's own words can be long; the log keeps their start.
constexpr qsizetype kMaxFailureText = 300;

// Looked up again at each call rather than kept. Null when no container is running; the callers
// then skip their request to the core.
CoreController* runningCoreController() {
    rx::Container* container = runningContainer();
    return container ? container->read(coreControllerProvider) : nullptr;
}

// Waits for the close to end before asking for the list, so the reply is not fetched ahead of it.
// The id is taken by value because the coroutine can outlive the caller's string. If the close
// throws, the refresh here is skipped.
QCoro::Task<> closeOne(QPointer<ConnectionsView> self, QString id) {
    if (CoreController* controller = runningCoreController()) {
        auto closing = controller->closeConnection(id);
        co_await std::move(closing);
    }
    auto refreshing = ConnectionsView::_updateConnections(self);
    co_await std::move(refreshing);
}

// One turn of the loop. The timer is armed after the reply has landed, so a slow core delays the
// next poll instead of letting polls pile up. A throwing getConnections is caught inside
// _updateConnections, so the loop goes on after a failure.
QCoro::Task<> pollOnce(QPointer<ConnectionsView> self) {
    auto refreshing = ConnectionsView::_updateConnections(self);
    co_await std::move(refreshing);
    // The page went while the core was asked: no timer for a page that is gone.
    if (!self)
        co_return;
    self->armNextPoll();
}

}  // namespace

ConnectionsView::ConnectionsView(QWidget* parent) : QWidget(parent) {
    QPointer<ConnectionsView> self(this);
    const AppLocalizations& texts = pageTexts(this);
    _body = makeTrackerInfosList(
        texts.nullTip(texts.connections()), [] { return new ConnectionEmptyIllustration; },
        texts.details(texts.connection()),
        [self](TrackerInfoItem* item) -> QWidget* {
            auto* block = new IconButton(IconButtonKind::standard, QStringLiteral("block"));
            block->setObjectName(QStringLiteral("closeConnection"));
            block->setCompact(true);
            // The row's entry when pressed: the row may show another connection by then.
            QPointer<TrackerInfoItem> row(item);
            QObject::connect(block, &QAbstractButton::clicked, block, [self, row] {
                if (self && row)
                    self->_handleBlockConnection(row->trackerInfo().id);
            });
            return block;
        },
        false);
    // The core repeats an id now and then: a repeated id is matched by its occurrence.
    _body->list()->setKeyOf([](const TrackerInfo& info) { return info.id; });

    // Needs _body, which goes into the options; _buildActions also sets _closeAllButton on the
    // way.
    _frame.emplace(this,
                   LiveListFrame::Options::of(self, texts.connections(), _body, _buildActions()));
    // Called directly: setState would return early here, as the state has not changed yet.
    rebuild();
}

ConnectionsView::~ConnectionsView() {
    if (_timer)
        scheduler().cancel(_timer);
}

const QList<TrackerInfo>& ConnectionsView::shown() const {
    return _body->shown();
}

// False while a poll waits for its frame or for the core, since the timer's callback clears _timer
// before it queues the poll.
bool ConnectionsView::pollPending() const {
    return _timer && scheduler().isPending(_timer);
}

QList<QWidget*> ConnectionsView::_buildActions() {
    _closeAllButton = new IconButton(IconButtonKind::standard, QStringLiteral("delete_sweep"));
    _closeAllButton->setObjectName(QStringLiteral("closeConnections"));
    QPointer<ConnectionsView> self(this);
    connect(_closeAllButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_closeAll();
    });
    return {_closeAllButton};
}

void ConnectionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The loop starts once the page sits in its window, whose frames it waits for.
    if (!_started) {
        // A page can be shown many times; a second loop beside the first would double the polling.
        // Hiding the page does not stop the loop.
        _started = true;
        _updateConnectionsTask();
    }
}

void ConnectionsView::_updateConnectionsTask() {
    QPointer<ConnectionsView> self(this);
    FrameClock::of(this)->addPostFrameCallback([self] {
        if (!self)
            return;
        detach(pollOnce(self), QStringLiteral("connections poll"));
    });
}

void ConnectionsView::armNextPoll() {
    QPointer<ConnectionsView> self(this);
    _timer = scheduler().schedule(kPollInterval, [self] {
        if (!self)
            return;
        // The fired timer's id is dropped first, so that the destructor does not cancel a timer
        // that has already run.
        self->_timer = 0;
        self->_updateConnectionsTask();
    });
}

// Static, with the page as a QPointer, so that the wait does not depend on a living page. Without
// a controller both locals stay empty, which lands as an empty list and no failure.
QCoro::Task<> ConnectionsView::_updateConnections(QPointer<ConnectionsView> self) {
    QList<TrackerInfo> connections;
    QString failure;
    if (CoreController* controller = runningCoreController()) {
        try {
            auto asking = controller->getConnections();
            connections = co_await std::move(asking);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            // takeConnections reads an empty text as success, so an exception without a message
            // needs words of its own.
            if (failure.isEmpty())
                failure = QStringLiteral("unknown error");
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
    }
    if (self)
        self->takeConnections(std::move(connections), failure);
}

// After a failure the list arrives empty, so the page is cleared rather than left with stale rows.
// With replies failed, failed, good, failed, the log gets a line for the first and the fourth.
void ConnectionsView::takeConnections(QList<TrackerInfo> connections, const QString& failure) {
    if (!failure.isEmpty()) {
        // Once per run of failures: a core that keeps failing would fill the log every second.
        if (!_failing)
            commonPrint().log(QStringLiteral("connections: ") + failure.left(kMaxFailureText),
                              LogLevel::warning);
        _failing = true;
    } else {
        _failing = false;
    }
    // Starts from the current state so that a poll keeps the search text and the keywords.
    TrackerInfosState next = _state;
    next.trackerInfos = std::move(connections);
    setState(std::move(next));
}

void ConnectionsView::_handleBlockConnection(const QString& id) {
    detach(closeOne(QPointer<ConnectionsView>(this), id), QStringLiteral("close connection"));
}

void ConnectionsView::_closeAll() {
    if (CoreController* controller = runningCoreController()) {
        // The controller is a parameter, not a capture: parameters are copied into the coroutine's
        // frame, while captures would die with the temporary lambda at its first suspension.
        detach(
            [](CoreController* controller) -> QCoro::Task<> {
                auto closing = controller->closeConnections();
                co_await std::move(closing);
            }(controller),
            QStringLiteral("close connections"));
    }
    detach(_updateConnections(QPointer<ConnectionsView>(this)),
           QStringLiteral("connections refresh"));
}

void ConnectionsView::_onSearch(const QString& value) {
    TrackerInfosState next = _state;
    next.query = value;
    setState(std::move(next));
}

void ConnectionsView::_onKeywordsUpdate(const QList<QString>& keywords) {
    TrackerInfosState next = _state;
    next.keywords = keywords;
    setState(std::move(next));
}

// The gate for changes of state: a poll that brings an equal list causes no rebuild.
void ConnectionsView::setState(TrackerInfosState next) {
    if (next == _state)
        return;
    _state = std::move(next);
    rebuild();
}

void ConnectionsView::rebuild() {
    // Nothing to filter by: the core's list itself, shared rather than copied entry by entry.
    const bool everything = _state.keywords.isEmpty() && _state.query.trimmed().isEmpty();
    _body->setEntries(everything ? _state.trackerInfos : TrackerInfosStateExt::list(_state), false);
}

}  // namespace ostrune
