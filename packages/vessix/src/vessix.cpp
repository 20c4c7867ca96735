// The native bridge library: a Unix socket server on a thread of its own that accepts one core
// at a time and reports everything it sees as frames posted to the application's port.

#include "vessix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framing.h"
#include "vessix_content_hash.h"

#ifdef VESSIX_CONTENT_HASH_OVERRIDE
#define VESSIX_HASH VESSIX_CONTENT_HASH_OVERRIDE
#else
#define VESSIX_HASH VESSIX_CONTENT_HASH_VALUE
#endif

// Unmangled names with default visibility, so the entry points can be looked up by name even when
// the library is built with hidden symbols.
#define VESSIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace ostrune::vessix {
namespace {

constexpr int32_t kRuntimeVersion = 1;

// Atomic because the server thread posts through it while vessix_rt_init and vessix_rt_shutdown
// may store to it from another thread. While it is null, messages are dropped.
std::atomic<VessixPostFn> gPost{nullptr};
// The one process that may connect; 0 while none is named.
std::atomic<long> gAllowedPid{0};

// Counts inside posted messages are 32-bit little-endian, unlike the big-endian header on the
// socket: 300 becomes 44, 1, 0, 0.
void appendCount(std::string& out, size_t count) {
    const auto n = static_cast<int32_t>(count);
    unsigned char le[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                           static_cast<unsigned char>(n >> 16),
                           static_cast<unsigned char>(n >> 24)};
    out.append(reinterpret_cast<const char*>(le), 4);
}

void postRaw(VessixPort port, const std::string& message) {
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // stores a new one in between.
    const VessixPostFn post = gPost.load();
    if (post == nullptr || port == 0)
        return;
    post(port, reinterpret_cast<const uint8_t*>(message.data()),
         static_cast<int32_t>(message.size()));
}

void postOk(VessixPort port) {
    postRaw(port, std::string(1, char(VESSIX_MSG_OK)));
}

// The layout is the tag, a 4-byte count, then the text: "abc" gives 8 bytes, the count being 3.
void postText(VessixPort port, uint8_t tag, std::string_view text) {
    std::string message(1, char(tag));
    appendCount(message, text.size());
    message.append(text);
    postRaw(port, message);
}

// message holds the payload after kDataHeadroom bytes, which are filled in here.
constexpr size_t kDataHeadroom = 6;
// Sends a message from FrameReader without copying it, by writing the item tag, count and frame
// type into the headroom. message must therefore have at least kDataHeadroom bytes.
void postDataFrame(VessixPort port, std::string& message) {
    message[0] = char(VESSIX_MSG_ITEM);
    // The count covers the type byte and the payload but not the tag or itself: a 10-byte payload
    // makes a 16-byte message and a count of 11, the same as in postFrame.
    const auto n = static_cast<int32_t>(message.size() - 5);
    message[1] = char(n);
    message[2] = char(n >> 8);
    message[3] = char(n >> 16);
    message[4] = char(n >> 24);
    message[5] = char(VESSIX_FRAME_DATA);
    postRaw(port, message);
}

void postFrame(VessixPort port, uint8_t type, std::string_view payload = {}) {
    std::string message;
    message.reserve(6 + payload.size());
    message.push_back(char(VESSIX_MSG_ITEM));
    appendCount(message, payload.size() + 1);
    message.push_back(char(type));
    message.append(payload);
    postRaw(port, message);
}

// Reads errno, so it has to run before any cleanup call that could overwrite it.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Reads the serialised arguments of one call.
class ArgReader {
public:
    ArgReader(const uint8_t* data, int32_t length)
        : _data(data), _size(length > 0 ? size_t(length) : 0) {}
    // Takes one field, a 4-byte little-endian count followed by that many bytes. The view points
    // into the caller's buffer and is valid only as long as that buffer. A short count, a negative
    // one or one beyond the end gives nullopt.
    std::optional<std::string_view> bytes() {
        // _pos never passes _size, so this subtraction cannot wrap around.
        if (_size - _pos < 4)
            return std::nullopt;
        const uint8_t* p = _data + _pos;
        const int32_t n = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                  uint32_t(p[3]) << 24);
        _pos += 4;
        if (n < 0 || size_t(n) > _size - _pos)
            return std::nullopt;
        std::string_view out(reinterpret_cast<const char*>(_data + _pos), size_t(n));
        _pos += size_t(n);
        return out;
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _pos = 0;
};

// What the socket has not taken yet: the rest of a frame, header included.
struct Outgoing {
    std::string bytes;
    size_t offset = 0;
    VessixPort reply = 0;
};

// Two kinds of thread meet here. Callers use send(), peerChanged() and stop(), while the server
// thread in run() accepts, reads and writes the remainder of queued frames. While that thread
// runs, it alone changes _client, under _mutex, so it may read it without the lock; callers must
// hold _mutex. The wake pipe breaks the thread out of poll() when a caller has changed something
// it should look at.
class Server {
public:
    Server(std::string path, VessixPort framePort)
        : _path(std::move(path)), _framePort(framePort) {}
    ~Server() { stop(); }

