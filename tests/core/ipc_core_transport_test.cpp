/*
 * Feeds the IPC transport hand-made frames in place of the native library and checks what it does
 * with its signals, callback, data stream and log. A frame is one type byte followed by a payload:
 * 0 is ready, 1 connected, 2 disconnected, 3 data and 4 an error text. The stream comes into being
 * only when init() restarts the server, so a test starts the transport before it adds frames. What
 * the transport asks of the library is recorded in the fake, and what it logs is caught by a
 * console hook set for each test.
 */
#include "core/ipc_core_transport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "common/common_print.h"
#include "run_task.h"
#include "vessix/port_manager.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::runTask;

namespace {

// The library's side, driven by hand.
class FakeApi : public VessixLibApi {
public:
    // Shared with the transport and replaced at each restart. A test that adds frames after
    // close() keeps its own pointer.
    std::shared_ptr<FrameStream> frames;
    QStringList calls;
    QList<QByteArray> sent;
    bool failRestart = false;

    QCoro::Task<> initApp() override { co_return; }
    // The call is recorded before the failure is thrown, so a refused restart is listed too.
    std::shared_ptr<FrameStream> restartIpcServer(const QString& path) override {
        calls << QStringLiteral("restart ") + path;
        if (failRestart)
            throw VessixError("server refused");
        frames = FrameStream::create();
        return frames;
    }
    // A QCoro task starts when it is called, so the message is in the list as soon as send()
    // returns, without an event loop.
    QCoro::Task<> sendIpcMessage(const QByteArray& message) override {
        sent << message;
        co_return;
    }
    QCoro::Task<> stopIpcServer() override {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<> allowIpcPeer(qint64 pid) override {
        calls << QStringLiteral("allow %1").arg(pid);
        co_return;
    }
};

// The type goes in as a byte value, not as a digit: frame(3) is the single byte 3 with an empty
// payload.
QByteArray frame(int type, const QByteArray& payload = {}) {
    return QByteArray(1, char(type)) + payload;
}

// Several rounds, because handling one queued event can post the next.
void pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct TransportTest : ::testing::Test {
    // Declared before the transport, which refers to it through the getter. Members are destroyed
    // in reverse order, so the fake outlives its user.
    FakeApi api;
    IPCCoreTransport transport{QStringLiteral("/run/ostrune/QuellixSocket_42.sock"),
                               [this]() -> VessixLibApi& { return api; }};
    QStringList console;

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console << line; });
    }
    // The hook captures this fixture, and the printer is shared between tests. Left in place, it
    // would write into a destroyed list.
    void TearDown() override { commonPrint().setConsole({}); }

    void startReady() {
        // The call runs as far as the wait for Ready, which is why the stream already exists on
        // the next line. The task can finish only after the type 0 frame has been added.
        auto init = transport.init();
        ASSERT_TRUE(api.frames);
        EXPECT_FALSE(transport.readySignal().isCompleted());
        api.frames->add(frame(0));
        runTask(std::move(init));
    }
};

TEST_F(TransportTest, InitRestartsOnThePathAndCompletesOnReady) {
    startReady();
    EXPECT_EQ(api.calls, QStringList{"restart /run/ostrune/QuellixSocket_42.sock"});
    EXPECT_EQ(console, QStringList{"[APP] IPC Ready"});
    api.frames->add(frame(0));  // a repeated Ready changes nothing
    EXPECT_TRUE(transport.readySignal().isCompleted());
}

TEST_F(TransportTest, ConnectionFramesSwapTheConnectedSignal) {
    startReady();
    int callbacks = 0;
    // Starts as true, so the false expected later can only come from the callback.
    bool connectedInCallback = true;
    transport.setDisconnectCallback([&] {
        ++callbacks;
        connectedInCallback = transport.isConnected();
    });

    // Disconnected before any Connected still swaps the signal and calls back.
    const auto initial = transport.connectedSignal();
    // The old signal had never completed, yet it is replaced. Comparing identity shows this, since
    // both would look equally incomplete.
    api.frames->add(frame(2));
    EXPECT_FALSE(transport.connectedSignal().sameAs(initial));
    EXPECT_EQ(callbacks, 1);

    api.frames->add(QByteArray());  // an empty frame: nothing, not even a log line
    api.frames->add(frame(1));
    const auto first = transport.connectedSignal();
    // A repeated Connected is logged again but keeps the signal, so those who hold it are not cut
    // off.
    api.frames->add(frame(1));
    EXPECT_TRUE(transport.isConnected());
    EXPECT_TRUE(transport.connectedSignal().sameAs(first));

    api.frames->add(frame(2));
    EXPECT_EQ(callbacks, 2);
    EXPECT_FALSE(connectedInCallback);  // the callback runs after the swap
    // A signal that completed stays completed for its holders. The loss of the connection shows
    // only in the new one.
    EXPECT_TRUE(first.isCompleted());
    EXPECT_FALSE(transport.isConnected());

    api.frames->add(frame(1));
    EXPECT_TRUE(transport.isConnected());
    EXPECT_EQ(console, (QStringList{"[APP] IPC Ready", "[APP] IPC Disconnected",
                                    "[APP] IPC Connected", "[APP] IPC Connected",
                                    "[APP] IPC Disconnected", "[APP] IPC Connected"}));
}

