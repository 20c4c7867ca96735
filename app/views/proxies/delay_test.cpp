#include "views/proxies/delay_test.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "actions/global_state.h"
#include "actions/proxies_action.h"
#include "common/async.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "models/proxy_compute.h"
#include "providers/profile_state.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "views/proxies/proxies_common.h"

namespace ostrune {

namespace {

// One test to run: the node and the URL it is measured with.
struct DelayJob {
    QString node;
    QString url;
};

std::optional<qint64> currentProfileId() {
    return globalState().container().read(currentProfileIdProvider);
}

// About one frame: answers are seen no later than the next frame would show them anyway.
constexpr Duration kDelayWriteInterval{16};

// Answers that arrive within one frame go into the table as one write: the write copies the
// URL's whole inner table, so a batch of thousands written once per turn of the event loop would
// copy it once for every few answers.
class DelayWriter final : public QObject {
public:
    static DelayWriter& instance() {
        static QPointer<DelayWriter> writer;
        if (!writer)
            writer = new DelayWriter(QCoreApplication::instance());
        return *writer;
    }

    // Dropped at the write when the current profile is no longer the one it was measured for:
    // the switch emptied the table, and the node may share its name with one of the new one.
    void add(Delay delay, std::optional<qint64> profileId) {
        const std::shared_ptr<ProxiesAction> action =
            globalState().container().read(proxiesActionProvider.notifier());
        if (_action != action) {
            flush();
            _action = action;
        }
        _pending.append({std::move(delay), profileId});
        // A timer of a scheduler since replaced would never fire.
        if (_timer && _timerOwner == &scheduler() && scheduler().isPending(*_timer))
            return;
        _timerOwner = &scheduler();
        _timer = scheduler().schedule(kDelayWriteInterval, [self = QPointer<DelayWriter>(this)] {
            if (self) {
                self->_timer.reset();
                self->flush();
            }
        });
    }

    // Writes what is waiting now: a batch's end sorts by what it measured.
    void flush() {
        if (_timer && _timerOwner == &scheduler())
            scheduler().cancel(*_timer);
        _timer.reset();
        const auto pending = std::exchange(_pending, {});
        // The state the answers were meant for may have ended with its container.
        if (!_action || !_action->mounted() || pending.isEmpty())
            return;
        const std::optional<qint64> profileId = currentProfileId();
        QList<Delay> delays;
        delays.reserve(pending.size());
        for (const auto& [delay, measuredFor] : pending) {
            if (measuredFor == profileId)
                delays.append(delay);
        }
        _action->setDelays(delays);
    }

private:
    using QObject::QObject;

    QList<std::pair<Delay, std::optional<qint64>>> _pending;
    std::shared_ptr<ProxiesAction> _action;
    std::optional<Scheduler::TimerId> _timer;
    const Scheduler* _timerOwner = nullptr;
};

// The node behind the member and its test URL; none when it resolves to no node.
std::optional<DelayJob> resolve(const Proxy& proxy, const std::optional<QString>& testUrl,
                                const QList<Group>& groups,
                                const QMap<QString, QString>& selectedMap) {
    const SelectedProxyState state = computeRealSelectedProxyState(proxy.name, groups, selectedMap);
    if (state.proxyName.isEmpty())
        return std::nullopt;
    QString url = state.testUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        url = globalState().container().read(realTestUrlProvider(testUrl)).trimmed();
    return DelayJob{state.proxyName, url};
}

QMap<QString, QString> currentSelectedMap() {
    const std::optional<Profile> profile = globalState().container().read(currentProfileProvider);
    return profile ? profile->selectedMap : QMap<QString, QString>{};
}

// The core's answer, or -1 for the node when the answer cannot be read or never comes.
QCoro::Task<Delay> measure(DelayJob job) {
    CoreController* core = globalState().container().read(coreControllerProvider);
    try {
        auto request = core->getDelay(job.url, job.node);
        co_return co_await std::move(request);
    } catch (...) {
        co_return Delay{job.node, job.url, -1};
    }
}

// Chunks of this many consecutive tests are waited for one after the other.
constexpr qsizetype kChunk = 100;

// The tests of one batch: who is next, how many have ended, and who waits for the end.
struct BatchRun {
    QList<DelayJob> jobs;
    std::optional<qint64> profileId;
    std::shared_ptr<ProxiesAction> action;
    qsizetype next = 0;
    // Per chunk: the tests still running, and who waits for them.
    QList<qsizetype> left;
    QList<Completer<Unit>> chunks;

