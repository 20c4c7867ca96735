// The bridge library's socket server, driven through its C interface and a raw socket client.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "framing.h"
#include "temp_home.h"
#include "vessix.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

struct Posted {
    VessixPort port;
    uint8_t tag;
    std::string value;
};

// Everything the library posts, in order.
class Inbox {
public:
    static Inbox& instance() {
        static Inbox inbox;
        return inbox;
    }

    static int32_t post(VessixPort port, const uint8_t* message, int32_t length) {
        Posted p{port, message[0], {}};
        if (length >= 5) {
            int32_t count;
            std::memcpy(&count, message + 1, 4);
            p.value.assign(reinterpret_cast<const char*>(message + 5), size_t(count));
        }
        auto& inbox = instance();
        std::lock_guard lock(inbox._mutex);
        inbox._items.push_back(std::move(p));
        inbox._cv.notify_all();
        return 0;
    }

    std::optional<Posted> next(VessixPort port, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(_mutex);
        std::optional<Posted> out;
        _cv.wait_for(lock, timeout, [&] {
            for (auto it = _items.begin(); it != _items.end(); ++it) {
                if (it->port == port) {
                    out = std::move(*it);
                    _items.erase(it);
                    return true;
                }
            }
            return false;
        });
        return out;
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Posted> _items;
};

std::string bytes(const std::string& value) {
    std::string out(4, '\0');
    const auto n = int32_t(value.size());
    std::memcpy(out.data(), &n, 4);
    return out + value;
}

// True when the call succeeded at once, without posting.
bool dispatch(VessixPort reply, int32_t fn, const std::string& args = {}) {
    return vessix_dispatch(reply, fn, reinterpret_cast<const uint8_t*>(args.data()),
                           int32_t(args.size())) == VESSIX_DISPATCH_DONE;
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct VessixServerTest : ::testing::Test {
    test::TempHome home;
    VessixPort nextPort = 100;

    // The clients of most tests run in this process.
    void SetUp() override {
        vessix_rt_init(&Inbox::post);
        allow(::getpid());
    }
    void TearDown() override { vessix_rt_shutdown(); }

    void allow(pid_t pid) {
        EXPECT_TRUE(dispatch(nextPort++, VESSIX_FN_ALLOW_IPC_PEER, bytes(std::to_string(pid))));
    }

    std::string socketPath(const char* name = "QuellixSocket_1.sock") {
        return QDir(home.path())
            .filePath(QStringLiteral("ipc/%1").arg(QLatin1String(name)))
            .toStdString();
    }

    // Restarts the server on path; returns the frame port.
    VessixPort restart(const std::string& path, std::string* replyError = nullptr) {
        const VessixPort frames = nextPort++;
        const VessixPort reply = nextPort++;
        dispatch(reply, VESSIX_FN_RESTART_IPC_SERVER, bytes(path) + bytes(std::to_string(frames)));
        const auto outcome = Inbox::instance().next(reply);
        EXPECT_TRUE(outcome.has_value());
        if (outcome && replyError)
            *replyError = outcome->tag == VESSIX_MSG_ERROR ? outcome->value : "";
        return frames;
    }

    // The next frame on the port: type and payload.
    std::pair<int, std::string> frame(VessixPort port, std::chrono::milliseconds timeout = 5s) {
        const auto p = Inbox::instance().next(port, timeout);
        if (!p)
            return {-1, "timeout"};
        if (p->tag == VESSIX_MSG_STREAM_END)
            return {-2, "end"};
        EXPECT_EQ(p->tag, VESSIX_MSG_ITEM);
        if (p->value.empty())
            return {-3, "empty frame"};
        return {static_cast<unsigned char>(p->value[0]), p->value.substr(1)};
    }

    // Sends through the library; returns the error text, empty on success.
    std::string send(const std::string& message) {
        const VessixPort reply = nextPort++;
        if (dispatch(reply, VESSIX_FN_SEND_IPC_MESSAGE, bytes(message)))
            return "";
        const auto outcome = Inbox::instance().next(reply, 10s);
        if (!outcome)
            return "no reply";
        return outcome->tag == VESSIX_MSG_OK ? "" : outcome->value;
    }
};

TEST_F(VessixServerTest, FramesFollowTheCoreConnectionInOrder) {
    const auto path = socketPath();
    const VessixPort frames = restart(path);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_READY);

    struct stat dir {
    }, sock{};
    ASSERT_EQ(::stat(QDir(home.path()).filePath("ipc").toStdString().c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &sock), 0);
    EXPECT_EQ(sock.st_mode & 0777, 0600u);

    EXPECT_EQ(send("nobody there"), "No core is connected");

    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);

