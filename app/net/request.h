#pragma once

#include <functional>

#include "net/http_client.h"

namespace ostrune {

// The application's HTTP service for downloads.
class Request {
public:
    // The user agent of every download, read afresh for each request: the user's own when set,
    // else the product's (PackageInfoExtension::ua).
    using UserAgent = std::function<QString()>;

    // client outlives the service.
    Request(HttpClient& client, UserAgent userAgent, Duration timeout = kDownloadTimeout,
            qint64 maxBytes = kDownloadMaxBytes);

    // GET of the URL with the body as bytes. Failures are logged ("getFileResponseForUrl error
    // <error>") and thrown as HttpError: an error status with the localised text
    // networkException, an unclassified failure with unknownNetworkError, the rest (time-out,
    // size cap, refused address, connection, certificate) as the client gave them.
    QCoro::Task<HttpResponse> getFileResponseForUrl(QString url);

private:
    HttpClient& _client;
    UserAgent _userAgent;
    Duration _timeout;
    qint64 _maxBytes;
};

}  // namespace ostrune
