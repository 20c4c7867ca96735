#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace ostrune::test {

// One request as the server read it. Header names are lower case.
struct SeenRequest {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    QMap<QByteArray, QByteArray> headers;
};

// What the server answers.
struct CannedReply {
    int status = 200;
    // Sent as given, in order; repeats stay repeats.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // true: chunked transfer without a Content-Length.
    bool chunked = false;
    // true: the request is read and never answered.
    bool hang = false;
    // Real milliseconds between reading the request and answering it.
    int delayMs = 0;
    // Sent exactly as given, in place of an answer made from the fields above.
    std::optional<QByteArray> raw = std::nullopt;
    // true: a chunked answer whose chunks never end.
    bool endless = false;
};

// A small HTTP/1.1 server on 127.0.0.1 with a port of the system's choosing. Every connection
// gets one answer, then closes. Runs on the test's event loop.
class LoopbackHttpServer {
public:
    using Handler = std::function<CannedReply(const SeenRequest&)>;
    // tls: HTTPS with a self-signed certificate for 127.0.0.1 that no client trusts.
    enum class Mode { plain, tls };

    explicit LoopbackHttpServer(Mode mode = Mode::plain);
    ~LoopbackHttpServer();

    // Without a handler every request gets 404.
    void setHandler(Handler handler) { _handler = std::move(handler); }
    // Answers every request with reply.
    void answer(CannedReply reply);

    quint16 port() const;
    // "http://127.0.0.1:<port>" + pathAndQuery ("https" in tls mode).
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;
    const QList<SeenRequest>& requests() const { return _requests; }

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    Mode _mode;
    std::unique_ptr<QTcpServer> _server;
    Handler _handler;
    QList<SeenRequest> _requests;
};

}  // namespace ostrune::test
