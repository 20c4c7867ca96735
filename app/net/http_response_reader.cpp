/*
 * Parses an HTTP/1.x response from pieces of any size with a state machine that keeps its place
 * between calls to feed(). Lines gather in _line and go to onLine(); the blank line after the
 * headers leads to startBody(), which picks the framing and, if needed, a Decoder. Body bytes then
 * pass through bodyBytes(), the decoder if there is one, and append() into _body. finish() checks
 * that a compressed stream has ended and moves to done, while closed() decides whether the end of
 * the connection is acceptable in the current state. Damage is thrown as HttpError, after which
 * the reader must not be fed again.
 */
#include "net/http_response_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ostrune {

namespace {

// These limits bound what is held for the lines and headers, so a server that never sends a line
// feed cannot fill memory.
constexpr qsizetype kMaxLine = 8192;
constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxChunkLine = 1024;
// 15 hex digits stay below 2^60: anything longer is absurd for a download.
constexpr qsizetype kMaxChunkDigits = 15;
// The largest number of 18 digits is below 2^63, so a length that passes this limit cannot
// overflow a qint64.
constexpr qsizetype kMaxLengthDigits = 18;

[[noreturn]] void damaged(const QString& why) {
    throw HttpError(HttpError::Kind::badBody, why);
}

[[noreturn]] void tooLarge(qint64 maxBytes) {
    throw HttpError(HttpError::Kind::tooLarge,
                    QStringLiteral("The download is larger than %1 bytes").arg(maxBytes));
}

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The punctuation HTTP allows in a header name; blanks and colons are not in it.
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Empty text is not a number here, so "Content-Length: abc" and a chunk line with no digits both
// fail before any conversion.
bool allDigits(QByteArrayView text, bool hex) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [hex](char c) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

// Text from the server goes into error messages, so at most 64 bytes of it are quoted.
QString shown(QByteArrayView text) {
    return QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 64)));
}

}  // namespace

// gzip or deflate, decompressed as it arrives.
class HttpResponseReader::Decoder {
public:
    enum class Coding { gzip, deflate };
    using Sink = void (HttpResponseReader::*)(const char*, qsizetype);

    explicit Decoder(Coding coding) : _coding(coding) {}
    ~Decoder() {
        // inflateEnd may follow only a successful inflateInit2, which is what _started records.
        if (_started)
            inflateEnd(&_zs);
    }

    void feed(const char* data, qsizetype size, HttpResponseReader& reader, Sink sink) {
        if (size <= 0)
            return;
        if (!_started) {
            // deflate is meant with the zlib wrapper, but servers also send it raw; two bytes
            // tell them apart.
            _head.append(data, size);
            // A first piece of one byte is kept in _head until the next arrives. gzip needs no
            // such look and starts with its first byte.
            if (_coding == Coding::deflate && _head.size() < 2)
                return;
            start();
            const QByteArray head = std::move(_head);
            run(head.constData(), head.size(), reader, sink);
            return;
        }
        run(data, size, reader, sink);
    }

    // The body ended: a stream that began must have ended too.
    void finish(HttpResponseReader& reader, Sink sink) {
        // A deflate body of a single byte is still waiting in _head; it is run now so that the
        // check below can judge it. A body with no bytes at all never starts a stream and passes
        // as empty.
        if (!_started && !_head.isEmpty()) {
            start();
            const QByteArray head = std::move(_head);
            run(head.constData(), head.size(), reader, sink);
        }
        if (_started && !_ended)
            damaged(QStringLiteral("The compressed download ends early: its data was cut off"));
    }

private:
    void start() {
        // In zlib's convention 15 is the largest window, adding 16 asks for a gzip wrapper, and a
        // negative value means raw deflate.
        int windowBits = 15 + 16;  // gzip
        if (_coding == Coding::deflate) {
            const auto b0 = static_cast<unsigned char>(_head.at(0));
            const auto b1 = _head.size() > 1 ? static_cast<unsigned char>(_head.at(1)) : 0;
            // A zlib wrapper has 8, the deflate method, in the low four bits of its first byte,
            // and its first two bytes read as one number divide by 31. For 0x78 0x9C that is 30876
            // = 31 * 996, so the stream is wrapped.
            const bool zlibWrapped = (b0 & 0x0F) == 8 && ((b0 << 8) | b1) % 31 == 0;
            windowBits = zlibWrapped ? 15 : -15;
        }
        if (inflateInit2(&_zs, windowBits) != Z_OK)
            damaged(QStringLiteral("The download could not be decompressed: no memory"));
        _started = true;
    }

