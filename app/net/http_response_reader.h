#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

#include "net/http_client.h"

namespace ostrune {

// Reads one HTTP/1.1 response as its bytes arrive, strictly: a status line, headers, and a body
// framed by Content-Length, chunks or the end of the connection, decoded from gzip or deflate.
// Anything damaged is an HttpError (badBody, tooLarge), never a shorter body taken for whole:
// a bad or absurd chunk size, a damaged chunk, conflicting lengths, a body cut short, a
// compressed stream that is cut or corrupt. The body, decompressed, never grows past maxBytes.
class HttpResponseReader {
public:
    // headOnly(status): whether the body of a response with this status is of no interest;
    // such a response is complete once its headers are read.
    explicit HttpResponseReader(qint64 maxBytes, bool (*headOnly)(int status) = nullptr);
    ~HttpResponseReader();
    HttpResponseReader(const HttpResponseReader&) = delete;
    HttpResponseReader& operator=(const HttpResponseReader&) = delete;

    // Takes the next bytes; throws HttpError at the first damage. Bytes after a complete
    // response are ignored.
    void feed(const char* data, qsizetype size);
    // The connection ended. Throws HttpError unless the response is complete, or its body
    // runs to the end of the connection.
    void closed();

    bool headComplete() const { return _state > State::headers; }
    bool isComplete() const { return _state == State::done; }

    int status() const { return _status; }
    // In the order received; repeats stay repeats.
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return _headers; }
    // The decoded body so far.
    QByteArray takeBody() { return std::move(_body); }

private:
    enum class State { statusLine, headers, body, chunkSize, chunkData, chunkEnd, trailers, done };
    enum class Framing { none, length, chunked, untilClose };
    class Decoder;

    void onLine(const QByteArray& line);
    void startBody();
    void finish();
    void bodyBytes(const char* data, qsizetype size);
    void append(const char* data, qsizetype size);
    bool takeLine(const char*& data, qsizetype& size, qsizetype maxLength);

    qint64 _maxBytes;
    bool (*_headOnly)(int);
    State _state = State::statusLine;
    Framing _framing = Framing::none;
    QByteArray _line;
    qsizetype _headBytes = 0;
    int _status = 0;
    QList<QPair<QByteArray, QByteArray>> _headers;
    qint64 _remaining = 0;  // of the body (length framing) or of the chunk
    qint64 _rawBytes = 0;   // body bytes as sent, before decoding
    std::unique_ptr<Decoder> _decoder;
    QByteArray _body;
};

}  // namespace ostrune
