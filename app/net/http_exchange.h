#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

#include "common/async.h"
#include "net/http_client.h"
#include "net/http_response_reader.h"

class QTcpSocket;

namespace ostrune {

// One GET over a connection of its own (TLS for https, certificates verified), its answer read
// with HttpResponseReader as the bytes arrive: the socket reads ahead at most a small buffer,
// so neither a fast server nor an endless body takes more memory than the size cap. The body
// of an answer outside 200..299 is not read.
class HttpExchange {
public:
    struct Answer {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    HttpExchange(QUrl url, const QString& userAgent, qint64 maxBytes, const QNetworkProxy& proxy);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    void start();
    // Completes once the answer is read or the exchange failed.
    QCoro::Task<Unit> finished() const { return _done.future(); }
    // Ends the exchange at once with error, unless it has ended already.
    void stop(const HttpError& error);
    // The answer; throws the exchange's HttpError. Once.
    Answer take();

private:
    void sendRequest();
    void readAvailable();
    void onClosed();
    void onSocketError();
    void succeed();
    void fail(const HttpError& error);
    void end();
    void release();

    QUrl _url;
    QByteArray _request;
    qint64 _maxBytes;
    QNetworkProxy _proxy;
    QPointer<QTcpSocket> _socket;
    HttpResponseReader _reader;
    bool _certificateFailed = false;
    std::optional<HttpError> _error;
    bool _ended = false;
    Completer<Unit> _done;
};

}  // namespace ostrune