    // Decompresses one piece in steps of at most 16384 bytes, each handed to the sink at once. The
    // sink throws when the size cap is passed, so a small input that expands enormously is stopped
    // early instead of being unpacked first.
    void run(const char* data, qsizetype size, HttpResponseReader& reader, Sink sink) {
        // zlib's next_in is not const in its default declaration, but inflate only reads through
        // it.
        _zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        _zs.avail_in = static_cast<uInt>(size);
        char out[16384];
        for (;;) {
            // _ended is kept between calls, so a further gzip member is recognised whether it
            // begins in this piece or in a later one. If no bytes follow, _ended stays true and
            // finish() is content.
            if (_ended) {
                if (_zs.avail_in == 0)
                    return;
                if (_coding != Coding::gzip)
                    damaged(QStringLiteral("The download has data after its compressed end"));
                // Another gzip member follows.
                inflateReset(&_zs);
                _ended = false;
            }
            _zs.next_out = reinterpret_cast<Bytef*>(out);
            _zs.avail_out = sizeof out;
            const int rc = inflate(&_zs, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(sizeof out - _zs.avail_out);
            if (produced > 0)
                (reader.*sink)(out, produced);
            if (rc == Z_STREAM_END) {
                _ended = true;
                continue;
            }
            // A full output buffer may mean that zlib holds more output, so the loop goes round
            // again even with no input left. If nothing more was waiting, that round gives
            // Z_BUF_ERROR, which here means no progress and is not damage.
            if (rc == Z_BUF_ERROR || (rc == Z_OK && _zs.avail_in == 0 && _zs.avail_out > 0))
                return;  // everything taken; more input needed
            if (rc != Z_OK) {
                // zlib does not set a message for every code, hence the general text of zError as
                // a fallback.
                damaged(QStringLiteral("The download could not be decompressed: %1")
                            .arg(QString::fromLatin1(_zs.msg ? _zs.msg : zError(rc))));
            }
        }
    }

    Coding _coding;
    z_stream _zs{};
    bool _started = false;
    bool _ended = false;
    QByteArray _head;
};

HttpResponseReader::HttpResponseReader(qint64 maxBytes, bool (*headOnly)(int))
    : _maxBytes(maxBytes), _headOnly(headOnly) {}

// Defined here because unique_ptr needs the complete Decoder to destroy it, and the header only
// declares that class.
HttpResponseReader::~HttpResponseReader() = default;

// Moves data and size past what it takes. Without a line feed it returns false and keeps the part
// in _line: "HTTP/1.1 2" followed by "00 OK\r\n" gives one line on the second call. After true,
// the caller must empty _line before the next line is read.
bool HttpResponseReader::takeLine(const char*& data, qsizetype& size, qsizetype maxLength) {
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size_t(size)));
    const qsizetype n = end ? qsizetype(end - data) : size;
    if (_line.size() + n > maxLength)
        damaged(QStringLiteral("The server sent a line longer than %1 bytes").arg(maxLength));
    _line.append(data, n);
    data += n;
    size -= n;
    if (!end)
        return false;
    ++data;  // the line feed
    --size;
    // Done on the joined line, so a carriage return at the end of one piece and the line feed at
    // the start of the next still count as one line end.
    if (_line.endsWith('\r'))
        _line.chop(1);
    return true;
}

void HttpResponseReader::feed(const char* data, qsizetype size) {
    while (size > 0 && _state != State::done) {
        switch (_state) {
            case State::statusLine:
            case State::headers:
            case State::trailers:
                if (!takeLine(data, size, kMaxLine))
                    return;
                onLine(_line);
                _line.clear();
                break;
            case State::chunkSize: {
                if (!takeLine(data, size, kMaxChunkLine))
                    return;
                // Anything after a semicolon is a chunk extension and is dropped: "1a;x=y" gives
                // the size 0x1a, 26 bytes.
                QByteArray digits = _line;
                if (const qsizetype semicolon = digits.indexOf(';'); semicolon >= 0)
                    digits.truncate(semicolon);
                digits = digits.trimmed();
                if (!allDigits(digits, true) || digits.size() > kMaxChunkDigits) {
                    damaged(QStringLiteral("The server sent a damaged or absurd chunk size: %1")
                                .arg(shown(_line)));
                }
                const qint64 chunk = digits.toLongLong(nullptr, 16);
                _line.clear();
                // A chunk of size 0 is the last one; trailer lines and a blank line come after it.
                if (chunk == 0) {
                    _state = State::trailers;
                } else {
                    // Subtracting from the cap avoids an overflow that adding a huge size could
                    // cause. With a cap of 100 and 90 bytes received, a chunk of 11 is refused
                    // before its data is read.
                    if (chunk > _maxBytes - _rawBytes)
                        tooLarge(_maxBytes);
                    _remaining = chunk;
                    _state = State::chunkData;
                }
                break;
            }
            case State::chunkEnd:
                // The line end after a chunk's data must come at once, so the line has to be
                // empty. An empty _line also needs no clearing for the chunk size that follows.
                if (!takeLine(data, size, kMaxChunkLine))
                    return;
                if (!_line.isEmpty())
                    damaged(
                        QStringLiteral("The server sent a damaged chunk: it runs past its size"));
                _state = State::chunkSize;
                break;
            case State::body:
            case State::chunkData: {
                const bool counted = _framing == Framing::length || _state == State::chunkData;
                // Takes no more than the body or chunk has left. With 5 bytes remaining and 8 at
                // hand, 5 go to the body and the other 3 stay for the next round of the loop.
                const qsizetype n = counted ? qsizetype(std::min<qint64>(size, _remaining)) : size;
                bodyBytes(data, n);
                data += n;
                size -= n;
                if (!counted)
                    break;
                _remaining -= n;
                if (_remaining > 0)
                    break;
                if (_state == State::chunkData)
                    _state = State::chunkEnd;
                else
                    finish();
                break;
            }
            case State::done:
                break;
        }
    }
}

