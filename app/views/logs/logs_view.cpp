#include "views/logs/logs_view.h"

#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <chrono>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "common/throttler.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "views/common/newest_first_anchor.h"
#include "views/common/page_context.h"
#include "views/logs/log_item.h"
#include "widgets/list/lazy_list_view.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/scroll/next_clamping_scroll_physics.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {}  // namespace

LogsView::LogsView(QWidget* parent) : QWidget(parent) {
    rx::Container* container = runningContainer();
    if (container)
        _state.logs = container->read(logsProvider).list();
    _pending = _state.logs;

    _list = new LazyListView;
    _list->setObjectName(QStringLiteral("logsList"));
    _list->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    NextClampingScrollPhysics::applyTo(_list);
    _box = new ScrollToEndBox<Log>(_list);
    // Newest on top: the end that following keeps in view is the top.
    _box->setEndAtMinimum(true);
    QPointer<LogsView> self(this);
    _box->setOnCancel([self] {
        if (!self || !self->_state.autoScrollToEnd)
            return;
        LogsState next = self->_state;
        next.autoScrollToEnd = false;
        self->setState(std::move(next));
    });
    _stack = new QStackedWidget;
    _stack->addWidget(_box);

    _followBox = new FadeRotationScaleBox;

    CommonScaffold view;
    view.title = pageTexts(this).logs();
    view.body = _stack;
    view.actions = _buildActions();
    view.floatingActionButton = _followBox;
    AppBarSearchState search;
    search.onSearch = [self](const QString& value) {
        if (self)
            self->_onSearch(value);
    };
    search.autoAddSearch = true;
    view.searchState = search;
    view.onKeywordsUpdate = [self](const QList<QString>& keywords) {
        if (self)
            self->_onKeywordsUpdate(keywords);
    };
    _scaffold = new CommonScaffoldState(std::move(view));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    if (container)
        rx::listen(this, *container, logsProvider, [self](const FixedList<Log>& next) {
            if (!self)
                return;
            QList<Log> list = next.list();
            if (list == self->_pending)
                return;
            self->_pending = std::move(list);
            self->updateLogsThrottler();
        });

    rebuild(LogsState{.logs = {}, .keywords = {}, .query = {}, .autoScrollToEnd = false});
}

LogsView::~LogsView() = default;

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
    throttler().call(
        FunctionTag::logs,
        [self] {
            if (!self || self->_pending == self->_state.logs)
                return;
            FrameClock::of(self)->addPostFrameCallback([self] {
                if (!self)
                    return;
                // The newest list at the time of the transfer.
                LogsState next = self->_state;
                next.logs = self->_pending;
                self->setState(std::move(next));
            });
        },
        std::chrono::milliseconds(kThrottleMs));
}

void LogsView::_onSearch(const QString& value) {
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
    if (_exporting)
        return;
    _exporting = true;
    QPointer<LogsView> self(this);
    const QString title = pageTexts(this).exportLogs();
    detach(
        [](QPointer<LogsView> self, QString title) -> QCoro::Task<> {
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
    if (next == _state)
        return;
    LogsState previous = std::exchange(_state, std::move(next));
    rebuild(previous);
}

void LogsView::rebuild(const LogsState& previous) {
    ++_builds;
    const QList<Log> before = _shown;
    QList<Log> filtered = LogsStateExt::list(_state);
    std::reverse(filtered.begin(), filtered.end());
    _shown = std::move(filtered);

    // The first row in view and where it lies, so that the rows the user reads stay put.
    const RowInView anchor = !_state.autoScrollToEnd && _shown != before && !before.isEmpty()
                                 ? firstRowInView(_list)
                                 : RowInView{};

    if (_shown != before || _list->rowCount() != _shown.size()) {
        QPointer<LogsView> self(this);
        const QList<Log> rows = _shown;
        _list->setRows(rows.size(), [self, rows](qsizetype index) -> QWidget* {
            return new LogItem(rows.value(index), [self](const QString& level) {
                if (!self)
                    return;
                if (CommonScaffoldState* scaffold =
                        BuildContextExtension::commonScaffoldState(self->_list))
                    scaffold->addKeyword(level);
            });
        });
        keepRowsInView(_list, before, _shown, anchor);
    }
    showEmptyOrList();
    _box->update(_shown, _state.autoScrollToEnd);
    if (previous.autoScrollToEnd != _state.autoScrollToEnd || !_followButton)
        rebuildFollowButton();
}

void LogsView::showEvent(QShowEvent* event) {
    // Made once the page sits in the window: the empty view takes its theme when it is made.
    if (!_empty) {
        _empty = new NullStatus(pageTexts(this).nullTip(pageTexts(this).logs()),
                                new LogEmptyIllustration);
        _stack->addWidget(_empty);
        showEmptyOrList();
    }
    QWidget::showEvent(event);
}

void LogsView::showEmptyOrList() {
    _stack->setCurrentWidget(_shown.isEmpty() && _empty ? static_cast<QWidget*>(_empty) : _box);
}

void LogsView::rebuildFollowButton() {
    const QString icon =
        _state.autoScrollToEnd ? QStringLiteral("block") : QStringLiteral("vertical_align_top");
    auto* button = new FloatingActionButton(icon, QString());
    button->setObjectName(QStringLiteral("followLogs"));
    button->setExtended(false);
    QPointer<LogsView> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        LogsState next = self->_state;
        next.autoScrollToEnd = !next.autoScrollToEnd;
        self->setState(std::move(next));
    });
    _followButton = button;
    _followBox->setChild(button, icon);
}

}  // namespace ostrune
