/*
 * Keeps two lists: _pending takes each new list from the provider at once, and _state.logs, the
 * one shown, catches up through a throttler. New lines, the search text, the keywords and the
 * follow switch all take the same path: copy the state, change one field, hand it to setState.
 * That rebuilds only on a real difference, filtering and reversing the list for the body. Export
 * runs as a task of its own and goes to the logs notifier, so the page's filter has no part in it.
 */
#include "views/logs/logs_view.h"

#include <algorithm>
#include <memory>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "common/throttler.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "views/common/page_context.h"
#include "views/logs/log_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/status/empty_illustrations.h"

namespace ostrune {

LogsView::LogsView(QWidget* parent) : QWidget(parent) {
    rx::Container* container = runningContainer();
    if (container)
        _state.logs = container->read(logsProvider).list();
    // Both lists start equal, so no transfer is due until the provider's list changes. Without a
    // container both stay empty.
    _pending = _state.logs;

    QPointer<LogsView> self(this);
    const AppLocalizations& texts = pageTexts(this);
    // The body the level chips look for their scaffold from, known once it is made.
    auto body = std::make_shared<QPointer<QWidget>>();
    _body = new LiveListBody<Log>(
        texts.nullTip(texts.logs()), [] { return new LogEmptyIllustration; },
        [body](const Log& log) -> QWidget* {
            // The chip's callback looks into *body when it is pressed, not when the row is made,
            // so the row builder can be handed over before the body exists. The shared QPointer
            // turns null if the body is destroyed.
            return new LogItem(
                log, [body](const QString& level) { LiveListFrame::addKeyword(*body, level); });
        },
        [](QWidget* row, const Log& log) { static_cast<LogItem*>(row)->setLog(log); }, true);
    *body = _body;
    _body->list()->setObjectName(QStringLiteral("logsList"));
    _body->box()->setOnCancel([self] {
        // Only the step from following to not following matters; later calls return before copying
        // the state.
        if (!self || !self->_state.autoScrollToEnd)
            return;
        LogsState next = self->_state;
        next.autoScrollToEnd = false;
        self->setState(std::move(next));
    });

    LiveListFrame::Options options =
        LiveListFrame::Options::of(self, texts.logs(), _body, _buildActions());
    options.followName = QStringLiteral("followLogs");
    options.onFollowPressed = [self] {
        if (!self)
            return;
        LogsState next = self->_state;
        next.autoScrollToEnd = !next.autoScrollToEnd;
        self->setState(std::move(next));
    };
    // Has to exist before rebuild() at the end of the constructor, which calls showFollowing on
    // it.
    _frame.emplace(this, std::move(options));

    if (container)
        rx::listen(this, *container, logsProvider, [self](const FixedList<Log>& next) {
            if (!self)
                return;
            QList<Log> list = next.list();
            // Compared with _pending and not with the shown list: a list that is already waiting
            // needs no second scheduling.
            if (list == self->_pending)
                return;
            self->_pending = std::move(list);
            self->updateLogsThrottler();
        });

    rebuild();
}

LogsView::~LogsView() = default;

const QList<Log>& LogsView::shown() const {
    return _body->shown();
}

LiveListView<Log>* LogsView::list() const {
    return _body->list();
}

ScrollToEndBox<Log>* LogsView::scrollBox() const {
    return _body->box();
}

NullStatus* LogsView::emptyView() const {
    return _body->emptyView();
}

CommonScaffoldState* LogsView::scaffold() const {
    return _frame->scaffold();
}

QAbstractButton* LogsView::followButton() const {
    return _frame->followButton();
}

QList<QWidget*> LogsView::_buildActions() {
    _exportButton = new IconButton(IconButtonKind::standard, QStringLiteral("save_as_outlined"));
    _exportButton->setObjectName(QStringLiteral("exportLogs"));
    _exportButton->setToolTip(pageTexts(this).exportLogs());
    QPointer<LogsView> self(this);
    connect(_exportButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->_handleExport();
    });
    return {_exportButton};
}

void LogsView::updateLogsThrottler() {
    QPointer<LogsView> self(this);
    // The first function tells whether the two lists still differ, the second does the copy. As
    // the copy reads _pending when it runs, three lists arriving before it lead to one transfer of
    // the third; the first two are never shown.
    throttleLiveTransfer(
        this, FunctionTag::logs, kThrottleMs,
        [self] { return self->_pending != self->_state.logs; },
        [self] {
            // The newest list at the time of the transfer.
            LogsState next = self->_state;
            next.logs = self->_pending;
            self->setState(std::move(next));
        });
}

void LogsView::_onSearch(const QString& value) {
    // Only the query changes; the lines, keywords and follow flag carry over from the current
    // state.
    LogsState next = _state;
    next.query = value;
    setState(std::move(next));
}

void LogsView::_onKeywordsUpdate(const QList<QString>& keywords) {
    LogsState next = _state;
    next.keywords = keywords;
    setState(std::move(next));
}

void LogsView::_handleExport() {
    // While the flag is set, a further press is ignored.
    if (_exporting)
        return;
    _exporting = true;
    QPointer<LogsView> self(this);
    const QString title = pageTexts(this).exportLogs();
    // The pointer and the title are parameters of the coroutine, not captures: parameters are
    // copied into its frame, whereas captures live in the lambda object, which is gone after this
    // statement while the coroutine may still be suspended.
    detach(
        [](QPointer<LogsView> self, QString title) -> QCoro::Task<> {
            // Resets the flag on every way out, including an exception from an await; otherwise
            // the page would refuse all later exports.
            struct Done {
                QPointer<LogsView> view;
                ~Done() {
                    if (view)
                        view->_exporting = false;
                }
            } done{self};
            const std::optional<bool> saved = co_await globalState().safeRun(
                []() -> QCoro::Task<bool> {
                    auto exporting =
                        globalState().container().read(logsProvider.notifier())->exportLogs();
                    co_return co_await std::move(exporting);
                },
                RunOptions{.title = title});
            if (self)
                self->_exporting = false;
            // An empty optional counts as not saved. In that case, or when the page is gone by
            // now, no success message appears.
            if (!saved.value_or(false) || !self)
                co_return;
            const AppLocalizations& texts = pageTexts(self);
            auto showing = globalState().showMessage(styledText(texts.exportSuccess()),
                                                     MessageOptions{.title = texts.tip()});
            co_await std::move(showing);
        }(self, title),
        QStringLiteral("export logs"));
}

void LogsView::setState(LogsState next) {
    // An equal state stops here, so builds() counts the constructor's build and real changes only.
    if (next == _state)
        return;
    _state = std::move(next);
    rebuild();
}

void LogsView::rebuild() {
    ++_builds;
    // Newest on top: the list runs oldest first.
    QList<Log> filtered = LogsStateExt::list(_state);
    // Lines a, b, c in the state reach the body as c, b, a. The state's own list keeps its order,
    // because only the filtered copy is turned round.
    std::reverse(filtered.begin(), filtered.end());
    _body->setEntries(std::move(filtered), _state.autoScrollToEnd);
    _frame->showFollowing(_state.autoScrollToEnd);
}

}  // namespace ostrune
