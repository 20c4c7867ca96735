// The core process and the request path against the stand-in core: starting and stopping,
// waiting for the channel, and replies that are late, doubled, unreadable or events.

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "core_fixture.h"

using namespace ostrune;
using namespace ostrune::test;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

// Signal 0 delivers nothing and only asks whether the pid could be signalled. The test for a
// positive pid matters because kill takes 0 and negative numbers as process groups. An exited
// child that nobody has waited for still counts as alive, so a false result also shows that the
// process was reaped.
bool processAlive(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// Looks at the outer optional only: a finished call whose own result is nullopt counts as done, as
// with the nested optionals used below.
template <class T>
bool isDone(const std::optional<T>& slot) {
    return slot.has_value();
}

using CoreStartStop = CoreFixture;

TEST_F(CoreStartStop, CoreThatExitsBeforeConnectingFailsTheStart) {
    // The error text ends in the middle of a line, so the log check below also covers output that
    // has no closing newline.
    setScript({{"startup", {{"exitCode", 7}, {"stderr", "panic: no config\npartial li"}}}});
    EXPECT_EQ(runTask(controller->preload()),
              "Core startup failed: Core exited before IPC connection: 7");
    EXPECT_TRUE(
        consoleHas("[APP] Failed to start core process: Core exited before IPC connection: 7"));
    EXPECT_EQ(service->process(), nullptr);
    // The crash event may arrive after preload() has returned, so the test waits for it instead of
    // reading the list at once.
    ASSERT_TRUE(waitUntil([&] { return !recorder.seen.isEmpty(); }));
    EXPECT_EQ(recorder.seen, QStringList{"crash core done"});
    // The virtual clock has not moved, which shows that the start failed on the exit itself and
    // not by running into the connection limit.
    EXPECT_EQ(clock.elapsedMs(), 0);
    // The core's standard error goes to the log as it came.
    EXPECT_TRUE(console.contains("[APP] panic: no config\npartial li"));

    // An absolute path to nothing passes the path check and fails at the launch, so only the
    // common prefix is compared. The bare name further down is refused for its form, with a fixed
    // text.
    coreProgram = home.file("no-such-core");
    const std::optional<QString> missing = runTask(controller->preload());
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->startsWith("Core startup failed: Core could not be started: "));
    coreProgram = "QuellixCore";  // never looked up through the search path
    EXPECT_EQ(runTask(controller->preload()),
              "Core startup failed: Core could not be started: not an absolute path: QuellixCore");
}

TEST_F(CoreStartStop, CoreThatNeverConnectsIsStoppedAfter15Seconds) {
    setScript({{"startup", {{"delayMs", 60000}}}});
    std::optional<std::optional<QString>> outcome;
    // The call runs up to its first wait straight away, so the process object exists on the next
    // line although no event loop has run yet.
    auto running = keep(controller->preload(), outcome);
    ASSERT_NE(service->process(), nullptr);
    const qint64 pid = service->process()->pid();
    // The core must really be running before time moves, or the later check that it is gone would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return processAlive(pid); }));
    // Steps to 14999 ms, where the start must still be pending. The single millisecond after it
    // reaches the limit exactly.
    clock.advance(15s - 1ms);
    EXPECT_FALSE(isDone(outcome));
    clock.advance(1ms);
    runTask(std::move(running));  // the stop: SIGTERM ends the sleeping core
    ASSERT_TRUE(outcome.has_value());
    // Two levels: the outer optional says that the start has finished, the inner one holds its
    // error text, or nullopt for success.
    EXPECT_EQ(*outcome,
              "Core startup failed: TimeoutException: the core did not connect within 15 s");
    EXPECT_EQ(service->process(), nullptr);
    EXPECT_FALSE(processAlive(pid));
    ASSERT_TRUE(waitUntil([&] { return !recorder.seen.isEmpty(); }));
    EXPECT_EQ(recorder.seen, QStringList{"crash core done"});
}

// The first stop sends SIGTERM and gives the core 3 s before SIGKILL. The second call joins that
// stop, so both end with true after a single signal.
TEST_F(CoreStartStop, StopEscalatesToSigkillAndConcurrentStopsShareOne) {
    startCore({{"ignoreSigterm", true}});
    const qint64 pid = service->process()->pid();
    std::optional<bool> first;
    std::optional<bool> second;
    auto a = keep(controller->shutdown(), first);
    auto b = keep(controller->shutdown(), second);
    EXPECT_FALSE(controller->isCompleted());  // new requests wait for the next connection
    // Time may move only after the core has noted the SIGTERM. Otherwise the core could be killed
    // before it showed that it ignores the signal.
    ASSERT_TRUE(waitUntil([&] { return sigterms() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(processAlive(pid));
    // At 2999 ms the grace period is still running, so neither the kill nor the result may have
    // come.
    clock.advance(3s - 1ms);
    EXPECT_FALSE(isDone(first));
    clock.advance(1ms);  // SIGKILL
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);
    EXPECT_EQ(sigterms(), 1);
    EXPECT_FALSE(processAlive(pid));
    EXPECT_EQ(service->process(), nullptr);
    // The connection's end is a crash event; the core action ignores it while disconnected.
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.size() == 1; }));
    EXPECT_EQ(recorder.seen, QStringList{"crash core done"});
}

