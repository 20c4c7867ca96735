/*
 * Checks the length-prefixed message framing and the socket helpers without starting a server.
 * Wire bytes are built with encodeFrame or writeHeader and passed to a FrameReader through feed;
 * next then hands back the complete messages. Every test makes its own readers and descriptors, so
 * none depends on another.
 */
#include "framing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace ostrune::vessix;

namespace {

// Drains the reader after each piece, because one piece may complete no message or several. The
// last piece may be short: 10 bytes in chunks of 4 go in as 4, 4 and 2.
std::vector<std::string> feedInChunks(const std::string& wire, size_t chunk) {
    FrameReader reader;
    std::vector<std::string> out;
    for (size_t at = 0; at < wire.size(); at += chunk) {
        EXPECT_TRUE(reader.feed(wire.data() + at, std::min(chunk, wire.size() - at)));
        std::string message;
        while (reader.next(message))
            out.push_back(message);
    }
    return out;
}

}  // namespace

TEST(FrameReader, SplitsAndJoinsMessagesWhateverTheChunks) {
    const std::vector<std::string> messages = {"{}", "", std::string(70000, 'x'),
                                               "{\"a\":\"Grüße 你好 🙂\"}"};
    std::string wire;
    for (const auto& m : messages)
        wire += encodeFrame(m);
    // Chunks of 1 and 3 split even the four-byte header, while the whole wire in one feed leaves
    // several messages to take out.
    for (size_t chunk : {size_t(1), size_t(3), size_t(4096), wire.size()}) {
        EXPECT_EQ(feedInChunks(wire, chunk), messages) << "chunk " << chunk;
    }
}

TEST(FrameReader, HeaderIsBigEndianAndLimitIs64MiB) {
    // The explicit size is needed: the literal starts with a NUL and would otherwise give an empty
    // string.
    EXPECT_EQ(encodeFrame("abc").substr(0, 4), std::string("\0\0\0\3", 4));
    unsigned char header[4];
    writeHeader(0x01020304, header);
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[3], 4);

    // The length is judged from the header alone, before any body byte arrives.
    FrameReader atLimit;
    writeHeader(kMaxMessageSize, header);
    EXPECT_TRUE(atLimit.feed(reinterpret_cast<char*>(header), 4));
    EXPECT_FALSE(atLimit.failed());

    FrameReader over;
    writeHeader(kMaxMessageSize + 1, header);
    EXPECT_FALSE(over.feed(reinterpret_cast<char*>(header), 4));
    EXPECT_TRUE(over.failed());
    EXPECT_EQ(over.rejectedLength(), kMaxMessageSize + 1);
    EXPECT_FALSE(over.feed("more", 4));  // stays failed
}

// Root is accepted by any user, but not the reverse: a process running as root refuses 65534.
TEST(PeerCheck, AcceptsOurUserAndRootOnly) {
    struct Case {
        uid_t peer;
        uid_t self;
        bool allowed;
    };
    const Case cases[] = {{1000, 1000, true},   {0, 1000, true}, {1001, 1000, false},
                          {65534, 1000, false}, {0, 0, true},    {65534, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(peerAllowed(c.peer, c.self), c.allowed) << c.peer << " as seen by " << c.self;
    }
}

TEST(SocketHelpers, SocketIsClosedOnExecAndAVanishedPeerIsAnErrorNotASignal) {
    const int fd = openUnixStreamSocket();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "the core must not inherit the socket";
    ::close(fd);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    preventSigpipe(pair[0]);
    ::close(pair[1]);
    // SIGPIPE would end the test program here.
    EXPECT_FALSE(writeFrame(pair[0], "{}"));
    EXPECT_EQ(errno, EPIPE);
    ::close(pair[0]);
}
