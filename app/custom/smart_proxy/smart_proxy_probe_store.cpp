/*
 * Keeps the latest samples in the provider's state and writes them to the database in the
 * background. addAll changes the state at once, queues the samples and starts drain unless one is
 * running; drain then empties the queue batch by batch. Both share one Writes object, whose shared
 * ownership lets a running drain outlive the store.
 */
#include "custom/smart_proxy/smart_proxy_probe_store.h"

#include <QUrl>

#include "common/async.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "custom/smart_proxy/smart_proxy_probe_repository.h"
#include "custom/smart_proxy/smart_proxy_providers.h"

namespace ostrune {

struct SmartProxyProbeStore::Writes {
    QList<SmartProxyProbeSample> queued;
    bool writing = false;
};

namespace {

// Scheme and host only: a test URL may carry a token.
QString urlForLog(const QList<SmartProxyProbeSample>& samples) {
    for (const SmartProxyProbeSample& sample : samples) {
        if (!sample.testUrl)
            continue;
        const QUrl url(*sample.testUrl);
        if (url.isValid() && !url.host().isEmpty())
            return url.scheme() + QStringLiteral("://") + url.host();
    }
    return QStringLiteral("none");
}

QCoro::Task<> drain(std::shared_ptr<SmartProxyProbeStore::Writes> writes,
                    std::shared_ptr<SmartProxyProbeRepository> repository) {
    while (!writes->queued.isEmpty()) {
        // Samples queued during the await go out together in the next round; a batch that fails is
        // logged and not queued again.
        QList<SmartProxyProbeSample> samples = std::exchange(writes->queued, {});
        try {
            auto written = repository->putAll(samples);
            co_await std::move(written);
        } catch (...) {
            commonPrint().log(QStringLiteral("Probe samples not stored (%1, test URL %2): %3")
                                  .arg(samples.size())
                                  .arg(urlForLog(samples), errorText(std::current_exception())),
                              LogLevel::warning);
        }
    }
    // No await lies between the empty check and this line, so on one thread no sample is left
    // queued without a drain.
    writes->writing = false;
}

}  // namespace

void SmartProxyProbeStore::add(const SmartProxyProbeSample& sample) {
    addAll({sample});
}

void SmartProxyProbeStore::addAll(const QList<SmartProxyProbeSample>& samples) {
    if (samples.isEmpty())
        return;
    QList<SmartProxyProbeSample> next = state();
    next.append(samples);
    if (next.size() > capacity)
        next.remove(0, next.size() - capacity);
    set(std::move(next));

    if (!_writes)
        _writes = std::make_shared<Writes>();
    _writes->queued.append(samples);
    if (_writes->writing)
        return;
    // Set before the call: a QCoro task starts at once and may clear the flag before it returns.
    _writes->writing = true;
    detach(drain(_writes, ref().read(smartProxyProbeRepositoryProvider)),
           QStringLiteral("SmartProxyProbeStore.add"));
}

}  // namespace ostrune