    void finish(qsizetype index) {
        const qsizetype chunk = index / kChunk;
        if (--left[chunk] == 0)
            chunks[chunk].complete(Unit{});
    }
};

QCoro::Task<> runFrom(std::shared_ptr<BatchRun> run, qsizetype index) {
    // Each slot runs its tests one after another, taking the next one as its test ends.
    while (index < run->jobs.size()) {
        if (!run->action->mounted()) {
            // The state is gone: what is left ends unmeasured, so the waiting still ends.
            run->finish(index);
        } else {
            auto measuring = measure(run->jobs[index]);
            Delay delay = co_await std::move(measuring);
            if (run->action->mounted())
                DelayWriter::instance().add(std::move(delay), run->profileId);
            run->finish(index);
        }
        index = run->next < run->jobs.size() ? run->next++ : run->jobs.size();
    }
}

}  // namespace

QCoro::Task<> proxyDelayTest(Proxy proxy, std::optional<QString> testUrl) {
    const std::optional<DelayJob> job = resolve(proxy, testUrl, getGroups(), currentSelectedMap());
    if (!job)
        co_return;
    const std::optional<qint64> profileId = currentProfileId();
    const std::shared_ptr<ProxiesAction> action =
        globalState().container().read(proxiesActionProvider.notifier());
    action->setDelay(Delay{job->node, job->url, 0});
    auto measuring = measure(*job);
    Delay delay = co_await std::move(measuring);
    if (action->mounted())
        DelayWriter::instance().add(std::move(delay), profileId);
}

QCoro::Task<> delayTest(QList<Proxy> proxies, std::optional<QString> testUrl) {
    const QList<Group> groups = getGroups();
    const QMap<QString, QString> selectedMap = currentSelectedMap();
    auto run = std::make_shared<BatchRun>();
    run->profileId = currentProfileId();
    run->action = globalState().container().read(proxiesActionProvider.notifier());
    QList<Delay> running;
    for (const Proxy& proxy : proxies) {
        if (std::optional<DelayJob> job = resolve(proxy, testUrl, groups, selectedMap)) {
            running.append(Delay{job->node, job->url, 0});
            run->jobs.append(std::move(*job));
        }
    }
    const std::shared_ptr<ProxiesAction> action = run->action;
    // Every card of the batch turns to running at once, in one write.
    action->setDelays(running);
    for (qsizetype start = 0; start < run->jobs.size(); start += kChunk) {
        run->left.append(std::min(kChunk, run->jobs.size() - start));
        run->chunks.append(Completer<Unit>());
    }
    const qsizetype slotCount = std::min<qsizetype>(kDelayTestsInFlight, run->jobs.size());
    run->next = slotCount;
    for (qsizetype i = 0; i < slotCount; ++i)
        detach(runFrom(run, i), QStringLiteral("delayTest"));
    // Copied: a chunk's waiters resume inside its completion.
    const QList<Completer<Unit>> chunks = run->chunks;
    for (const Completer<Unit>& chunk : chunks) {
        auto waiting = chunk.future();
        co_await std::move(waiting);
    }
    DelayWriter::instance().flush();
    if (action->mounted())
        globalState().container().read(sortNumProvider.notifier())->add();
}

}  // namespace ostrune
