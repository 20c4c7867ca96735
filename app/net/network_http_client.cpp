/*
 * Carries out get() as a chain of exchanges, one for the first URL and one for each redirect
 * followed, and turns the last answer into an HttpResponse or an HttpError. A Transfer shared with
 * the timer, the cancel token and the destructor lets them stop whichever exchange is running.
 * They hold it weakly, so it lives only as long as the request. The network manager is asked which
 * proxy to use, while the bytes themselves travel through HttpExchange.
 */
#include "net/network_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QScopeGuard>

#include "common/async.h"
#include "net/http_exchange.h"

namespace ostrune {

namespace {

constexpr int kMaxRedirects = 10;

// Other 3xx statuses, such as 304, are not followed and end as badResponse.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect leads, when it may be followed: to http or https, and never from https to
// http.
std::optional<QUrl> redirectTarget(const QUrl& from, const HttpExchange::Answer& answer) {
    std::optional<QByteArray> location;
    for (const auto& [name, value] : answer.headers) {
        if (name.compare("location", Qt::CaseInsensitive) != 0)
            continue;
        if (location)
            return std::nullopt;  // two places to go: none is followed
        location = value;
    }
    // Without a target to follow, get() reports the redirect's own status as badResponse.
    if (!location)
        return std::nullopt;
    const QUrl target = from.resolved(QUrl(QString::fromUtf8(*location)));
    try {
        HttpUrl::checkDownloadUrl(target);
    } catch (const HttpError&) {
        return std::nullopt;
    }
    const bool downgrade =
        from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
        target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    if (downgrade)
        return std::nullopt;
    return target;
}

}  // namespace

// A request in flight: the exchange running now, for the time limit and the client's end.
struct NetworkHttpClient::Transfer {
    // Points into the coroutine's frame, and is null while no exchange is running.
    HttpExchange* exchange = nullptr;
    // Keeps the first reason to stop, so that one arriving between two exchanges still ends the
    // next.
    std::optional<HttpError> stoppedFor;

    void stop(const HttpError& error) {
        if (stoppedFor)
            return;
        stoppedFor = error;
        if (exchange)
            exchange->stop(error);
    }
};

NetworkHttpClient::NetworkHttpClient() : _manager(std::make_unique<QNetworkAccessManager>()) {}

NetworkHttpClient::~NetworkHttpClient() {
    for (const auto& weak : _running) {
        // Stopping an exchange only queues its completion, so no waiting request resumes inside
        // this loop.
        if (const auto transfer = weak.lock()) {
            transfer->stop(
                HttpError(HttpError::Kind::cancelled, QStringLiteral("The request was cancelled")));
        }
    }
}

QNetworkProxy NetworkHttpClient::proxyFor(const QUrl& url) const {
    // Asked with the URL, as the manager itself would: a socket left to its default proxy asks
    // the process-wide choice about a bare connection instead, which the choice answers
    // differently.
    const QNetworkProxyQuery query(url);
    QList<QNetworkProxy> proxies;
    // The manager's own factory comes first, then a proxy set on the manager, then the
    // process-wide choice.
    if (QNetworkProxyFactory* factory = _manager->proxyFactory())
        proxies = factory->queryProxy(query);
    else if (_manager->proxy().type() != QNetworkProxy::DefaultProxy)
        proxies = {_manager->proxy()};
    else
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    // Handing DefaultProxy to the socket would make it look up a proxy by itself, so it becomes a
    // direct connection. Of several proxies only the first is tried.
    if (proxies.isEmpty() || proxies.first().type() == QNetworkProxy::DefaultProxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return proxies.first();
}

// The URL and options are taken by value because the coroutine uses them after it has been
// suspended, when the caller's own may be gone.
QCoro::Task<HttpResponse> NetworkHttpClient::get(QUrl url, HttpRequestOptions options) {
    HttpUrl::checkDownloadUrl(url);
    if (options.cancelToken.isCancelled()) {
        throw HttpError(
            HttpError::Kind::cancelled,
            QStringLiteral("The request was cancelled (%1)").arg(HttpUrl::safeText(url)));
    }
    auto transfer = std::make_shared<Transfer>();
    // Clears out finished requests whenever a new one starts, so the list does not keep growing.
    _running.remove_if([](const std::weak_ptr<Transfer>& t) { return t.expired(); });
    _running.push_back(transfer);
    const std::weak_ptr<Transfer> weak = transfer;
    // Set once, before the loop, so the limit covers all redirects together and does not start
    // afresh with each.
    const auto timer = scheduler().schedule(options.timeout, [weak, timeout = options.timeout] {
        if (const auto running = weak.lock()) {
            running->stop(
                HttpError(HttpError::Kind::timeout,
                          QStringLiteral("No complete answer within %1 ms").arg(timeout.count())));
        }
    });

    const auto cancelListener = options.cancelToken.onCancel([weak] {
        if (const auto running = weak.lock()) {
            running->stop(
                HttpError(HttpError::Kind::cancelled, QStringLiteral("The request was cancelled")));
        }
    });
    // Whichever way the request ends, neither the time limit nor the token reaches it later.
    const auto release =
        qScopeGuard([timer, cancelListener, token = options.cancelToken]() mutable {
            scheduler().cancel(timer);
            token.removeListener(cancelListener);
        });

    QUrl current = std::move(url);
    for (int redirects = 0;; ++redirects) {
        const QString where = HttpUrl::safeText(current);
        // The proxy is asked for again each time, since a redirect can lead to another host or
        // scheme with a different proxy.
        HttpExchange exchange(current, options.userAgent, options.maxBytes, proxyFor(current));
        transfer->exchange = &exchange;
        // A stop may have come after the previous exchange had ended, when it could no longer
        // change that outcome. This exchange then ends without opening a connection.
        if (transfer->stoppedFor)
            exchange.stop(*transfer->stoppedFor);
        else
            exchange.start();
        auto waiting = exchange.finished();
        co_await std::move(waiting);
        // The exchange is destroyed at the end of this round, so a later stop must not find it.
        transfer->exchange = nullptr;

        HttpExchange::Answer answer;
        try {
            answer = exchange.take();
        } catch (const HttpError& error) {
            // Adds scheme, host and port of the URL that failed, which after a redirect may differ
            // from the one requested. Kind and status are kept.
            throw HttpError(error.kind(), QStringLiteral("%1 (%2)").arg(error.what(), where),
                            error.status());
        }
        if (isRedirect(answer.status)) {
            if (const std::optional<QUrl> target = redirectTarget(current, answer)) {
                // redirects counts those already followed: ten are, and the eleventh throws.
                if (redirects >= kMaxRedirects) {
                    throw HttpError(HttpError::Kind::connection,
                                    QStringLiteral("Gave up after too many redirects (more than "
                                                   "%1) (%2)")
                                        .arg(kMaxRedirects)
                                        .arg(where));
                }
                current = *target;
                continue;
            }
        }
        if (answer.status < 200 || answer.status > 299) {
            throw HttpError(HttpError::Kind::badResponse,
                            QStringLiteral("The server answered with status %1 (%2)")
                                .arg(answer.status)
                                .arg(where),
                            answer.status);
        }
        HttpResponse response;
        response.status = answer.status;
        response.body = std::move(answer.body);
        response.headers = std::move(answer.headers);
        co_return response;
    }
}

}  // namespace ostrune
