/*
 * Runs one GET over its own socket and turns the socket's signals into a single outcome. The
 * constructor prepares the request bytes, start() opens the connection, and sendRequest() writes
 * them once the link is ready. Arriving bytes go through readAvailable() into the response reader
 * until it is complete, and a close or a socket error lets the reader judge what it has. Success,
 * failure and stop() all meet in end(), which sets _ended, cuts the socket and completes
 * finished() from the event loop. After that, take() gives the answer or throws the stored error.
 */
#include "net/http_exchange.h"

#include <QCoreApplication>
#include <QSslSocket>
#include <QTcpSocket>

namespace ostrune {

namespace {

// What the socket reads ahead of the reader: the bound on memory a fast server can fill.
constexpr qint64 kReadBuffer = 64 * 1024;

bool isTls(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool bodyIsOfInterest(int status) {
    return status >= 200 && status <= 299;
}

// Given to the reader, so a 302 or 404 is complete at the end of its headers and the exchange ends
// without waiting for a body.
bool headOnly(int status) {
    return !bodyIsOfInterest(status);
}

// An HTTP proxy takes a plain http request whole, with the full address as its target, as the
// manager sends it; https goes through the proxy's tunnel instead.
bool isForwardProxy(const QNetworkProxy& proxy) {
    return proxy.type() == QNetworkProxy::HttpProxy ||
           proxy.type() == QNetworkProxy::HttpCachingProxy;
}

QByteArray requestFor(const QUrl& url, const QString& userAgent,
                      const QNetworkProxy* forwardProxy) {
    QByteArray target;
    if (forwardProxy) {
        QUrl absolute = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (absolute.path().isEmpty())
            absolute.setPath(QStringLiteral("/"));
        target = absolute.toEncoded();
    } else {
        target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (url.hasQuery())
            target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray agent = userAgent.toUtf8();
    // The user agent is the user's text: it must not start a header of its own.
    agent.replace('\r', ' ').replace('\n', ' ');
    // The codings offered are the ones the response reader can decode. "Connection: close" fits an
    // exchange that uses its connection for a single request.
    QByteArray request =
        "GET " + target + " HTTP/1.1\r\nHost: " +
        url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
        "\r\nUser-Agent: " + agent +
        "\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\nConnection: close\r\n";
    // The socket to a forward proxy is opened as a plain connection, so Qt does not log in to the
    // proxy: the request must carry the credentials itself.
    if (forwardProxy && !forwardProxy->user().isEmpty()) {
        request += "Proxy-Authorization: Basic " +
                   (forwardProxy->user() + u':' + forwardProxy->password()).toUtf8().toBase64() +
                   "\r\n";
    }
    return request + "\r\n";
}

// A failed handshake has many causes; certificateFailed, set when the socket reports certificate
// errors, tells a rejected certificate from the others.
HttpError::Kind kindOf(QAbstractSocket::SocketError error, bool certificateFailed) {
    switch (error) {
        case QAbstractSocket::SslHandshakeFailedError:
            return certificateFailed ? HttpError::Kind::badCertificate
                                     : HttpError::Kind::connection;
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::ProxyConnectionTimeoutError:
            return HttpError::Kind::timeout;
        case QAbstractSocket::ConnectionRefusedError:
        case QAbstractSocket::RemoteHostClosedError:
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::ProxyAuthenticationRequiredError:
        case QAbstractSocket::ProxyConnectionRefusedError:
        case QAbstractSocket::ProxyConnectionClosedError:
        case QAbstractSocket::ProxyNotFoundError:
        case QAbstractSocket::ProxyProtocolError:
        case QAbstractSocket::TemporaryError:
            return HttpError::Kind::connection;
        default:
            return HttpError::Kind::unknown;
    }
}

}  // namespace

// _request is built from the member _url, since the parameter has been moved from by then. This
// relies on _url being declared before _request.
HttpExchange::HttpExchange(QUrl url, const QString& userAgent, qint64 maxBytes,
                           const QNetworkProxy& proxy)
    : _url(std::move(url)),
      _request(
          requestFor(_url, userAgent, !isTls(_url) && isForwardProxy(proxy) ? &proxy : nullptr)),
      _maxBytes(maxBytes),
      _proxy(proxy),
      _reader(maxBytes, &headOnly) {}

HttpExchange::~HttpExchange() {
    if (!_socket)
        return;
    // The handlers capture this, and abort() can emit signals at once, so they are disconnected
    // first.
    QObject::disconnect(_socket, nullptr, nullptr, nullptr);
    _socket->abort();
    _socket->deleteLater();
}

void HttpExchange::start() {
    const bool tls = isTls(_url);
    QSslSocket* tlsSocket = tls ? new QSslSocket() : nullptr;
    _socket = tls ? tlsSocket : new QTcpSocket();
    const bool forward = !tls && isForwardProxy(_proxy);
    // The socket connects to the proxy as to any host. Without NoProxy, Qt could put a proxy in
    // front of that connection as well.
    if (forward) {
        _socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else if (_proxy.type() == QNetworkProxy::HttpCachingProxy) {
        // This branch is reached for https alone, as plain http took the one above. A caching
        // proxy type does not tunnel in Qt, so the same proxy is used as an HttpProxy, which does.
        QNetworkProxy tunnel = _proxy;
        tunnel.setType(QNetworkProxy::HttpProxy);
        _socket->setProxy(tunnel);
    } else {
        _socket->setProxy(_proxy);
    }
    _socket->setReadBufferSize(kReadBuffer);
    // The socket's handlers run on this object; it disconnects them before it goes.
    QObject::connect(_socket, &QAbstractSocket::readyRead, _socket, [this] { readAvailable(); });
    QObject::connect(_socket, &QAbstractSocket::disconnected, _socket, [this] { onClosed(); });
    QObject::connect(_socket, &QAbstractSocket::errorOccurred, _socket,
                     [this](QAbstractSocket::SocketError) { onSocketError(); });
    const QString host = _url.host(QUrl::FullyEncoded);
    if (tls) {
        // The errors are noted but not ignored, so the handshake still fails; onSocketError() then
        // reads the flag to report badCertificate.
        QObject::connect(tlsSocket, &QSslSocket::sslErrors, tlsSocket,
                         [this] { _certificateFailed = true; });
        // With TLS the request waits for the finished handshake, not just for the TCP connection.
        QObject::connect(tlsSocket, &QSslSocket::encrypted, tlsSocket, [this] { sendRequest(); });
        tlsSocket->connectToHostEncrypted(host, quint16(_url.port(443)));
    } else {
        QObject::connect(_socket, &QAbstractSocket::connected, _socket, [this] { sendRequest(); });
        if (forward)
            _socket->connectToHost(_proxy.hostName(), _proxy.port());
        else
            _socket->connectToHost(host, quint16(_url.port(80)));
    }
}

// Works before start() too: there is no socket to cut, and finished() still completes with the
// error to be thrown by take().
void HttpExchange::stop(const HttpError& error) {
    fail(error);
}

// Call it after finished() completes; until then the reader may hold only part of the answer.
HttpExchange::Answer HttpExchange::take() {
    if (_error)
        throw *_error;
    return Answer{_reader.status(), _reader.headers(), _reader.takeBody()};
}

void HttpExchange::sendRequest() {
    _socket->write(_request);
}

void HttpExchange::readAvailable() {
    if (_ended)
        return;
    char buffer[16384];
    try {
        // Reads until the socket has nothing more for now, which also makes room in its limited
        // buffer for further bytes. Bytes left over after a complete answer are not read.
        while (!_reader.isComplete()) {
            const qint64 n = _socket->read(buffer, sizeof buffer);
            if (n <= 0)
                break;
            _reader.feed(buffer, qsizetype(n));
        }
    } catch (const HttpError& error) {
        fail(error);
        return;
    }
    if (_reader.isComplete())
        succeed();
}

void HttpExchange::onClosed() {
    if (_ended)
        return;
    // The socket may still hold unread bytes when it closes, so they are fed to the reader before
    // it is told of the end.
    readAvailable();
    if (_ended)
        return;
    try {
        _reader.closed();
    } catch (const HttpError& error) {
        fail(error);
        return;
    }
    succeed();
}

void HttpExchange::onSocketError() {
    if (_ended)
        return;
    // A close by the server is not a failure in itself: a body without a length ends that way. The
    // reader decides.
    if (_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    // Qt's texts may name the whole URL: keep only its scheme and host.
    fail(HttpError(kindOf(_socket->error(), _certificateFailed),
                   HttpUrl::redact(_socket->errorString())));
}

void HttpExchange::succeed() {
    if (_ended)
        return;
    end();
}

// The first outcome stands: a timeout that comes after a complete answer changes nothing, nor does
// a second error replace the first.
void HttpExchange::fail(const HttpError& error) {
    if (_ended)
        return;
    _error = error;
    end();
}

void HttpExchange::end() {
    _ended = true;
    release();
    // From the event loop, not from inside a handler of the socket: the awaiter may destroy
    // this exchange as soon as it resumes.
    Completer<Unit> done = _done;
    // The lambda holds the completer and not this, so it can still run when the exchange is gone.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done]() mutable {
            if (!done.isCompleted())
                done.complete(Unit{});
        },
        Qt::QueuedConnection);
}

void HttpExchange::release() {
    if (!_socket)
        return;
    // Nothing the socket does from here reaches this object.
    QObject::disconnect(_socket, nullptr, nullptr, nullptr);
    // The socket is cut here but deleted only by the destructor, because this may run inside one
    // of the socket's own signals.
    _socket->abort();
}

}  // namespace ostrune
