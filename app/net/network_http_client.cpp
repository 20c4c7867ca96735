#include "net/network_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include "common/async.h"

namespace ostrune {

namespace {

constexpr int kMaxRedirects = 10;

// What the reply's signal handlers and the time limit learn while the coroutine waits.
struct Transfer {
    QByteArray body;
    std::optional<HttpError::Kind> stoppedFor;
    QString stopReason;
    bool certificateFailed = false;
    Completer<Unit> done;

    void finish() {
        if (!done.isCompleted())
            done.complete(Unit{});
    }
};

void stop(Transfer& transfer, QNetworkReply* reply, HttpError::Kind kind, const QString& reason) {
    if (transfer.stoppedFor)
        return;
    transfer.stoppedFor = kind;
    transfer.stopReason = reason;
    if (reply)
        reply->abort();
}

QString tooLargeText(qint64 maxBytes) {
    return QStringLiteral("The download is larger than %1 bytes").arg(maxBytes);
}

HttpError::Kind kindOf(QNetworkReply::NetworkError error, bool certificateFailed) {
    switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            return certificateFailed ? HttpError::Kind::badCertificate
                                     : HttpError::Kind::connection;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return HttpError::Kind::timeout;
        case QNetworkReply::OperationCanceledError:
            return HttpError::Kind::cancelled;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return HttpError::Kind::connection;
        default:
            return HttpError::Kind::unknown;
    }
}

}  // namespace

NetworkHttpClient::NetworkHttpClient() : _manager(std::make_unique<QNetworkAccessManager>()) {}

NetworkHttpClient::~NetworkHttpClient() = default;

QCoro::Task<HttpResponse> NetworkHttpClient::get(QUrl url, HttpRequestOptions options) {
    HttpUrl::checkDownloadUrl(url);
    const QString where = HttpUrl::safeText(url);
    if (options.cancelToken.isCancelled()) {
        throw HttpError(HttpError::Kind::cancelled,
                        QStringLiteral("The request was cancelled (%1)").arg(where));
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    auto transfer = std::make_shared<Transfer>();
    QPointer<QNetworkReply> reply = _manager->get(request);
    const qint64 maxBytes = options.maxBytes;

    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            stop(*transfer, reply, HttpError::Kind::tooLarge, tooLargeText(maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, reply, maxBytes] {
        if (transfer->stoppedFor)
            return;
        transfer->body += reply->readAll();
        if (transfer->body.size() > maxBytes)
            stop(*transfer, reply, HttpError::Kind::tooLarge, tooLargeText(maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [transfer] { transfer->certificateFailed = true; });
    QObject::connect(reply, &QNetworkReply::finished, reply, [transfer] { transfer->finish(); });
    // The manager takes its replies along when it goes.
    QObject::connect(reply, &QObject::destroyed, [transfer] { transfer->finish(); });

    const auto timer =
        scheduler().schedule(options.timeout, [transfer, reply, timeout = options.timeout] {
            stop(*transfer, reply, HttpError::Kind::timeout,
                 QStringLiteral("No complete answer within %1 ms").arg(timeout.count()));
        });

    const auto cancelListener = options.cancelToken.onCancel([transfer, reply] {
        stop(*transfer, reply, HttpError::Kind::cancelled,
             QStringLiteral("The request was cancelled"));
    });

    co_await transfer->done.future();
    scheduler().cancel(timer);
    options.cancelToken.removeListener(cancelListener);

    if (!reply) {
        throw HttpError(HttpError::Kind::cancelled,
                        QStringLiteral("The request was cancelled (%1)").arg(where));
    }
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    const QString finalWhere = HttpUrl::safeText(reply->url());
    if (transfer->stoppedFor) {
        throw HttpError(*transfer->stoppedFor,
                        QStringLiteral("%1 (%2)").arg(transfer->stopReason, finalWhere));
    }
    transfer->body += reply->readAll();
    if (transfer->body.size() > maxBytes) {
        throw HttpError(HttpError::Kind::tooLarge,
                        QStringLiteral("%1 (%2)").arg(tooLargeText(maxBytes), finalWhere));
    }

    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    if (status != 0 && (status < 200 || status > 299)) {
        throw HttpError(
            HttpError::Kind::badResponse,
            QStringLiteral("The server answered with status %1 (%2)").arg(status).arg(finalWhere),
            status);
    }
    if (reply->error() != QNetworkReply::NoError) {
        // Qt's texts name the whole URL: keep only its scheme and host.
        throw HttpError(
            kindOf(reply->error(), transfer->certificateFailed),
            QStringLiteral("%1 (%2)").arg(HttpUrl::redact(reply->errorString()), finalWhere));
    }
    if (status == 0) {
        throw HttpError(HttpError::Kind::unknown,
                        QStringLiteral("No HTTP status in the answer (%1)").arg(finalWhere));
    }

    HttpResponse response;
    response.status = status;
    response.body = std::move(transfer->body);
    response.headers = reply->rawHeaderPairs();
    co_return response;
}

}  // namespace ostrune