void HttpResponseReader::onLine(const QByteArray& line) {
    if (_state == State::statusLine) {
        // "HTTP/1.x nnn reason"
        const bool ok = line.size() >= 12 && line.startsWith("HTTP/1.") &&
                        allDigits(QByteArrayView(line).sliced(7, 1), false) && line.at(8) == ' ' &&
                        allDigits(QByteArrayView(line).sliced(9, 3), false) &&
                        (line.size() == 12 || line.at(12) == ' ');
        if (!ok)
            damaged(QStringLiteral("The server's answer is not HTTP: %1").arg(shown(line)));
        _status = line.mid(9, 3).toInt();
        // Three digits can still be too small to be a status, such as "099".
        if (_status < 100)
            damaged(QStringLiteral("The server's answer is not HTTP: %1").arg(shown(line)));
        // Drops the headers of an interim answer, so they do not mix with those of the real one.
        _headers.clear();
        _state = State::headers;
        return;
    }
    // Adds 2 for the line end removed by takeLine(). The count is not reset, so interim answers,
    // headers and trailers share one limit, and an endless run of interim answers reaches it
    // through their blank lines.
    _headBytes += line.size() + 2;
    if (_headBytes > kMaxHead)
        damaged(QStringLiteral("The server's headers are larger than %1 bytes").arg(kMaxHead));
    // Trailers are read only to find the blank line that ends the response; their contents are not
    // kept.
    if (_state == State::trailers) {
        if (line.isEmpty())
            finish();
        return;
    }
    if (line.isEmpty()) {
        if (_status == 101)
            damaged(QStringLiteral("The server switched protocols"));
        if (_status < 200) {
            _state = State::statusLine;  // an interim answer; the real one follows
            return;
        }
        startBody();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A leading blank would continue the previous header, which is not accepted. The colon is
    // checked before first(colon), which must not get -1, and a blank between name and colon fails
    // isToken.
    if (line.front() == ' ' || line.front() == '\t' || colon <= 0 ||
        !isToken(QByteArrayView(line).first(colon))) {
        damaged(QStringLiteral("The server sent a malformed header line: %1").arg(shown(line)));
    }
    _headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
}

void HttpResponseReader::startBody() {
    // Comes before the checks of length and coding, so a 404 with odd framing headers is still
    // reported by its status and not as damage.
    if (_headOnly && _headOnly(_status)) {
        _state = State::done;
        return;
    }
    // Every value of every header of that name, split at commas.
    const auto values = [this](const char* name) {
        QList<QByteArray> out;
        for (const auto& [key, value] : std::as_const(_headers)) {
            if (key.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            for (const QByteArray& part : value.split(',')) {
                const QByteArray item = part.trimmed().toLower();
                if (!item.isEmpty())
                    out.append(item);
            }
        }
        return out;
    };
    const QList<QByteArray> lengths = values("content-length");
    const QList<QByteArray> transfer = values("transfer-encoding");
    QList<QByteArray> content = values("content-encoding");
    content.removeAll("identity");

    // These statuses have no body, whatever their headers say about one.
    if (_status == 204 || _status == 304) {
        _framing = Framing::none;
    } else if (!transfer.isEmpty()) {
        // Two statements of where the body ends could disagree, so neither is believed.
        if (!lengths.isEmpty())
            damaged(QStringLiteral("The server sent both Content-Length and Transfer-Encoding"));
        if (transfer != QList<QByteArray>{"chunked"}) {
            damaged(QStringLiteral("The server used an unsupported transfer coding: %1")
                        .arg(shown(transfer.join(", "))));
        }
        _framing = Framing::chunked;
    } else if (!lengths.isEmpty()) {
        for (const QByteArray& length : lengths) {
            if (!allDigits(length, false) || length.size() > kMaxLengthDigits)
                damaged(QStringLiteral("The server sent a malformed Content-Length: %1")
                            .arg(shown(length)));
            // Repeated lengths are accepted when they agree: "5, 5" is 5, while "5, 6" is damage.
            if (length.toLongLong() != lengths.first().toLongLong()) {
                damaged(QStringLiteral("The server sent conflicting Content-Length headers: %1")
                            .arg(shown(lengths.join(", "))));
            }
        }
        _remaining = lengths.first().toLongLong();
        // A declared length over the cap fails here, before any of the body is read.
        if (_remaining > _maxBytes)
            tooLarge(_maxBytes);
        _framing = Framing::length;
    } else {
        _framing = Framing::untilClose;
    }

    if (content.size() > 1) {
        damaged(QStringLiteral("The server used an unsupported content coding: %1")
                    .arg(shown(content.join(", "))));
    }
    if (content.size() == 1) {
        const QByteArray& coding = content.first();
        if (coding == "gzip" || coding == "x-gzip")
            _decoder = std::make_unique<Decoder>(Decoder::Coding::gzip);
        else if (coding == "deflate")
            _decoder = std::make_unique<Decoder>(Decoder::Coding::deflate);
        else
            damaged(QStringLiteral("The server used an unsupported content coding: %1")
                        .arg(shown(coding)));
    }

    switch (_framing) {
        case Framing::none:
            finish();
            break;
        case Framing::length:
            // An empty body must finish now: feed() acts only when bytes come, and none may
            // follow.
            if (_remaining == 0)
                finish();
            else
                _state = State::body;
            break;
        case Framing::chunked:
            _state = State::chunkSize;
            break;
        case Framing::untilClose:
            _state = State::body;
            break;
    }
}

void HttpResponseReader::bodyBytes(const char* data, qsizetype size) {
    if (size <= 0)
        return;
    // Counts the bytes as sent, while append() counts them decoded; the cap holds for both.
    _rawBytes += size;
    if (_rawBytes > _maxBytes)
        tooLarge(_maxBytes);
    if (_decoder)
        _decoder->feed(data, size, *this, &HttpResponseReader::append);
    else
        append(data, size);
}

// Serves as the decoder's sink and takes plain bodies directly. An example of the growth: with a
// cap of 100, 60 bytes held in a capacity of 60 and 10 more arriving, the new capacity is min(100,
// max(70, 120)) = 100.
void HttpResponseReader::append(const char* data, qsizetype size) {
    const qint64 needed = qint64(_body.size()) + size;
    if (needed > _maxBytes)
        tooLarge(_maxBytes);
    // Doubling, but never past the cap: a body at the cap holds no more than the cap.
    if (needed > _body.capacity())
        _body.reserve(qsizetype(std::min(_maxBytes, std::max(needed, 2 * qint64(_body.size())))));
    _body.append(data, size);
}

void HttpResponseReader::finish() {
    // Comes before the state changes, because a stream that was cut off throws and must not leave
    // the response marked complete.
    if (_decoder)
        _decoder->finish(*this, &HttpResponseReader::append);
    _state = State::done;
}

void HttpResponseReader::closed() {
    switch (_state) {
        case State::done:
            return;
        case State::statusLine:
            // Nothing of an answer has come, so this is a failed connection. A partial status
            // line, or a close after an interim answer, counts as damage below.
            if (_line.isEmpty() && _status == 0) {
                throw HttpError(HttpError::Kind::connection,
                                QStringLiteral("The connection closed before an answer arrived"));
            }
            [[fallthrough]];
        case State::headers:
            damaged(QStringLiteral("The connection closed in the middle of the answer's headers"));
        case State::body:
            if (_framing == Framing::untilClose) {
                finish();
                return;
            }
            // If 10 bytes were announced and 4 came, _remaining is 6 and the message says 6 of 10
            // are missing.
            damaged(QStringLiteral("The connection closed before the whole body arrived (%1 of %2 "
                                   "bytes missing)")
                        .arg(_remaining)
                        .arg(_remaining + _rawBytes));
        // A chunked body is whole only after the blank line that follows the last chunk, so a
        // close in any of these states is an error, even once the chunk of size 0 has been seen.
        case State::chunkSize:
        case State::chunkData:
        case State::chunkEnd:
        case State::trailers:
            damaged(
                QStringLiteral("The connection closed before the last chunk of the body "
                               "arrived"));
    }
}

}  // namespace ostrune