// Starts and stops run one after the other: a start first waits for a stop in progress, and does a
// stop of its own when a core is already up.
TEST_F(CoreStartStop, StartDuringAStopWaitsForItAndAStartReplacesARunningCore) {
    startCore({{"ignoreSigterm", true}});
    const qint64 first = service->process()->pid();
    std::optional<bool> stopped;
    std::optional<std::optional<QString>> started;
    auto stop = keep(controller->shutdown(), stopped);
    auto start = keep(controller->preload(), started);
    ASSERT_TRUE(waitUntil([&] { return sigterms() == 1; }));
    EXPECT_EQ(service->process(), nullptr);  // nothing started while the stop runs
    // These 3 s end the stop by SIGKILL. The queued start then needs no further time, so running
    // its task alone is enough, and the stop must have its result by then.
    clock.advance(3s);
    runTask(std::move(start));
    EXPECT_EQ(stopped, true);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, std::nullopt);
    EXPECT_FALSE(processAlive(first));
    ASSERT_NE(service->process(), nullptr);
    // The first core was seen dead above, and a different pid shows that the start launched a new
    // process instead of taking up the old one.
    const qint64 second = service->process()->pid();
    EXPECT_NE(second, first);
    EXPECT_TRUE(controller->isCompleted());

    // A start while a core runs stops that one first.
    setScript(json::object());
    // The empty script is meant for the third core. The second one was started with ignoreSigterm
    // and keeps ignoring the signal, so its stop takes the full 3 s again.
    std::optional<std::optional<QString>> restarted;
    auto restart = keep(controller->preload(), restarted);
    ASSERT_TRUE(waitUntil([&] { return sigterms() == 2; }));
    clock.advance(3s);
    runTask(std::move(restart));
    ASSERT_TRUE(restarted.has_value());
    EXPECT_EQ(*restarted, std::nullopt);
    EXPECT_FALSE(processAlive(second));
    EXPECT_NE(service->process()->pid(), second);
    // An answered request shows that the channel now leads to the new core, not just that a
    // process exists.
    EXPECT_EQ(runTask(controller->getMemory()), 52428800);
}

TEST_F(CoreStartStop, RequestsWaitUpTo10SecondsForTheChannel) {
    std::optional<std::optional<qint64>> lost;
    // No core has been started, so this request waits for the channel itself and not for a reply.
    // It gives up after 10 s with nullopt.
    auto waiting = keep(controller->getMemory(), lost);
    clock.advance(10s);
    runTask(std::move(waiting));
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(*lost, std::nullopt);
    EXPECT_TRUE(consoleHas("[APP] Invoke pre getMemory timeout "));

    // A request made before the core connects leaves once it has.
    std::optional<std::optional<qint64>> early;
    auto pending = keep(controller->getMemory(), early);
    startCore();
    runTask(std::move(pending));
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(*early, 52428800);
    // One entry only: the request that timed out was not kept back and sent once the channel
    // opened.
    EXPECT_EQ(requests(), std::vector<json>{json({{"method", "getMemory"}, {"data", nullptr}})});
    // Still the 10 s of the first request: the second one went through without any time passing.
    EXPECT_EQ(clock.elapsedMs(), 10000);
}

TEST_F(CoreStartStop, AStopEndsWaitingRequestsAtOnceWithTheirDefault) {
    startCore({{"methods", {{"getMemory", {{"behavior", "silent"}}}}}});
    std::optional<std::optional<qint64>> memory;
    auto waiting = keep(controller->getMemory(), memory);
    // The request has to reach the core before the stop. It is then waiting for its reply, a
    // different wait from the one for the channel.
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 1; }));
    EXPECT_TRUE(runTask(controller->shutdown()));
    // The stop releases the waiter without moving the clock, so a caller gets the default nullopt
    // at once instead of after the 180 s limit.
    runTask(std::move(waiting));
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(*memory, std::nullopt);
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(service->pendingCount(), 1);  // until its cleanup
    // The 180 s limit of a request plus 300 ms, after which the entry left behind is gone: 180000
    // + 300 = 180300.
    clock.advance(180300ms);
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreStartStop, ACoreThatDiesIsACrashEventAndLaterRequestsWaitForTheNextOne) {
    startCore();
    std::optional<bool> crashed;
    // The wrapper turns the end of crash() into a bool that can fill the slot. The controller is
    // passed as an argument and not captured, because the lambda object dies at the end of this
    // statement while the coroutine still runs. Parameters live in the coroutine's own frame,
    // captures do not.
    auto crash = keep(
        [](CoreController& c) -> QCoro::Task<bool> {
            co_await c.crash();
            co_return true;
        }(*controller),
        crashed);
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.size() == 2; }));
    // Two events from one request: the core reports the first itself, and the second comes from
    // the loss of its connection.
    EXPECT_EQ(recorder.seen, (QStringList{"crash crash requested", "crash core done"}));
    EXPECT_FALSE(controller->isCompleted());
    EXPECT_FALSE(isDone(crashed));  // its reply never comes: it ends by its limit
    clock.advance(180s);
    runTask(std::move(crash));
    std::optional<bool> listening;
    // With the core gone this request is back to waiting for a channel, so it ends after 10 s with
    // false and is never sent.
    auto waiting = keep(controller->startListener(), listening);
    clock.advance(10s);
    runTask(std::move(waiting));
    EXPECT_EQ(listening, false);
    EXPECT_EQ(requests().size(), 1u);  // only the crash request
}

