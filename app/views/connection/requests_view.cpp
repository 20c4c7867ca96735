/*
 * Shows the history held by requestsProvider, newest first, and follows new entries while
 * autoScrollToEnd is set. The provider's listener stores the newest list in _latest, and a
 * throttled transfer moves it into _state, so that a burst of requests need not rebuild the list
 * each time. Transfers, search, keywords and the follow switch go through setState, which calls
 * rebuild when something differs.
 */
#include "views/connection/requests_view.h"

#include <algorithm>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "views/common/page_context.h"
#include "widgets/status/empty_illustrations.h"

namespace ostrune {

RequestsView::RequestsView(QWidget* parent) : QWidget(parent) {
    rx::Container* container = runningContainer();
    // Without a container the page starts empty and, further down, gets no listener.
    if (container)
        _state.trackerInfos = container->read(requestsProvider).list();
    // Both lists start equal, so no transfer is due until the provider brings a different one.
    _latest = _state.trackerInfos;

    QPointer<RequestsView> self(this);
    const AppLocalizations& texts = pageTexts(this);
    _body = makeTrackerInfosList(
        texts.nullTip(texts.requests()), [] { return new DataEmptyIllustration; },
        texts.details(texts.request()), {}, true);
    // Cancelling turns following off; the follow button below toggles it and can turn it on again.
    _body->box()->setOnCancel([self] {
        if (!self || !self->_state.autoScrollToEnd)
            return;
        TrackerInfosState next = self->_state;
        next.autoScrollToEnd = false;
        self->setState(std::move(next));
    });

    LiveListFrame::Options options = LiveListFrame::Options::of(self, texts.requests(), _body, {});
    options.followName = QStringLiteral("followRequests");
    options.onFollowPressed = [self] {
        if (!self)
            return;
        TrackerInfosState next = self->_state;
        next.autoScrollToEnd = !next.autoScrollToEnd;
        self->setState(std::move(next));
    };
    _frame.emplace(this, std::move(options));

    if (container)
        rx::listen(this, *container, requestsProvider, [self](const FixedList<TrackerInfo>& next) {
            if (!self)
                return;
            QList<TrackerInfo> list = next.list();
            // Compared with _latest and not with _state, which can lag behind while a transfer is
            // waiting.
            if (list == self->_latest)
                return;
            self->_latest = std::move(list);
            self->updateRequestsThrottler();
        });

    rebuild();
}

RequestsView::~RequestsView() = default;

const QList<TrackerInfo>& RequestsView::shown() const {
    return _body->shown();
}

// The first lambda tells whether the shown list is out of date, the second brings it up to date.
void RequestsView::updateRequestsThrottler() {
    QPointer<RequestsView> self(this);
    throttleLiveTransfer(
        this, FunctionTag::requests, kThrottleMs,
        [self] { return self->_latest != self->_state.trackerInfos; },
        [self] {
            // The newest list at the time of the transfer.
            TrackerInfosState next = self->_state;
            next.trackerInfos = self->_latest;
            self->setState(std::move(next));
        });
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

// Equal states stop here, so _builds counts real changes plus the constructor's first build.
void RequestsView::setState(TrackerInfosState next) {
    if (next == _state)
        return;
    _state = std::move(next);
    rebuild();
}

void RequestsView::rebuild() {
    ++_builds;
    // Newest on top: the list runs oldest first.
    QList<TrackerInfo> filtered = TrackerInfosStateExt::list(_state);
    // Reverses the filtered copy, leaving _state in the provider's order: a, b, c is shown as c,
    // b, a.
    std::reverse(filtered.begin(), filtered.end());
    _body->setEntries(std::move(filtered), _state.autoScrollToEnd);
    _frame->showFollowing(_state.autoScrollToEnd);
}

}  // namespace ostrune