    // replyPort gets one answer about the start: an error from here when the pipe fails, otherwise
    // whatever run() posts after trying to listen.
    void start(VessixPort replyPort) {
        if (::pipe(_wake) != 0) {
            const std::string error = errnoText("Cannot create the IPC wake pipe");
            postFrame(_framePort, VESSIX_FRAME_ERROR, error);
            postText(replyPort, VESSIX_MSG_ERROR, error);
            _wake[0] = _wake[1] = -1;
            return;
        }
        // Non-blocking on both ends: a full pipe must not block a caller in wake(), and
        // drainWake() relies on an empty pipe ending its loop.
        for (int fd : _wake) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        _thread = std::thread([this, replyPort] { run(replyPort); });
    }

    // Lets the server thread look at the pending connections again.
    void peerChanged() { wake(); }

    // Stops the thread, drops the core, removes the socket file and ends the frame stream.
    void stop() {
        // The first call does the work and later ones return, so the destructor may follow an
        // explicit stop(). The flag is set before wake(), which means the woken thread finds it
        // true.
        if (_stopped.exchange(true))
            return;
        if (_thread.joinable()) {
            wake();
            // Joining comes before the cleanup because the thread uses the descriptors closed
            // below, and it puts the thread's last frames ahead of the end of the stream.
            _thread.join();
        }
        {
            std::lock_guard lock(_mutex);
            closeClientLocked("IPC server stopped");
        }
        if (_listen >= 0) {
            ::close(_listen);
            _listen = -1;
            // The file is removed only while it is still the socket this server bound. If another
            // one has taken over the path, its inode differs and it stays.
            struct stat st {};
            if (::lstat(_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                st.st_ino == _socketInode) {
                ::unlink(_path.c_str());
            }
        }
        for (int& fd : _wake) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        postRaw(_framePort, std::string(1, char(VESSIX_MSG_STREAM_END)));
    }

    // Writes at once from the caller's thread when nothing is queued; the server thread
    // finishes whatever the socket did not take. payload is only borrowed. True when all of it
    // was written at once; otherwise the outcome is posted to replyPort.
    bool send(std::string_view payload, VessixPort replyPort) {
        if (payload.size() > kMaxMessageSize) {
            postText(replyPort, VESSIX_MSG_ERROR,
                     "Message of " + std::to_string(payload.size()) +
                         " bytes exceeds the limit of " + std::to_string(kMaxMessageSize) +
                         " bytes");
            return false;
        }
        unsigned char header[kHeaderSize];
        writeHeader(static_cast<uint32_t>(payload.size()), header);
        const size_t total = kHeaderSize + payload.size();
        // Held through the whole write, so the server thread or another caller cannot put its
        // bytes in the middle of this frame.
        std::unique_lock lock(_mutex);
        if (_client < 0) {
            lock.unlock();
            postText(replyPort, VESSIX_MSG_ERROR, "No core is connected");
            return false;
        }
        size_t written = 0;
        // With older frames still queued, writing now would overtake them or cut into a half-sent
        // one, so the new frame goes to the end of the queue.
        if (_outbox.empty()) {
            while (written < total) {
                iovec iov[2];
                int count = 0;
                // written counts over header and payload as one run. With a 10-byte payload, 2
                // bytes written leave 2 header bytes and the whole payload; 7 written skip the
                // header and resume at payload byte 3.
                if (written < kHeaderSize)
                    iov[count++] = {header + written, kHeaderSize - written};
                const size_t from = written > kHeaderSize ? written - kHeaderSize : 0;
                iov[count++] = {const_cast<char*>(payload.data()) + from, payload.size() - from};
                msghdr msg{};
                msg.msg_iov = iov;
                msg.msg_iovlen = count;
                const ssize_t n = ::sendmsg(_client, &msg, noSigpipeSendFlag() | MSG_DONTWAIT);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno == EAGAIN || errno == EWOULDBLOCK)
                        break;
                    // The text is built before unlocking and posting, while errno still belongs to
                    // sendmsg.
                    const std::string error = errnoText("Send failed");
                    lock.unlock();
                    postText(replyPort, VESSIX_MSG_ERROR, error);
                    return false;
                }
                written += size_t(n);
            }
            // Nothing is posted in this case; vessix_dispatch reports the success through its
            // return value.
            if (written == total)
                return true;
        }
        // The caller's payload is gone after return, so the unsent part is copied, along with any
        // header bytes that are left.
        Outgoing out;
        out.reply = replyPort;
        out.bytes.reserve(total - written);
        if (written < kHeaderSize)
            out.bytes.append(reinterpret_cast<const char*>(header) + written,
                             kHeaderSize - written);
        out.bytes.append(payload.substr(written > kHeaderSize ? written - kHeaderSize : 0));
        _outbox.push_back(std::move(out));
        lock.unlock();
        // The thread may be sleeping in a poll() that does not ask for POLLOUT; waking it makes it
        // see the queue and ask.
        wake();
        return false;
    }

private:
    void wake() {
        if (_wake[1] < 0)
            return;
        const char b = 1;
        // The result can be ignored: if the pipe is full, the bytes already in it are enough to
        // end the poll.
        [[maybe_unused]] const ssize_t n = ::write(_wake[1], &b, 1);
    }