// Another process of the user that connects first and says nothing does not hold the channel:
// the core the service started is served.
TEST_F(CoreStartStop, ASilentProcessThatConnectsFirstIsTurnedAway) {
    // This test process plays the stranger. No core has been started yet, but the server is
    // already listening, so the connect below succeeds.
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(service->socketPath());
    // Strictly less, so that at least one byte stays free after the path. The braces zeroed the
    // structure, and that byte ends the string.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::connect(squatter, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    startCore();
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(runTask(controller->getMemory()), 52428800);
    // The refused peer is named by its process id, here the id of the test itself.
    EXPECT_TRUE(consoleHas(
        QStringLiteral("[APP] IPC error: Refused a connection from process %1").arg(::getpid())));
    char c;
    // A result of 0 is end of file: the server closed this connection. The read blocks, so a
    // connection left open would hang here.
    EXPECT_EQ(::read(squatter, &c, 1), 0);
    ::close(squatter);
}

using CoreReplies = CoreFixture;

TEST_F(CoreReplies, OnlyGetConfigReadsTheCodeAndAMissingCodeIsSuccess) {
    writeFile("profiles/1.yaml", kCoreConfig);
    // Both -1 codes are ignored: validateConfig returns its data as the message, and getMemory
    // turns the text "1024" into a number.
    startCore({{"methods",
                {{"getConfig", {{"noCode", true}}},
                 {"validateConfig", {{"code", -1}, {"data", "bad file"}}},
                 {"getMemory", {{"code", -1}, {"data", "1024"}}}}}});
    // The fallback 0 makes a missing key fail the comparison.
    EXPECT_EQ(runTask(controller->getConfig(1)).value("mixed-port", 0), 7890);
    EXPECT_EQ(runTask(controller->validateConfig("/x.yaml")), "bad file");
    EXPECT_EQ(runTask(controller->getMemory()), 1024);

    // This start replaces the running core. Now getConfig does get an error code, and its data
    // becomes the text of the exception.
    startCore({{"methods", {{"getConfig", {{"code", -1}, {"data", "broken profile"}}}}}});
    try {
        runTask(controller->getConfig(1));
        ADD_FAILURE() << "an error reply must fail getConfig";
    } catch (const CoreOperationError& e) {
        EXPECT_EQ(e.method(), "getConfig");
        EXPECT_STREQ(e.what(), "broken profile");
    }
}

TEST_F(CoreReplies, ALateReplyCompletesNothingAndOneAfterTheCleanupFindsNoEntry) {
    // The clock here cannot reach the core's process, so its 300 ms are real time. The test can
    // jump past the limit before the reply is sent, and the event scripted for each method tells
    // when that reply has been dealt with.
    startCore({{"methods", {{"getIsInit", {{"delayMs", 300}}}, {"initClash", {{"delayMs", 300}}}}},
               {"on",
                {{"getIsInit", json::array({{{"type", "loaded"}, {"data", "after isInit"}}})},
                 {"initClash", json::array({{{"type", "loaded"}, {"data", "after init"}}})}}}});
    std::optional<bool> result;
    auto waiting = keep(controller->isInit(), result);
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 1; }));
    // Exactly the limit: the waiter gets its default, but the entry would stay for another 300 ms,
    // so the late reply still finds it.
    clock.advance(180s);
    runTask(std::move(waiting));
    EXPECT_EQ(result, false);
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("loaded after isInit"); }));
    EXPECT_EQ(service->pendingCount(), 0);  // the reply found its slot and took it along

    std::optional<bool> init;
    auto initWaiting = keep(controller->init(14), init);
    ASSERT_TRUE(waitUntil([&] { return requests().size() == 2; }));
    // This time the cleanup has run as well, so the reply meets no entry. It must be dropped
    // without being logged as unreadable.
    clock.advance(180300ms);
    runTask(std::move(initWaiting));
    EXPECT_EQ(init, false);
    EXPECT_EQ(service->pendingCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("loaded after init"); }));
    EXPECT_FALSE(consoleHas("Failed to parse transport data"));
}

