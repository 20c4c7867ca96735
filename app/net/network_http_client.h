#pragma once

#include <list>
#include <memory>

#include "net/http_client.h"

class QNetworkAccessManager;
class QNetworkProxy;

namespace ostrune {

// The HttpClient of the application. Each request and redirect is one HTTP/1.1 exchange read
// strictly as it arrives (HttpExchange): a damaged body is an error, never a shorter success,
// and no body takes more memory than the size cap. Certificates are verified; redirects are
// followed only to http or https and never from https to http, at most 10 of them. Headers keep
// their repeats, so HttpResponse::header can refuse them. The connection's proxy is the
// manager's (the process-wide choice). Lives on the UI thread.
class NetworkHttpClient final : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;

    // A request still running when the client goes fails with HttpError (cancelled).
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options) override;

    // Holds the proxy choice (proxy or proxy factory) the requests use.
    QNetworkAccessManager& manager() { return *_manager; }

private:
    struct Transfer;

    QNetworkProxy proxyFor(const QUrl& url) const;

    std::unique_ptr<QNetworkAccessManager> _manager;
    // Requests running now; a client that goes cancels them.
    std::list<std::weak_ptr<Transfer>> _running;
};

}  // namespace ostrune