    void drainWake() {
        char buf[64];
        while (::read(_wake[0], buf, sizeof buf) > 0) {
        }
    }

    // Non-blocking; false on a socket error. Called with _mutex held.
    bool writeSome(Outgoing& out) {
        while (out.offset < out.bytes.size()) {
            const ssize_t n =
                ::send(_client, out.bytes.data() + out.offset, out.bytes.size() - out.offset,
                       noSigpipeSendFlag() | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // A full socket buffer is not an error. The caller tells it from a finished frame
                // by comparing offset with the size.
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            out.offset += size_t(n);
        }
        return true;
    }

    // Called with _mutex held. Pending sends fail with reason.
    bool closeClientLocked(const std::string& reason) {
        if (_client < 0)
            return false;
        ::close(_client);
        _client = -1;
        for (auto& out : _outbox)
            postText(out.reply, VESSIX_MSG_ERROR, reason);
        _outbox.clear();
        return true;
    }

    void dropClient(const std::string& reason) {
        // Makes the disconnect frame go out once per connection. When flushOutbox() has dropped
        // the core and readClient() runs in the same round, the second drop finds none and stays
        // silent.
        bool had;
        {
            std::lock_guard lock(_mutex);
            had = closeClientLocked(reason);
        }
        // A half-received message or a failed state must not carry over to the next core. Just the
        // server thread uses _reader, so no lock is needed.
        _reader = FrameReader(kDataHeadroom);
        if (had)
            postFrame(_framePort, VESSIX_FRAME_DISCONNECTED);
    }

    bool listenOn(std::string& error) {
        // The terminating zero has to fit as well, so with the 108-byte field of Linux the longest
        // path is 107 bytes.
        if (_path.size() >= sizeof(sockaddr_un::sun_path)) {
            error = "Socket path " + _path + " is too long";
            return false;
        }
        error = preparePrivateDirectory(_path);
        if (!error.empty())
            return false;
        struct stat st {};
        if (::lstat(_path.c_str(), &st) == 0) {
            // Anything but a socket is left alone and reported, so a wrong path cannot delete an
            // ordinary file.
            if (!S_ISSOCK(st.st_mode)) {
                error = "Socket path " + _path + " exists and is not a socket";
                return false;
            }
            ::unlink(_path.c_str());  // a socket left behind by an earlier run
        }
        _listen = openUnixStreamSocket();
        if (_listen < 0) {
            error = errnoText("Cannot create the IPC socket");
            return false;
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, _path.c_str(), _path.size() + 1);
        // The directory is private, so nobody else can reach the socket before the chmod.
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(_listen, 4) != 0) {
            // Built before the close, which could change errno.
            error = errnoText("Cannot listen on " + _path);
            ::close(_listen);
            _listen = -1;
            return false;
        }
        ::chmod(_path.c_str(), 0600);
        // Remembered so that stop() can recognise its own socket file.
        if (::lstat(_path.c_str(), &st) == 0)
            _socketInode = st.st_ino;
        ::fcntl(_listen, F_SETFL, ::fcntl(_listen, F_GETFL) | O_NONBLOCK);
        return true;
    }