// A reply may be large (every connection the core holds): its slot goes with the answer, not at
// the time limit three minutes later.
TEST_F(CoreReplies, AnAnsweredRequestLeavesItsSlotAtOnce) {
    startCore();
    EXPECT_EQ(runTask(controller->getMemory()), 52428800);
    (void)runTask(controller->getConnections());
    // With the clock at 0 neither a limit nor a cleanup can have emptied the table, only the
    // replies themselves.
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreReplies, TheFirstOfTwoRepliesWins) {
    startCore({{"methods", {{"getMemory", {{"again", "1"}}}}}});
    // The second call is the stricter check: the extra reply to the first must not be handed to it
    // as its answer.
    EXPECT_EQ(runTask(controller->getMemory()), 52428800);
    EXPECT_EQ(runTask(controller->getMemory()), 52428800);
    EXPECT_FALSE(consoleHas("Failed to parse transport data"));
}

TEST_F(CoreReplies, UnreadableRepliesAreDroppedAndTheirRequestsEndByTheLimit) {
    // Four ways to miss: an unknown method name, malformed text, a code of 1 where isInit gets no
    // answer from it, and a foreign id.
    startCore(
        {{"methods",
          {{"getMemory", {{"replyMethod", "bogus"}}},
           {"getTraffic", {{"behavior", "malformed"}}},
           {"getIsInit", {{"code", 1}}},
           {"getConnections", {{"behavior", "wrong"}}}}},
         {"on",
          {{"getConnections", json::array({{{"type", "loaded"}, {"data", "wrong id sent"}}})}}}});
    std::optional<std::optional<qint64>> memory;
    std::optional<std::optional<Traffic>> traffic;
    std::optional<bool> isInit;
    std::optional<QList<TrackerInfo>> connections;
    std::vector<QCoro::Task<>> running;
    running.push_back(keep(controller->getMemory(), memory));
    running.push_back(keep(controller->getTraffic(true), traffic));
    running.push_back(keep(controller->isInit(), isInit));
    running.push_back(keep(controller->getConnections(), connections));
    // Three of the replies are logged as parse failures. The one with the wrong id is not, so the
    // event scripted for getConnections shows that it has been sent.
    ASSERT_TRUE(waitUntil([&] {
        return console.filter("Failed to parse transport data").size() == 3 &&
               recorder.seen.contains("loaded wrong id sent");
    }));
    EXPECT_FALSE(isDone(memory) || isDone(traffic) || isDone(isInit) || isDone(connections));
    // All four requests began at the same virtual time, so one step reaches the limit of each.
    clock.advance(180s);
    for (auto& task : running)
        runTask(std::move(task));
    ASSERT_TRUE(memory.has_value() && traffic.has_value());
    EXPECT_EQ(*memory, std::nullopt);
    EXPECT_EQ(*traffic, std::nullopt);
    EXPECT_EQ(isInit, false);
    EXPECT_EQ(connections, QList<TrackerInfo>{});
}

TEST_F(CoreReplies, EventsKeepTheirOrderAcrossMessagesDecodedOnAWorker) {
    // Only the first event is large. If small messages were handled at once while it was being
    // decoded, they would overtake it.
    const std::string big(60000, 'x');
    json providers = json::array();
    // The 600 entries make the reply large too. Each carries its index, so the last must come back
    // as provider-599 with count 599.
    for (int i = 0; i < 600; ++i) {
        providers.push_back({{"name", "provider-" + std::to_string(i)},
                             {"type", "Proxy"},
                             {"path", "./providers/p.yaml"},
                             {"count", i},
                             {"vehicle-type", "HTTP"},
                             {"update-at", "2026-01-15T10:00:00Z"}});
    }
    startCore(
        {{"providers", providers},
         {"events", json::array({{{"type", "crash"}, {"data", big}},
                                 {{"type", "loaded"}, {"data", "small"}},
                                 {{"type", "delay"},
                                  {"data", {{"name", "node-a"}, {"url", "u"}, {"value", 5}}}}})}});
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.size() == 3; }));
    EXPECT_EQ(recorder.seen.value(0), "crash " + QString::fromStdString(big));
    EXPECT_EQ(recorder.seen.mid(1), (QStringList{"loaded small", "delay node-a"}));

    const auto list = runTask(controller->getExternalProviders());
    ASSERT_EQ(list.size(), 600);
    EXPECT_EQ(list.last().name, "provider-599");
    EXPECT_EQ(list.last().count, 599);
}

}  // namespace
