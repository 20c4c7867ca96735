#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>

#include "common/async.h"
#include "common/scheduler.h"

namespace ostrune {

// A failed HTTP request. Messages never carry a URL's path, query or user info: subscription
// URLs hold tokens.
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        badUrl,          // not an http or https URL: nothing was sent
        timeout,         // no complete answer within the time limit
        tooLarge,        // the body is larger than the size cap
        badCertificate,  // the server's certificate failed verification
        badResponse,     // the server answered with a status outside 200..299
        cancelled,       // the request was abandoned
        connection,      // the connection could not be made or broke off
        badHeader,       // a header the caller reads came more than once
        badBody,         // the answer arrived damaged: framing, lengths or compression
        unknown,         // anything else
    };

    HttpError(Kind kind, const QString& message, int status = 0)
        : std::runtime_error(message.toStdString()), _kind(kind), _status(status) {}

    Kind kind() const { return _kind; }
    // The HTTP status of a badResponse, otherwise 0.
    int status() const { return _status; }

private:
    Kind _kind;
    int _status;
};

// A complete answer with a status in 200..299.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    // In the order received; names as the server wrote them.
    QList<QPair<QByteArray, QByteArray>> headers;

    // The value of the header named name (any case), or none when absent. A header that came
    // more than once is ambiguous and throws HttpError (badHeader).
    std::optional<QString> header(const QByteArray& name) const;
};

// Subscriptions with thousands of nodes stay far below this; the core could not take more
// through its channel anyway.
inline constexpr qint64 kDownloadMaxBytes = 32 * 1024 * 1024;
inline constexpr Duration kDownloadTimeout = std::chrono::seconds(60);

struct HttpRequestOptions {
    QString userAgent;
    // The whole request, from sending to the last byte, on the application's scheduler.
    Duration timeout = kDownloadTimeout;
    // Largest body accepted, counted after any content decoding.
    qint64 maxBytes = kDownloadMaxBytes;
    // Cancelling it abandons the request (HttpError cancelled); one nobody cancels by default.
    CancelToken cancelToken{};
};

// The HTTP client the services use; tests may put another one in its place.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // GET of an http or https URL, following redirects that do not lower security. Fails with
    // HttpError.
    virtual QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options) = 0;
};

namespace HttpUrl {
// Only http and https URLs with a host are fetched; throws HttpError (badUrl) otherwise.
void checkDownloadUrl(const QUrl& url);
// The URL of the text, taken as given apart from surrounding blanks, checked as above.
QUrl parseDownloadUrl(const QString& text);
// What may be logged or shown of a URL: scheme, host and port ("https://sub.example:8443").
QString safeText(const QUrl& url);
// The text with every URL in it cut down to safeText.
QString redact(const QString& text);
}  // namespace HttpUrl

}  // namespace ostrune
