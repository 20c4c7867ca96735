#include "views/connection/requests_view.h"

#include <QVBoxLayout>
#include <chrono>

#include "actions/global_state.h"
#include "common/throttler.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "views/common/page_context.h"
#include "views/connection/tracker_info_item.h"
#include "views/connection/tracker_infos_list.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/status/empty_illustrations.h"

namespace ostrune {

namespace {}  // namespace

RequestsView::RequestsView(QWidget* parent) : QWidget(parent) {
    rx::Container* container = runningContainer();
    if (container)
        _state.trackerInfos = container->read(requestsProvider).list();
    _latest = _state.trackerInfos;

    QPointer<RequestsView> self(this);
    const AppLocalizations& texts = pageTexts(this);
    const QString detailTitle = texts.details(texts.request());
    _body = new TrackerInfosList(
        texts.nullTip(texts.requests()), [] { return new DataEmptyIllustration; },
        [self, detailTitle](const TrackerInfo& info) -> QWidget* {
            return new TrackerInfoItem(
                info,
                [self](const QString& keyword) {
                    if (!self)
                        return;
                    if (CommonScaffoldState* scaffold =
                            BuildContextExtension::commonScaffoldState(self->_body))
                        scaffold->addKeyword(keyword);
                },
                nullptr, detailTitle);
        });
    _body->box()->setOnCancel([self] {
        if (!self || !self->_state.autoScrollToEnd)
            return;
        TrackerInfosState next = self->_state;
        next.autoScrollToEnd = false;
        self->setState(std::move(next));
    });
    _followBox = new FadeRotationScaleBox;

    CommonScaffold view;
    view.title = texts.requests();
    view.body = _body;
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
        rx::listen(this, *container, requestsProvider, [self](const FixedList<TrackerInfo>& next) {
            if (!self)
                return;
            QList<TrackerInfo> list = next.list();
            if (list == self->_latest)
                return;
            self->_latest = std::move(list);
            self->updateRequestsThrottler();
        });

    rebuild(TrackerInfosState{
        .trackerInfos = {}, .keywords = {}, .query = {}, .autoScrollToEnd = false});
}

RequestsView::~RequestsView() = default;

const QList<TrackerInfo>& RequestsView::shown() const {
    return _body->shown();
}

void RequestsView::updateRequestsThrottler() {
    QPointer<RequestsView> self(this);
    throttler().call(
        FunctionTag::requests,
        [self] {
            if (!self || self->_latest == self->_state.trackerInfos)
                return;
            FrameClock::of(self)->addPostFrameCallback([self] {
                if (!self)
                    return;
                // The newest list at the time of the transfer.
                TrackerInfosState next = self->_state;
                next.trackerInfos = self->_latest;
                self->setState(std::move(next));
            });
        },
        std::chrono::milliseconds(kThrottleMs));
}

void RequestsView::_onSearch(const QString& value) {
    TrackerInfosState next = _state;
    next.query = value;
    setState(std::move(next));
}

void RequestsView::_onKeywordsUpdate(const QList<QString>& keywords) {
    TrackerInfosState next = _state;
    next.keywords = keywords;
    setState(std::move(next));
}

void RequestsView::setState(TrackerInfosState next) {
    if (next == _state)
        return;
    TrackerInfosState previous = std::exchange(_state, std::move(next));
    rebuild(previous);
}

void RequestsView::rebuild(const TrackerInfosState& previous) {
    ++_builds;
    QList<TrackerInfo> filtered = TrackerInfosStateExt::list(_state);
    std::reverse(filtered.begin(), filtered.end());
    _body->setEntries(std::move(filtered), _state.autoScrollToEnd, true);
    if (previous.autoScrollToEnd != _state.autoScrollToEnd || !_followButton)
        rebuildFollowButton();
}

void RequestsView::rebuildFollowButton() {
    const QString icon =
        _state.autoScrollToEnd ? QStringLiteral("block") : QStringLiteral("vertical_align_top");
    auto* button = new FloatingActionButton(icon, QString());
    button->setObjectName(QStringLiteral("followRequests"));
    button->setExtended(false);
    QPointer<RequestsView> self(this);
    connect(button, &QAbstractButton::clicked, this, [self] {
        if (!self)
            return;
        TrackerInfosState next = self->_state;
        next.autoScrollToEnd = !next.autoScrollToEnd;
        self->setState(std::move(next));
    });
    _followButton = button;
    _followBox->setChild(button, icon);
}

}  // namespace ostrune
