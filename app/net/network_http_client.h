#pragma once

#include <memory>

#include "net/http_client.h"

class QNetworkAccessManager;

namespace ostrune {

// HttpClient on QNetworkAccessManager. Certificates are verified; redirects are followed only
// to http or https and never from https to http, at most 10 of them. Qt joins a header that
// came more than once into one value, so HttpResponse::header cannot tell repeats apart here. The
// connection's proxy is the manager's (the process-wide choice). Lives on the UI thread.
class NetworkHttpClient final : public HttpClient {
public:
    NetworkHttpClient();
    ~NetworkHttpClient() override;

    // A request still running when the client goes fails with HttpError (cancelled).
    QCoro::Task<HttpResponse> get(QUrl url, HttpRequestOptions options) override;

    QNetworkAccessManager& manager() { return *_manager; }

private:
    std::unique_ptr<QNetworkAccessManager> _manager;
};

}  // namespace ostrune