    // Several messages in one write, then one split byte by byte; empty and multi-byte ones too.
    const std::string multiByte = "{\"payload\":\"Grüße, 你好, 🙂\"}";
    std::string wire = vessix::encodeFrame("{\"id\":\"1\"}") + vessix::encodeFrame("") +
                       vessix::encodeFrame(multiByte);
    ASSERT_TRUE(vessix::writeAll(fd, wire.data(), wire.size()));
    const std::string split = vessix::encodeFrame("{\"id\":\"2\"}");
    for (char c : split)
        ASSERT_TRUE(vessix::writeAll(fd, &c, 1));
    EXPECT_EQ(frame(frames), std::make_pair(int(VESSIX_FRAME_DATA), std::string("{\"id\":\"1\"}")));
    EXPECT_EQ(frame(frames), std::make_pair(int(VESSIX_FRAME_DATA), std::string()));
    EXPECT_EQ(frame(frames), std::make_pair(int(VESSIX_FRAME_DATA), multiByte));
    EXPECT_EQ(frame(frames), std::make_pair(int(VESSIX_FRAME_DATA), std::string("{\"id\":\"2\"}")));

    ::close(fd);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_DISCONNECTED);

    // The next core is accepted on the same server.
    const int again = connectTo(path);
    ASSERT_GE(again, 0);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    ::close(again);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_DISCONNECTED);
}

TEST_F(VessixServerTest, LargeMessagesCrossWholeInBothDirections) {
    const auto path = socketPath();
    const VessixPort frames = restart(path);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_READY);
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);

    std::string big;
    for (int i = 0; big.size() < 6 * 1024 * 1024; ++i)
        big += "\"ключ-" + std::to_string(i) + "-值\",";
    // The socket takes only part of it at once: the rest follows from the server thread while
    // the client reads, and the send completes once all of it is written.
    const VessixPort reply = nextPort++;
    EXPECT_FALSE(dispatch(reply, VESSIX_FN_SEND_IPC_MESSAGE,
                          bytes(big)));  // more than the socket takes at once
    std::string got;
    ASSERT_EQ(vessix::readFrame(fd, got), vessix::ReadStatus::ok);
    EXPECT_EQ(got.size(), big.size());
    EXPECT_TRUE(got == big);
    const auto sent = Inbox::instance().next(reply);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->tag, VESSIX_MSG_OK);

    ASSERT_TRUE(vessix::writeFrame(fd, big));
    const auto data = frame(frames, 20s);
    EXPECT_EQ(data.first, VESSIX_FRAME_DATA);
    EXPECT_TRUE(data.second == big);
    ::close(fd);
}

TEST_F(VessixServerTest, OversizedMessageDropsTheCore) {
    const auto path = socketPath();
    const VessixPort frames = restart(path);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_READY);
    const int fd = connectTo(path);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    unsigned char header[4];
    vessix::writeHeader(vessix::kMaxMessageSize + 1, header);
    ASSERT_TRUE(vessix::writeAll(fd, header, 4));
    const auto error = frame(frames);
    EXPECT_EQ(error.first, VESSIX_FRAME_ERROR);
    EXPECT_NE(error.second.find("exceeds the limit of 67108864 bytes"), std::string::npos)
        << error.second;
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_DISCONNECTED);
    char c;
    EXPECT_EQ(::read(fd, &c, 1), 0);  // the library closed its end
    ::close(fd);
}

TEST_F(VessixServerTest, RestartMovesToTheNewPathAndEndsTheOldStream) {
    const auto first = socketPath("QuellixSocket_1.sock");
    const auto second = socketPath("QuellixSocket_2.sock");
    const VessixPort oldFrames = restart(first);
    ASSERT_EQ(frame(oldFrames).first, VESSIX_FRAME_READY);
    const int oldClient = connectTo(first);
    ASSERT_EQ(frame(oldFrames).first, VESSIX_FRAME_CONNECTED);

    const VessixPort frames = restart(second);
    EXPECT_EQ(frame(oldFrames).first, -2);  // the old stream ends, with no further frames
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_READY);
    EXPECT_NE(::access(first.c_str(), F_OK), 0);
    EXPECT_LT(connectTo(first), 0);
    char c;
    EXPECT_EQ(::read(oldClient, &c, 1), 0);
    ::close(oldClient);

    const int fd = connectTo(second);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    EXPECT_EQ(send("{\"method\":\"getIsInit\"}"), "");
    std::string got;
    ASSERT_EQ(vessix::readFrame(fd, got), vessix::ReadStatus::ok);
    EXPECT_EQ(got, "{\"method\":\"getIsInit\"}");

    EXPECT_TRUE(dispatch(nextPort++, VESSIX_FN_STOP_IPC_SERVER));
    EXPECT_EQ(frame(frames).first, -2);
    EXPECT_NE(::access(second.c_str(), F_OK), 0);
    ::close(fd);
}

