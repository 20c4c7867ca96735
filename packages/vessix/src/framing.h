#pragma once

// Wire framing between the bridge library and the core: each message is a 4-byte big-endian
// length followed by that many bytes of UTF-8 JSON. Shared by the library, the stand-in core
// and the benchmarks, so both ends can never disagree.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace ostrune::vessix {

inline constexpr uint32_t kMaxMessageSize = 64u * 1024 * 1024;
inline constexpr size_t kHeaderSize = 4;

void writeHeader(uint32_t length, unsigned char out[kHeaderSize]);
uint32_t readHeader(const unsigned char in[kHeaderSize]);

// Header and payload in one buffer. The caller checks the size limit first.
std::string encodeFrame(std::string_view payload);

// Incremental reader: feed it whatever the socket gave, take whole messages out.
class FrameReader {
public:
    // headroom: bytes reserved in front of every message handed out, so the owner can put its
    // own header there without copying the payload again.
    explicit FrameReader(size_t headroom = 0) : _headroom(headroom) {}

    // Consumes all of data; false when a header announces more than the limit (the reader is
    // then failed and ignores further input).
    bool feed(const char* data, size_t size);
    // Moves the next whole message (after the headroom) into out; false when none is complete.
    // out's old buffer is kept for a later message, so a reader fed in a loop allocates rarely.
    bool next(std::string& out);
    bool failed() const { return _failed; }
    uint32_t rejectedLength() const { return _rejected; }

private:
    size_t _headroom;
    unsigned char _header[kHeaderSize] = {};
    size_t _headerFill = 0;
    bool _inPayload = false;
    uint32_t _length = 0;
    std::string _payload;
    std::string _spare;
    std::deque<std::string> _ready;
    bool _failed = false;
    uint32_t _rejected = 0;
};

enum class ReadStatus { ok, closed, tooLarge, error };

// Blocking helpers for simple clients (the stand-in core, tests, benchmarks).
bool writeAll(int fd, const void* data, size_t size);
bool writeFrame(int fd, std::string_view payload);
ReadStatus readFrame(int fd, std::string& out);

// The socket's safety rules.
// A peer may connect when it runs as our own user or as root (the privileged core copy).
bool peerAllowed(uid_t peer, uid_t self);
// Checks (and creates when missing) the directory that holds the socket: it must be a real
// directory owned by us with no access for group or others. Empty on success, else the reason.
std::string preparePrivateDirectory(const std::string& socketPath);
// The uid of a connected Unix socket's peer, or -1 when it cannot be read.
long peerUid(int fd);
// The process id of a connected Unix socket's peer, or -1 when it cannot be read.
long peerPid(int fd);

// The portable forms of what Linux does with flags.
// A Unix stream socket that is closed on exec (atomically where the system allows), or -1.
int openUnixStreamSocket();
// The send() flag that keeps a vanished peer from raising SIGPIPE; 0 where the system has none
// (macOS), whose sockets are marked by preventSigpipe instead.
int noSigpipeSendFlag();
// Marks a socket so that writing to a vanished peer fails with EPIPE instead of raising SIGPIPE,
// where the system has that option (macOS). Elsewhere noSigpipeSendFlag() does this.
void preventSigpipe(int fd);

}  // namespace ostrune::vessix
