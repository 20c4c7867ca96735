#include "loopback_http_server.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace ostrune::test {

namespace {

// A throwaway self-signed certificate for 127.0.0.1 (P-256, valid until 2126) and its key.
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUagVli5na4SoTR3ZZ3BRr9E2zqMIwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjA1MzgwMVoYDzIxMjYxMTIy
MDUzODAxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARMEmxz36CU1jtdlH89DJXeN8ax1gQSAQtCBwbrUeWy/AniQdKyDddi
KGczTuqZA4ZNeunhTZpAtsdp/1KEcsJno2QwYjAdBgNVHQ4EFgQUtNtaIuSRjmEV
PdEKOsJRa0gaMXMwHwYDVR0jBBgwFoAUtNtaIuSRjmEVPdEKOsJRa0gaMXMwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQD6M9xaDj+/241oUmpnpGMmppERgDGxIVj1i3FE5aTGRAIhAN/xscVkWQ0BGnRm
SN+Wy8bOBt9Q6hWWFwD1f+MZX/IF
-----END CERTIFICATE-----
)";
constexpr const char* kPrivateKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg5TX+09mN1WHXo3/Y
ityYjw1h5uq1jyvyVvgq/KhP4jahRANCAARMEmxz36CU1jtdlH89DJXeN8ax1gQS
AQtCBwbrUeWy/AniQdKyDddiKGczTuqZA4ZNeunhTZpAtsdp/1KEcsJn
-----END PRIVATE KEY-----
)";

std::unique_ptr<QTcpServer> makeServer(LoopbackHttpServer::Mode mode) {
    if (mode == LoopbackHttpServer::Mode::plain)
        return std::make_unique<QTcpServer>();
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
    config.setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    return server;
}

QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

QByteArray render(const CannedReply& reply) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    if (reply.chunked) {
        out += "Transfer-Encoding: chunked\r\n";
    } else {
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (!reply.chunked)
        return out + reply.body;
    constexpr qsizetype kChunk = 4096;
    for (qsizetype at = 0; at < reply.body.size(); at += kChunk) {
        const QByteArray part = reply.body.mid(at, kChunk);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Mode mode) : _mode(mode), _server(makeServer(mode)) {
    if (!_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the loopback HTTP server cannot listen");
    QObject::connect(_server.get(), &QTcpServer::newConnection, [this] { onConnection(); });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

void LoopbackHttpServer::answer(CannedReply reply) {
    _handler = [reply](const SeenRequest&) { return reply; };
}

quint16 LoopbackHttpServer::port() const {
    return _server->serverPort();
}

QString LoopbackHttpServer::url(const QString& pathAndQuery) const {
    const QString scheme = _mode == Mode::tls ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(pathAndQuery);
}

void LoopbackHttpServer::onConnection() {
    while (QTcpSocket* socket = _server->nextPendingConnection()) {
        // The server owns its sockets; they go with it.
        socket->setParent(_server.get());
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket] { onReadable(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadable(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    if (socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    SeenRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    _requests.append(request);

    const CannedReply reply = _handler ? _handler(request) : CannedReply{404, {}, "not found"};
    if (reply.hang)
        return;
    const auto send = [socket, reply] {
        if (reply.raw) {
            socket->write(*reply.raw);
            socket->disconnectFromHost();
            return;
        }
        if (reply.endless) {
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) +
                          " OK\r\n"
                          "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            // More whenever the client has taken most of what is queued, for as long as it reads.
            const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
            const auto more = [socket, chunk] {
                while (socket->bytesToWrite() < 4 * chunk.size())
                    socket->write(chunk);
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        socket->write(render(reply));
        socket->disconnectFromHost();
    };
    if (reply.delayMs > 0) {
        // The socket goes with the server, and the timer with the socket.
        QTimer::singleShot(reply.delayMs, socket, send);
    } else {
        send();
    }
}

}  // namespace ostrune::test