TEST_F(VessixServerTest, RefusesASocketDirectoryOthersCanReach) {
    const QString dir = QDir(home.path()).filePath("ipc");
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* error;
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {{"open to others", 0755, false, "is open to other users (mode 0755)"},
                          {"group writable", 0770, false, "is open to other users (mode 0770)"},
                          {"another owner", 0700, true, "belongs to user 65534"}};
    for (const auto& c : cases) {
        if (c.otherOwner && !root)
            continue;  // only root can give a directory away
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chmod(dir.toStdString().c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(dir.toStdString().c_str(), 65534, 65534), 0);
        }
        std::string replyError;
        const VessixPort frames = restart(socketPath(), &replyError);
        const auto error = frame(frames);
        EXPECT_EQ(error.first, VESSIX_FRAME_ERROR) << c.name;
        EXPECT_NE(error.second.find(c.error), std::string::npos) << c.name << ": " << error.second;
        EXPECT_EQ(replyError, error.second);
        EXPECT_NE(::access(socketPath().c_str(), F_OK), 0);
        ASSERT_TRUE(QDir(dir).removeRecursively());
    }

    // A file that is not a socket is never replaced.
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(::chmod(dir.toStdString().c_str(), 0700), 0);
    const int file = ::open(socketPath().c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ::close(file);
    const VessixPort frames = restart(socketPath());
    const auto error = frame(frames);
    EXPECT_EQ(error.first, VESSIX_FRAME_ERROR);
    EXPECT_NE(error.second.find("exists and is not a socket"), std::string::npos) << error.second;
    struct stat st {};
    ASSERT_EQ(::stat(socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// The socket sits in a private directory; to reach the credential check behind it the test
// opens the directory and the socket up, then connects as another user.
TEST_F(VessixServerTest, RefusesAPeerOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    const auto path = socketPath();
    const VessixPort frames = restart(path);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_READY);
    ASSERT_EQ(::chmod(QDir(home.path()).filePath("ipc").toStdString().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(home.path().toStdString().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // 1: could not connect; 2: the server closed the connection; 3: it stayed open.
        char outcome = '1';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            const int fd = connectTo(path);
            if (fd >= 0) {
                timeval tv{3, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                char c;
                outcome = ::read(fd, &c, 1) == 0 ? '2' : '3';
            }
        }
        [[maybe_unused]] auto n = ::write(result[1], &outcome, 1);
        ::_exit(0);
    }
    char outcome = 0;
    ASSERT_EQ(::read(result[0], &outcome, 1), 1);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(outcome, '2');
    const auto refused = frame(frames);
    EXPECT_EQ(refused.first, VESSIX_FRAME_ERROR);
    EXPECT_EQ(refused.second, "Refused a connection from user 65534");

    // Our own user still gets in afterwards.
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    ::close(fd);
}

// A process of the same user that reaches the socket first, and stays silent, must not keep the
// core it belongs to out.
TEST_F(VessixServerTest, OnlyTheStartedCoreGetsTheChannel) {
    vessix_rt_shutdown();  // no process named yet
    vessix_rt_init(&Inbox::post);
    const auto path = socketPath();
    const VessixPort frames = restart(path);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_READY);

    // The core: connects once told to, says hello and stays until its socket closes.
    const std::string hello = vessix::encodeFrame("{\"from\":\"core\"}");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t core = ::fork();
    if (core == 0) {
        char c;
        if (::read(go[0], &c, 1) == 1) {
            const int fd = connectTo(path);
            if (fd >= 0 && vessix::writeAll(fd, hello.data(), hello.size())) {
                while (::read(fd, &c, 1) > 0) {
                }
            }
        }
        ::_exit(0);
    }

    // Until the application names its core, nobody is let in.
    const int squatter = connectTo(path);
    ASSERT_GE(squatter, 0);
    EXPECT_EQ(frame(frames, 300ms).first, -1);

    allow(core);
    const auto refused = frame(frames);
    EXPECT_EQ(refused.first, VESSIX_FRAME_ERROR);
    EXPECT_EQ(refused.second, "Refused a connection from process " + std::to_string(::getpid()) +
                                  ", which is not the started core");
    char c;
    EXPECT_EQ(::read(squatter, &c, 1), 0);  // closed at once
    ::close(squatter);

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    EXPECT_EQ(frame(frames),
              std::make_pair(int(VESSIX_FRAME_DATA), std::string("{\"from\":\"core\"}")));
    EXPECT_EQ(send("{}"), "");

    // The core ends and the next one is being started: named nobody, a connection that comes
    // before the new name waits instead of being judged by the old one.
    ::kill(core, SIGKILL);
    ::waitpid(core, nullptr, 0);
    ::close(go[1]);
    ASSERT_EQ(frame(frames).first, VESSIX_FRAME_DISCONNECTED);
    allow(0);
    const int early = connectTo(path);
    ASSERT_GE(early, 0);
    EXPECT_EQ(frame(frames, 300ms).first, -1);
    allow(::getpid());
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_CONNECTED);
    ::close(early);
    EXPECT_EQ(frame(frames).first, VESSIX_FRAME_DISCONNECTED);

    // A negative id names nobody either: it is refused.
    EXPECT_FALSE(dispatch(nextPort++, VESSIX_FN_ALLOW_IPC_PEER, bytes("-5")));

    dispatch(nextPort++, VESSIX_FN_STOP_IPC_SERVER);
    ::close(go[0]);
}

}  // namespace
