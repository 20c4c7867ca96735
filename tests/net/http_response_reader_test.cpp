// The strict reader of HTTP answers, fed by hand: whole answers, damaged ones, and answers cut
// into single bytes.

#include "net/http_response_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <variant>

using namespace ostrune;

namespace {

// Builds raw HTTP answers in memory, plain, chunked or compressed with zlib, and checks what
// HttpResponseReader makes of them. Each table case pairs the bytes with an Outcome, either a body
// or a Failure; read() pushes the bytes through a fresh reader in slices of a given size, and
// expectOutcome() compares the two. Running a case with several slice sizes shows that the result
// does not depend on how the network cuts the data. The last test drives the reader directly, to
// look at status and headers.
QByteArray compress(const QByteArray& data, int windowBits) {
    z_stream zs{};
    // windowBits also picks the wrapper: 15 gives a zlib header and checksum, 15 + 16 a gzip one,
    // and -15 a bare deflate stream. The tests need all three, since an answer marked deflate may
    // come with or without its wrapper.
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the one deflate call with Z_FINISH has room for
    // the whole stream and no loop is needed.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 64, '\0');
    // zlib's input pointer is not const by default, though deflate does not write through it;
    // hence the const_cast.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case; without this cut, padding zeros would follow the
    // stream and count as data after its end.
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

QByteArray gzip(const QByteArray& data) {
    return compress(data, 15 + 16);
}

// 4000 numbered lines, 74890 bytes: enough for many chunks and slices, yet well under the default
// cap of 1 << 20.
QByteArray sample() {
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += "proxies: node-" + QByteArray::number(i) + "\n";
    return text;
}

// head is either empty or whole header lines, each with its own line end, since Content-Length is
// appended right behind it. The length counts the body as sent, so for a compressed body it is the
// compressed size.
QByteArray withLength(const QByteArray& head, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray chunked(const QByteArray& head, const QByteArray& body) {
    QByteArray out = "HTTP/1.1 200 OK\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunks hold up to 1000 bytes and state their size in hex: a body of 2500 bytes goes out as
    // 3e8, 3e8 and 1f4. An empty body skips the loop and leaves just the closing zero chunk.
    for (qsizetype at = 0; at < body.size(); at += 1000) {
        const QByteArray part = body.mid(at, 1000);
        out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// As an expected outcome, text is a piece that the message must contain; as an actual one, it is
// the whole message.
struct Failure {
    HttpError::Kind kind;
    std::string text;
};

using Outcome = std::variant<QByteArray, Failure>;

// Feeds raw in slices of step bytes (all at once for 0), then ends the connection.
Outcome read(const QByteArray& raw, qint64 cap, qsizetype step) {
    HttpResponseReader reader(cap);
    try {
        const qsizetype size = step > 0 ? step : raw.size();
        // Stops as soon as the reader is complete, so later slices are not fed. With empty input
        // the slice size may be 0, but then the loop does not run at all.
        for (qsizetype at = 0; at < raw.size() && !reader.isComplete(); at += size)
            reader.feed(raw.constData() + at, std::min(size, raw.size() - at));
        // Called for complete answers too, which must accept it. A body without a length is
        // finished just here, and an answer that was cut off reports its error here, so this has
        // to come before takeBody().
        reader.closed();
    } catch (const HttpError& error) {
        return Failure{error.kind(), error.what()};
    }
    return reader.takeBody();
}

void expectOutcome(const Outcome& got, const Outcome& expected) {
    if (const auto* body = std::get_if<QByteArray>(&expected)) {
        const auto* gotBody = std::get_if<QByteArray>(&got);
        ASSERT_NE(gotBody, nullptr) << "failed: " << std::get<Failure>(got).text;
        // Compares inside EXPECT_TRUE so that a mismatch prints two sizes and not tens of
        // thousands of bytes.
        EXPECT_TRUE(*gotBody == *body) << gotBody->size() << " bytes instead of " << body->size();
        return;
    }
    const Failure& want = std::get<Failure>(expected);
    const auto* failure = std::get_if<Failure>(&got);
    ASSERT_NE(failure, nullptr) << "accepted " << std::get<QByteArray>(got).size() << " bytes";
    EXPECT_EQ(failure->kind, want.kind) << failure->text;
    EXPECT_NE(failure->text.find(want.text), std::string::npos) << failure->text;
}

// The default cap, 1 << 20, is the 1048576 that the message for the inflating gzip names; a case
// sets its own cap to test the limit itself.
struct Case {
    const char* name;
    QByteArray raw;
    Outcome outcome;
    qint64 cap = 1 << 20;
};

TEST(HttpResponseReaderTest, WellFormedAnswersGiveTheirBodyHoweverTheyAreCut) {
    const QByteArray text = sample();
    const QByteArray zipped = gzip(text);
    // Besides plain bodies, the table fixes where the reader is lenient: equal lengths count as
    // one even when listed as "5, 5", header names ignore case, bare line feeds end lines, and
    // gzip members are joined. A body of exactly the cap, 1000 of 1000 bytes, still passes.
    const std::vector<Case> cases = {
        {"content length", withLength("", text), text},
        {"chunks with extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\n6 ; y\r\n"
         " world\r\n0\r\nX-Checksum: 1\r\n\r\n",
         QByteArray("hello world")},
        {"body up to the end of the connection", "HTTP/1.0 200 OK\r\n\r\nuntil close",
         QByteArray("until close")},
        {"the same length twice",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-length: 5, 5\r\n\r\nhello",
         QByteArray("hello")},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         QByteArray("ok")},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", QByteArray()},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", QByteArray("ok")},
        {"gzip", withLength("Content-Encoding: gzip\r\n", zipped), text},
        {"gzip in chunks", chunked("Content-Encoding: x-gzip\r\n", zipped), text},
        {"two gzip members", withLength("Content-Encoding: gzip\r\n", gzip("abc") + gzip("def")),
         QByteArray("abcdef")},
        {"deflate with its wrapper",
         withLength("Content-Encoding: deflate\r\n", compress(text, 15)), text},
        {"raw deflate", withLength("Content-Encoding: deflate\r\n", compress(text, -15)), text},
        {"empty gzip body", withLength("Content-Encoding: gzip\r\n", ""), QByteArray()},
        {"exactly the cap", withLength("", QByteArray(1000, 'x')), QByteArray(1000, 'x'), 1000},
    };
    for (const auto& c : cases) {
        // 0 feeds everything at once, 1 splits each line end and chunk size, and 7 lets slices
        // straddle the borders between headers, chunks and data.
        for (const qsizetype step : {qsizetype(0), qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(step));
            expectOutcome(read(c.raw, c.cap, step), c.outcome);
        }
    }
}

// Each of these was taken for a whole body before.
TEST(HttpResponseReaderTest, DamagedAnswersFailLoudly) {
    using K = HttpError::Kind;
    const QByteArray zipped = gzip(sample());
    QByteArray corrupt = zipped;
    // XOR with a nonzero value is sure to change the byte, and the middle of the stream leaves the
    // gzip header intact, so the error must come from the data behind it.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);
    // A valid beginning without its end: nothing in these bytes is wrong, so the reader has to
    // notice that the stream never finished.
    const QByteArray half = zipped.left(zipped.size() / 2);
    // In the two cases with an announced length or chunk over the cap no data follows, so the size
    // alone must trigger tooLarge. The last case turns this round: few bytes arrive, but they
    // inflate to 10 MiB, so the cap has to hold for the decompressed size as well.
    const std::vector<Case> cases = {
        {"gzip cut short, length to match", withLength("Content-Encoding: gzip\r\n", half),
         Failure{K::badBody, "The compressed download ends early"}},
        {"gzip cut by the end of the connection",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + half,
         Failure{K::badBody, "The compressed download ends early"}},
        {"gzip that is no gzip", withLength("Content-Encoding: gzip\r\n", QByteArray(20, 'z')),
         Failure{K::badBody, "The download could not be decompressed: incorrect header check"}},
        {"gzip damaged inside", withLength("Content-Encoding: gzip\r\n", corrupt),
         Failure{K::badBody, "The download could not be decompressed: "}},
        {"data after the compressed end",
         withLength("Content-Encoding: deflate\r\n", compress("abc", 15) + "tail"),
         Failure{K::badBody, "data after its compressed end"}},
        {"chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
         Failure{K::badBody, "damaged or absurd chunk size: zz"}},
        {"absurd chunk size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nhello\r\n",
         Failure{K::badBody, "damaged or absurd chunk size: ffffffffffffffffff"}},
        {"empty chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\nhello\r\n",
         Failure{K::badBody, "damaged or absurd chunk size"}},
        {"bad chunk after data",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\nxyz\r\nworld\r\n0\r\n\r\n",
         Failure{K::badBody, "damaged or absurd chunk size: xyz"}},
        {"chunk longer than its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello world\r\n0\r\n\r\n",
         Failure{K::badBody, "damaged chunk: it runs past its size"}},
        {"chunks cut off",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n100\r\nabc",
         Failure{K::badBody, "before the last chunk"}},
        {"two different lengths",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 11\r\n\r\nhello world",
         Failure{K::badBody, "conflicting Content-Length headers: 5, 11"}},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
         Failure{K::badBody, "malformed Content-Length: -1"}},
        {"length and chunks at once",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: "
         "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         Failure{K::badBody, "both Content-Length and Transfer-Encoding"}},
        {"unknown transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
         Failure{K::badBody, "unsupported transfer coding: gzip, chunked"}},
        {"unknown content coding", withLength("Content-Encoding: br\r\n", "x"),
         Failure{K::badBody, "unsupported content coding: br"}},
        {"body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello",
         Failure{K::badBody, "before the whole body arrived (45 of 50 bytes missing)"}},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", Failure{K::badBody, "is not HTTP"}},
        {"folded header", "HTTP/1.1 200 OK\r\nX-A: 1\r\n  folded\r\n\r\n",
         Failure{K::badBody, "malformed header line"}},
        {"header name with a blank", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok",
         Failure{K::badBody, "malformed header line"}},
        {"endless header line", "HTTP/1.1 200 OK\r\nX-A: " + QByteArray(10000, 'a'),
         Failure{K::badBody, "line longer than 8192 bytes"}},
        {"endless headers",
         "HTTP/1.1 200 OK\r\n" + QByteArray("X-A: aaaaaaaaaaaaaaaaaaaaaaaaa\r\n").repeated(3000),
         Failure{K::badBody, "headers are larger than 65536 bytes"}},
        {"headers cut off", "HTTP/1.1 200 OK\r\nContent-", Failure{K::badBody, "in the middle"}},
        {"nothing at all", "", Failure{K::connection, "before an answer arrived"}},
        {"announced length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n",
         Failure{K::tooLarge, "larger than 1000 bytes"}, 1000},
        {"chunk over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n",
         Failure{K::tooLarge, "larger than 1000 bytes"}, 1000},
        {"gzip that inflates past the cap",
         withLength("Content-Encoding: gzip\r\n", gzip(QByteArray(10 << 20, '\0'))),
         Failure{K::tooLarge, "larger than 1048576 bytes"}},
    };
    for (const auto& c : cases) {
        // Bytewise feeding must end in the same kind and message as feeding at once, so a damaged
        // line has to be kept together across slices before it is quoted.
        for (const qsizetype step : {qsizetype(0), qsizetype(1)}) {
            SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(step));
            expectOutcome(read(c.raw, c.cap, step), c.outcome);
        }
    }
}

// The body of an error or a redirect is never read: the answer is complete with its headers.
TEST(HttpResponseReaderTest, HeadOnlyAnswersAreCompleteAfterTheirHeaders) {
    // The callback gets the status and returns true when the body is to be skipped. The announced
    // 99999 bytes are far over the cap of 1000, yet must not fail as too large.
    HttpResponseReader reader(1000, [](int status) { return status != 200; });
    const QByteArray head =
        "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 99999\r\n\r\n";
    reader.feed(head.constData(), head.size());
    // Complete without closed() and without a single body byte.
    EXPECT_TRUE(reader.isComplete());
    EXPECT_EQ(reader.status(), 302);
    ASSERT_EQ(reader.headers().size(), 2);
    EXPECT_EQ(reader.headers()[0], (QPair<QByteArray, QByteArray>{"Location", "/next"}));
}

}  // namespace
