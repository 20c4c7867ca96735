/*
 * Turns byte streams on Unix sockets into length-prefixed messages and back, and checks the
 * directory and the peer of such a socket. There are two read paths that share readHeader and the
 * size limit: FrameReader takes chunks of any size and queues whole messages for next(), while
 * readFrame blocks on a descriptor until one message is complete. Writing goes from writeFrame
 * through writeAll, which repeats send() until nothing is left. The remaining functions cover
 * platform differences in peer credentials, close-on-exec and SIGPIPE.
 */
#include "framing.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrune::vessix {

// Each cast keeps the low byte of the shifted value, so 300 is written as 0, 0, 1, 44.
void writeHeader(uint32_t length, unsigned char out[kHeaderSize]) {
    out[0] = static_cast<unsigned char>(length >> 24);
    out[1] = static_cast<unsigned char>(length >> 16);
    out[2] = static_cast<unsigned char>(length >> 8);
    out[3] = static_cast<unsigned char>(length);
}

uint32_t readHeader(const unsigned char in[kHeaderSize]) {
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int, which
    // cannot hold a top byte of 128 or more shifted by 24.
    return (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) |
           uint32_t(in[3]);
}

std::string encodeFrame(std::string_view payload) {
    std::string out;
    out.resize(kHeaderSize + payload.size());
    writeHeader(static_cast<uint32_t>(payload.size()),
                reinterpret_cast<unsigned char*>(out.data()));
    std::memcpy(out.data() + kHeaderSize, payload.data(), payload.size());
    return out;
}

bool FrameReader::feed(const char* data, size_t size) {
    if (_failed)
        return false;
    while (size > 0) {
        // A header can arrive split over several calls. After a first chunk of 3 bytes, the next
        // call takes just 1 byte for the header and treats the rest as payload.
        if (!_inPayload) {
            const size_t take = std::min(kHeaderSize - _headerFill, size);
            std::memcpy(_header + _headerFill, data, take);
            _headerFill += take;
            data += take;
            size -= take;
            if (_headerFill < kHeaderSize)
                break;
            _length = readHeader(_header);
            _headerFill = 0;
            if (_length > kMaxMessageSize) {
                _failed = true;
                _rejected = _length;
                return false;
            }
            _inPayload = true;
            _payload.clear();
            _payload.reserve(_headroom + _length);
            // The headroom counts as part of _payload, so with a headroom of 6 and a length of 10
            // the message is complete at 16 bytes.
            _payload.assign(_headroom, '\0');
        }
        // An empty message also finishes here: take is 0 and the size already matches, so it is
        // queued in the same pass even when its header was the last input.
        const size_t take = std::min<size_t>(_headroom + _length - _payload.size(), size);
        _payload.append(data, take);
        data += take;
        size -= take;
        if (_payload.size() == _headroom + _length) {
            _ready.push_back(std::move(_payload));
            // The spare buffer may still hold an old message; the clear() after the next header
            // removes it and keeps the capacity.
            _payload = std::move(_spare);
            _spare = std::string();
            _inPayload = false;
        }
    }
    return true;
}

bool FrameReader::next(std::string& out) {
    if (_ready.empty())
        return false;
    // After the swap the front entry holds the caller's old buffer, which replaces the spare when
    // its capacity is larger.
    out.swap(_ready.front());
    if (_spare.capacity() < _ready.front().capacity())
        _spare.swap(_ready.front());
    _ready.pop_front();
    return true;
}

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, noSigpipeSendFlag());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeFrame(int fd, std::string_view payload) {
    if (payload.size() > kMaxMessageSize)
        return false;
    unsigned char header[kHeaderSize];
    writeHeader(static_cast<uint32_t>(payload.size()), header);
    // Up to 65536 bytes, copying into one buffer lets header and payload leave in one send();
    // above that, two writes avoid the copy.
    if (payload.size() <= 64 * 1024) {
        return writeAll(fd, encodeFrame(payload).data(), kHeaderSize + payload.size());
    }
    return writeAll(fd, header, kHeaderSize) && writeAll(fd, payload.data(), payload.size());
}

namespace {
// End of input counts as closed only before the first byte and with atStart set, as readFrame does
// for the header. An end inside a header or anywhere in a payload is an error.
ReadStatus readExact(int fd, char* out, size_t size, bool atStart) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n == 0)
            return got == 0 && atStart ? ReadStatus::closed : ReadStatus::error;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ReadStatus::error;
        }
        got += static_cast<size_t>(n);
    }
    return ReadStatus::ok;
}
}  // namespace

ReadStatus readFrame(int fd, std::string& out) {
    unsigned char header[kHeaderSize];
    const ReadStatus h = readExact(fd, reinterpret_cast<char*>(header), kHeaderSize, true);
    if (h != ReadStatus::ok)
        return h;
    const uint32_t length = readHeader(header);
    // The header is already consumed and the payload stays unread, so after tooLarge the stream no
    // longer stands at the start of a frame.
    if (length > kMaxMessageSize)
        return ReadStatus::tooLarge;
    out.resize(length);
    if (length == 0)
        return ReadStatus::ok;
    return readExact(fd, out.data(), length, false);
}

bool peerAllowed(uid_t peer, uid_t self) {
    return peer == self || peer == 0;
}

std::string preparePrivateDirectory(const std::string& socketPath) {
    const auto slash = socketPath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "Socket path " + socketPath + " has no private directory";
    const std::string dir = socketPath.substr(0, slash);
    // Creates the last path component only, so the parents must exist. A directory that is already
    // there goes on to the checks below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return "Cannot create socket directory " + dir + ": " + std::strerror(errno);
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a directory fails the S_ISDIR test.
    if (::lstat(dir.c_str(), &st) != 0)
        return "Cannot read socket directory " + dir + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return "Socket directory " + dir + " is not a directory";
    if (st.st_uid != ::geteuid()) {
        return "Socket directory " + dir + " belongs to user " + std::to_string(st.st_uid);
    }
    // Any group or other bit refuses the directory: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return "Socket directory " + dir + " is open to other users (mode " + mode + ")";
    }
    return {};
}

long peerUid(int fd) {
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return static_cast<long>(cred.uid);
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return -1;
    return static_cast<long>(uid);
#endif
}

long peerPid(int fd) {
#if defined(SO_PEERCRED)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return static_cast<long>(cred.pid);
#elif defined(LOCAL_PEERPID)
    pid_t pid = 0;
    socklen_t len = sizeof pid;
    if (::getsockopt(fd, SOL_LOCAL, LOCAL_PEERPID, &pid, &len) != 0)
        return -1;
    return static_cast<long>(pid);
#else
    (void)fd;
    return -1;
#endif
}

int openUnixStreamSocket() {
#ifdef SOCK_CLOEXEC
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
#else
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

int noSigpipeSendFlag() {
#ifdef MSG_NOSIGNAL
    return MSG_NOSIGNAL;
#else
    return 0;
#endif
}

void preventSigpipe([[maybe_unused]] int fd) {
#ifdef SO_NOSIGPIPE
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
}

}  // namespace ostrune::vessix