TEST_F(TransportTest, WaiterOnAReplacedSignalEndsByItsOwnTimeLimit) {
    test::VirtualScheduler clock;
    startReady();
    auto old = transport.connectedSignal();
    bool timedOut = false;
    auto waiter = withTimeout(
        old.future(), [] {},
        [&] {
            timedOut = true;
            return Unit{};
        },
        10s);
    // Puts in a fresh signal without completing the old one. The Connected frame that follows
    // completes the fresh one only, and the waiter is left to its 10 s.
    transport.disconnected();  // no callback, nothing sent
    api.frames->add(frame(1));
    EXPECT_TRUE(transport.isConnected());
    EXPECT_FALSE(old.isCompleted());
    // Given the clock, the run can move virtual time on to the waiter's limit.
    runTask(std::move(waiter), &clock);
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(clock.elapsedMs(), 10000);
    EXPECT_TRUE(api.sent.isEmpty());
    old.complete(Unit{});  // lets the abandoned wait finish, so nothing stays suspended
}

TEST_F(TransportTest, DataPayloadsWaitForTheOneListenerInOrder) {
    startReady();
    // Nobody listens yet, so these payloads are held back until the listener arrives.
    api.frames->add(frame(3, "{\"id\":\"a\"}"));
    api.frames->add(frame(3));  // one byte: an empty payload
    api.frames->add(frame(3, "{\"id\":\"b\"}"));
    QList<QByteArray> got;
    transport.dataStream()->listen([&](const QByteArray& payload) { got << payload; });
    EXPECT_THROW(transport.dataStream()->listen([](const QByteArray&) {}), std::logic_error);
    pump();
    // The backlog has been delivered by now, so this payload reaches the listener during the call
    // and needs no further pump().
    api.frames->add(frame(3, "{\"id\":\"c\"}"));
    EXPECT_EQ(got, (QList<QByteArray>{"{\"id\":\"a\"}", "", "{\"id\":\"b\"}", "{\"id\":\"c\"}"}));
}

TEST_F(TransportTest, ErrorsAndUnknownFramesAreLoggedOnly) {
    startReady();
    console.clear();
    api.frames->add(frame(4, "accept failed"));
    api.frames->add(frame(9, "x"));
    // An error on the stream does not end the subscription, as the frames after it show.
    api.frames->addError(QStringLiteral("stream broke"));
    api.frames->add(frame(kFrameEventsDropped, "1900"));
    api.frames->add(frame(1));  // still listening
    EXPECT_EQ(console,
              (QStringList{"[APP] IPC error: accept failed", "[APP] IPC unknown frame type: 9",
                           "[APP] IPC error: stream broke",
                           "[APP] IPC dropped 1900 log and traffic events: the core sent them "
                           "faster than they could be handled",
                           "[APP] IPC Connected"}));
    EXPECT_TRUE(transport.isConnected());
}

TEST_F(TransportTest, InitFailureIsLoggedAndRethrown) {
    api.failRestart = true;
    EXPECT_THROW(runTask(transport.init()), VessixError);
    EXPECT_EQ(console, QStringList{"[APP] Failed to start IPC server: server refused"});

    // With the process's own library, before it was initialised.
    console.clear();
    // Built without a getter, so it turns to the process's own library instead of the fake.
    IPCCoreTransport plain(QStringLiteral("/run/ostrune/QuellixSocket_1.sock"));
    EXPECT_THROW(runTask(plain.init()), VessixError);
    EXPECT_EQ(
        console,
        QStringList{"[APP] Failed to start IPC server: The native bridge has not been initialised: "
                    "await VessixLib.init() before using it"});
    plain.send(QStringLiteral("{}"));  // not reported to the caller
}

TEST_F(TransportTest, SendHandsUtf8BytesToTheLibrary) {
    startReady();
    // Characters outside ASCII show the encoding: ü becomes two bytes in UTF-8 and 你 three.
    transport.send(QStringLiteral("{\"data\":\"Grüße 你好\"}"));
    ASSERT_EQ(api.sent.size(), 1);
    EXPECT_EQ(api.sent[0], QStringLiteral("{\"data\":\"Grüße 你好\"}").toUtf8());
}

TEST_F(TransportTest, CloseStopsTheServerAndLeavesFreshSignals) {
    startReady();
    api.frames->add(frame(1));
    bool ended = false;
    transport.dataStream()->listen([](const QByteArray&) {}, {}, [&] { ended = true; });
    // Keeps the stream alive past close(), so that a frame can still be added to it afterwards.
    auto frames = api.frames;
    runTask(transport.close());
    EXPECT_EQ(api.calls.last(), "stop");
    EXPECT_FALSE(transport.readySignal().isCompleted());
    EXPECT_FALSE(transport.isConnected());
    EXPECT_TRUE(ended);
    console.clear();
    frames->add(frame(1));  // the subscription is gone
    EXPECT_FALSE(transport.isConnected());
    EXPECT_TRUE(console.isEmpty());
}

}  // namespace