    void acceptOne() {
        // Named nobody since the poll: the connection waits for the next name.
        if (gAllowedPid.load() == 0)
            return;
        // The listener is non-blocking, so a connection that vanished since the poll gives an
        // error here instead of hanging the thread.
        const int fd = ::accept(_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        preventSigpipe(fd);
        const long uid = peerUid(fd);
        if (uid < 0 || !peerAllowed(static_cast<uid_t>(uid), ::geteuid())) {
            ::close(fd);
            postFrame(_framePort, VESSIX_FRAME_ERROR,
                      "Refused a connection from user " +
                          (uid < 0 ? std::string("unknown") : std::to_string(uid)));
            return;
        }
        // Any process of the user can reach the socket; only the core the application started
        // gets the channel, so a process that connects first cannot hold it.
        const long pid = peerPid(fd);
        // An unreadable pid is -1 and never matches, because vessix_dispatch stores no negative
        // value. The name is loaded again, so one changed since the check at the top is respected.
        if (pid != gAllowedPid.load()) {
            ::close(fd);
            postFrame(_framePort, VESSIX_FRAME_ERROR,
                      "Refused a connection from process " +
                          (pid < 0 ? std::string("unknown") : std::to_string(pid)) +
                          ", which is not the started core");
            return;
        }
        {
            // _client is set before the connected frame is posted, so an application that sends in
            // answer to that frame finds the core in place.
            std::lock_guard lock(_mutex);
            _client = fd;
        }
        postFrame(_framePort, VESSIX_FRAME_CONNECTED);
    }

    void readClient() {
        // One chunk buffer for the life of the thread; messages larger than it are put together by
        // _reader.
        static thread_local std::string buffer(256 * 1024, '\0');
        for (;;) {
            const ssize_t n = ::recv(_client, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n > 0) {
                // The error text needs rejectedLength() from the failed reader, so it is posted
                // before dropClient() replaces that reader.
                if (!_reader.feed(buffer.data(), size_t(n))) {
                    postFrame(_framePort, VESSIX_FRAME_ERROR,
                              "Message of " + std::to_string(_reader.rejectedLength()) +
                                  " bytes exceeds the limit of " + std::to_string(kMaxMessageSize) +
                                  " bytes");
                    dropClient("Core disconnected");
                    return;
                }
                // next() swaps buffers, so the one just posted from _message goes back to the
                // reader for a later message.
                while (_reader.next(_message))
                    postDataFrame(_framePort, _message);
                // A short read suggests the socket is empty. If more has arrived meanwhile, the
                // next poll() reports it.
                if (size_t(n) < buffer.size())
                    return;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            dropClient("Core disconnected");
            return;
        }
    }

    void flushOutbox() {
        std::unique_lock lock(_mutex);
        while (!_outbox.empty()) {
            Outgoing& out = _outbox.front();
            if (!writeSome(out)) {
                // dropClient() locks the same mutex, which is not recursive, so keeping it here
                // would deadlock.
                lock.unlock();
                dropClient(errnoText("Send failed"));
                return;
            }
            // The socket is full again; the frame stays at the front with its offset until the
            // next POLLOUT.
            if (out.offset < out.bytes.size())
                return;
            // Copied first because out refers to the element that pop_front() destroys.
            const VessixPort reply = out.reply;
            _outbox.pop_front();
            postOk(reply);
        }
    }

    // The server thread's loop. Each round takes a snapshot of the shared state, waits for the
    // wake pipe and at most one socket, then acts on that socket.
    void run(VessixPort replyPort) {
        std::string error;
        if (!listenOn(error)) {
            postFrame(_framePort, VESSIX_FRAME_ERROR, error);
            postText(replyPort, VESSIX_MSG_ERROR, error);
            return;
        }
        postFrame(_framePort, VESSIX_FRAME_READY);
        postOk(replyPort);
        while (!_stopped.load()) {
            pollfd fds[2];
            fds[0] = {_wake[0], POLLIN, 0};
            bool wantWrite;
            int client;
            {
                std::lock_guard lock(_mutex);
                // POLLOUT is requested only while something is queued. An idle socket is nearly
                // always writable, so asking for it each time would turn the loop into a busy one.
                wantWrite = !_outbox.empty();
                client = _client;
            }
            // One core at a time: further connections wait in the backlog, and so does every
            // connection until the application names the process it started.
            nfds_t count = 2;
            if (client >= 0) {
                fds[1] = {client, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
            } else if (gAllowedPid.load() != 0) {
                fds[1] = {_listen, POLLIN, 0};
            } else {
                fds[1] = {-1, 0, 0};
                // Leaves the listener out of the poll; a waiting connection would otherwise end
                // every poll at once with nobody to accept it.
                count = 1;
            }
            if (::poll(fds, count, -1) < 0) {
                if (errno == EINTR)
                    continue;
                postFrame(_framePort, VESSIX_FRAME_ERROR, errnoText("IPC poll failed"));
                return;
            }
            if (fds[0].revents)
                drainWake();
            // Checked right after the wake so that a stopping server accepts and reads nothing
            // more.
            if (_stopped.load())
                break;
            if (client < 0) {
                if (count == 2 && (fds[1].revents & POLLIN))
                    acceptOne();
                continue;
            }
            if (fds[1].revents & POLLOUT)
                flushOutbox();
            // Hang-ups and errors also go to readClient(), where recv() delivers any remaining
            // data first and then the end or the error that drops the core.
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
                readClient();
        }
    }

    const std::string _path;
    const VessixPort _framePort;
    std::mutex _mutex;  // guards _client and _outbox
    int _client = -1;
    std::deque<Outgoing> _outbox;
    int _listen = -1;
    ino_t _socketInode = 0;
    // The server thread reads from the first end and other threads write to the second; both are
    // -1 when there is no pipe.
    int _wake[2] = {-1, -1};
    FrameReader _reader{kDataHeadroom};
    std::string _message;  // reused: large messages would otherwise fault in fresh pages each time
    std::thread _thread;
    std::atomic<bool> _stopped{false};
};

std::mutex gServerMutex;  // guards gServer
std::shared_ptr<Server> gServer;

// Returns a shared copy, so the server outlives a call in progress even if another thread replaces
// it meanwhile.
std::shared_ptr<Server> currentServer() {
    std::lock_guard lock(gServerMutex);
    return gServer;
}

void stopServer() {
    std::shared_ptr<Server> old;
    {
        // Only the swap happens under the lock. stop() joins a thread and can take a while, and
        // other calls should not wait for it in currentServer().
        std::lock_guard lock(gServerMutex);
        old.swap(gServer);
    }
    if (old)
        old->stop();
}

void restartServer(const uint8_t* args, int32_t length, VessixPort replyPort) {
    ArgReader reader(args, length);
    const auto path = reader.bytes();
    const auto portText = reader.bytes();
    VessixPort framePort = 0;
    // The port arrives as decimal text. Text that is not a number or is out of range throws and
    // becomes 0, which is rejected below along with a missing path.
    if (portText) {
        try {
            framePort = std::stoll(std::string(*portText));
        } catch (...) {
            framePort = 0;
        }
    }
    if (!path || framePort == 0) {
        postText(replyPort, VESSIX_MSG_ERROR, "restartIpcServer: malformed arguments");
        return;
    }
    // Comes after the argument check, so a malformed call leaves the running server alone. The old
    // server is fully stopped before the new one binds, which matters when both use the same path.
    stopServer();
    auto server = std::make_shared<Server>(std::string(*path), framePort);
    {
        std::lock_guard lock(gServerMutex);
        gServer = server;
    }
    server->start(replyPort);
}

}  // namespace
}  // namespace ostrune::vessix

using namespace ostrune::vessix;

VESSIX_EXPORT int32_t vessix_content_hash(void) {
    return VESSIX_HASH;
}

VESSIX_EXPORT int32_t vessix_rt_init(VessixPostFn post) {
    gPost.store(post);
    return kRuntimeVersion;
}

VESSIX_EXPORT void vessix_rt_shutdown(void) {
    // Runs while gPost is still set, so failed sends and the end of the stream are still posted,
    // and no server thread is left to use the function afterwards.
    stopServer();
    gAllowedPid.store(0);
    gPost.store(nullptr);
}

// VESSIX_DISPATCH_DONE means the call finished and nothing goes to replyPort; 0 means the outcome
// is posted there, now or later by the server thread.
VESSIX_EXPORT int32_t vessix_dispatch(VessixPort replyPort, int32_t functionId, const uint8_t* args,
                                      int32_t length) {
    switch (functionId) {
        case VESSIX_FN_INIT_APP:
            return VESSIX_DISPATCH_DONE;
        case VESSIX_FN_RESTART_IPC_SERVER:
            restartServer(args, length, replyPort);
            return 0;
        case VESSIX_FN_SEND_IPC_MESSAGE: {
            ArgReader reader(args, length);
            const auto message = reader.bytes();
            if (!message) {
                postText(replyPort, VESSIX_MSG_ERROR, "sendIpcMessage: malformed arguments");
                return 0;
            }
            const auto server = currentServer();
            if (!server) {
                postText(replyPort, VESSIX_MSG_ERROR, "IPC server is not running");
                return 0;
            }
            return server->send(*message, replyPort) ? VESSIX_DISPATCH_DONE : 0;
        }
        case VESSIX_FN_STOP_IPC_SERVER:
            stopServer();
            return VESSIX_DISPATCH_DONE;
        case VESSIX_FN_ALLOW_IPC_PEER: {
            ArgReader reader(args, length);
            const auto text = reader.bytes();
            long pid = -1;
            try {
                pid = text ? std::stol(std::string(*text)) : -1;
            } catch (...) {
                pid = -1;
            }
            if (pid < 0) {
                postText(replyPort, VESSIX_MSG_ERROR, "allowIpcPeer: malformed arguments");
                return 0;
            }
            // Stored before the wake, so the thread finds the new name when it decides whether to
            // poll the listener. A pid of 0 holds back new connections; a core already connected
            // stays.
            gAllowedPid.store(pid);
            if (const auto server = currentServer())
                server->peerChanged();
            return VESSIX_DISPATCH_DONE;
        }
        default:
            postText(replyPort, VESSIX_MSG_ERROR,
                     "Unknown function id " + std::to_string(functionId));
            return 0;
    }
}
