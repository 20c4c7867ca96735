// The exit-address check in virtual time with a scripted lookup: when lookups run, retries
// while the proxy runs, the delayed "no result", overtaken lookups and disposal.
#include "providers/network_detection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "log_capture.h"
#include "providers/runtime.h"
#include "providers_test_support.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Three different addresses, so that the one on show tells which lookup supplied it.
const IpInfo home{QStringLiteral("203.0.113.7"), QStringLiteral("DE")};
const IpInfo exitA{QStringLiteral("198.51.100.1"), QStringLiteral("JP")};
const IpInfo exitB{QStringLiteral("198.51.100.2"), QStringLiteral("SG")};

// Each lookup waits for the test to answer it, or answers "nothing found" at once.
struct ScriptedLookup {
    // Keeps what a test needs to steer a lookup later: the token to see whether it was aborted,
    // the completer to answer it, and the virtual time at which it began.
    struct Call {
        CancelToken token;
        Completer<std::optional<IpInfo>> answer;
        qint64 atMs = 0;
    };

    explicit ScriptedLookup(test::VirtualScheduler& clock, bool failAtOnce = false)
        : clock(clock), failAtOnce(failAtOnce) {}

    test::VirtualScheduler& clock;
    bool failAtOnce;
    std::vector<Call> calls;

    // The returned function holds a pointer to this object, so the object must outlive any
    // container using it. Tests therefore declare the lookup before the container, which is then
    // destroyed first.
    IpInfoLookup function() {
        return [this](CancelToken token) {
            calls.push_back({token, {}, clock.elapsedMs()});
            // The future is taken from this copy while answer() completes the one stored in calls,
            // so copies of a completer must share one result.
            Completer<std::optional<IpInfo>> answer = calls.back().answer;
            if (failAtOnce)
                answer.complete(std::nullopt);
            return answer.future();
        };
    }
    // Uses at(), so answering a lookup that never started throws instead of touching memory
    // outside the list.
    void answer(std::size_t index, std::optional<IpInfo> info) {
        calls.at(index).answer.complete(std::move(info));
    }
    // Frees the frames of lookups left waiting.
    ~ScriptedLookup() {
        for (Call& call : calls) {
            // Lookups already answered are passed over, so none is completed twice.
            if (!call.answer.isCompleted())
                call.answer.complete(std::nullopt);
        }
    }
};

struct NetworkDetectionTest : ::testing::Test {
    // The order matters: the lookup refers to the clock and the container calls the lookup, and
    // members are destroyed from last to first.
    test::VirtualScheduler clock;
    ScriptedLookup lookup{clock};
    std::unique_ptr<rx::Container> container;

    void start(bool initDone, bool proxyRunning) {
        std::vector<rx::Override> overrides = {
            ipInfoLookupProvider.overrideWithValue(lookup.function()),
            initProvider.overrideWithState(initDone)};
        // Without the override the run time keeps its default, which the tests use as the stopped
        // proxy.
        if (proxyRunning)
            overrides.push_back(runTimeProvider.overrideWithState(qint64{1000}));
        container = std::make_unique<rx::Container>(std::move(overrides));
    }
    std::shared_ptr<NetworkDetection> detection() {
        return container->read(networkDetectionProvider.notifier());
    }
    NetworkDetectionState state() { return container->read(networkDetectionProvider); }
    void check() { detection()->startCheck(); }
    // Runs one debounced check.
    void checkNow() {
        check();
        // Advances by exactly the debounce, 300 ms, so the lookup has started when this returns.
        // Its answer is still open unless failAtOnce is set.
        clock.advance(NetworkDetection::debounce);
    }
};

TEST_F(NetworkDetectionTest, StartsLoadingAndDoesNothingBeforeStartUpHasFinished) {
    // The proxy is running here, so the unfinished start-up is the only thing holding the lookup
    // back.
    start(false, true);
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
    checkNow();
    clock.advance(10s);
    EXPECT_TRUE(lookup.calls.empty());
}

TEST_F(NetworkDetectionTest, WithTheProxyStoppedBeforeAndNowAShownAddressIsKept) {
    test::LogCapture log;
    start(true, false);
    checkNow();  // nothing shown yet: the lookup runs
    ASSERT_EQ(lookup.calls.size(), 1u);
    // The state is read straight after this without moving the clock, so an answer must take
    // effect at once.
    lookup.answer(0, home);
    EXPECT_EQ(state(), (NetworkDetectionState{false, home}));
    EXPECT_EQ(log.at(LogLevel::info),
              QStringList({"checkIp start", "checkIp res: " + toString(home)}));

    // A second request with the proxy still stopped starts no lookup and does not go back to
    // loading, so the address stays on show.
    checkNow();
    clock.advance(10s);
    EXPECT_EQ(lookup.calls.size(), 1u);
    EXPECT_EQ(state(), (NetworkDetectionState{false, home}));

    // Once the proxy runs the exit changes: the next request looks again.
    container->read(runTimeProvider.notifier())->set(qint64{5});
    checkNow();
    EXPECT_EQ(lookup.calls.size(), 2u);
    // The old address is dropped as soon as the new lookup runs, before any answer, so a stale
    // exit is not shown meanwhile.
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
}

TEST(NetworkDetectionRetryTest, FailingLookupsRetryOnlyWhileTheProxyRunsThenShowNoResultLater) {
    struct Row {
        bool running;
        std::vector<qint64> lookupsAtMs;
        qint64 noResultAtMs;
    };
    // With the proxy running, the first lookup comes after the 300 ms debounce and three retries
    // follow 3000 ms apart, the last at 9300; "no result" shows 2000 ms later, at 11300. Stopped,
    // there is only the lookup at 300 and the result shows at 2300.
    for (const Row& row : {Row{true, {300, 3300, 6300, 9300}, 11300}, Row{false, {300}, 2300}}) {
        SCOPED_TRACE(row.running ? "running" : "stopped");
        test::VirtualScheduler rowClock;
        ScriptedLookup rowLookup{rowClock, true};
        rx::Container rowContainer({ipInfoLookupProvider.overrideWithValue(rowLookup.function()),
                                    initProvider.overrideWithState(true),
                                    runTimeProvider.overrideWithState(
                                        row.running ? std::optional<qint64>(1) : std::nullopt)});
        rowContainer.read(networkDetectionProvider.notifier())->startCheck();
        // Stops one millisecond short to pin the moment: loading must last until then and end with
        // the next step.
        rowClock.advance(std::chrono::milliseconds(row.noResultAtMs - 1));
        EXPECT_TRUE(rowContainer.read(networkDetectionProvider).isLoading);
        rowClock.advance(1ms);
        EXPECT_EQ(rowContainer.read(networkDetectionProvider),
                  (NetworkDetectionState{false, std::nullopt}));
        // Leaves time for a further retry, so the exact comparison of times also proves that none
        // follows the result.
        rowClock.advance(30s);
        std::vector<qint64> times;
        for (const auto& call : rowLookup.calls)
            times.push_back(call.atMs);
        EXPECT_EQ(times, row.lookupsAtMs);
    }
}

TEST_F(NetworkDetectionTest, ASecondRequestAbortsTheFirstAndItsLateAnswerChangesNothing) {
    start(true, true);
    checkNow();
    // The first lookup began at 300 ms and is unanswered when this one begins at 600 ms, so two
    // are open and the older must be cancelled.
    checkNow();
    ASSERT_EQ(lookup.calls.size(), 2u);
    EXPECT_TRUE(lookup.calls[0].token.isCancelled());
    EXPECT_FALSE(lookup.calls[1].token.isCancelled());

    // The aborted lookup still delivers an address. It must not end the loading state, which now
    // belongs to the second lookup.
    lookup.answer(0, exitA);
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
    lookup.answer(1, exitB);
    EXPECT_EQ(state(), (NetworkDetectionState{false, exitB}));
    clock.advance(30s);
    EXPECT_EQ(lookup.calls.size(), 2u);
}

TEST_F(NetworkDetectionTest, ANewerCheckWithinTwoSecondsKeepsLoadingInsteadOfNoResult) {
    start(true, false);
    // The flag is read when a lookup is called, so switching it between checks makes the first
    // fail and leaves the second open.
    lookup.failAtOnce = true;
    checkNow();  // fails at 300 ms; "no result" would show at 2300 ms
    lookup.failAtOnce = false;
    clock.advance(1000ms);
    checkNow();  // a new lookup at 1600 ms, still running
    // Moves well past 2300 ms, when the first check's "no result" was due; the newer check must
    // have called it off.
    clock.advance(5s);
    EXPECT_EQ(state(), (NetworkDetectionState{true, std::nullopt}));
}

TEST_F(NetworkDetectionTest, ThreeRequestsWithinTheDebounceStartOneLookup) {
    start(true, false);
    check();
    clock.advance(100ms);
    check();
    clock.advance(100ms);
    check();
    // Each request restarts the wait. The last came at 200 ms, so the lookup is due at 500 and
    // nothing may have run at 499.
    clock.advance(299ms);
    EXPECT_TRUE(lookup.calls.empty());
    clock.advance(1ms);
    ASSERT_EQ(lookup.calls.size(), 1u);
    EXPECT_EQ(lookup.calls[0].atMs, 500);
}

TEST_F(NetworkDetectionTest, DisposalCancelsTheLookupInFlightAndItsAnswerIsDropped) {
    start(true, true);
    checkNow();
    ASSERT_EQ(lookup.calls.size(), 1u);
    // Copied while the lookup is in flight, to be asked after the container is gone.
    CancelToken token = lookup.calls[0].token;
    check();  // a request still waiting for its debounce
    container.reset();
    EXPECT_TRUE(token.isCancelled());
    lookup.answer(0, exitA);
    // The debounce still waiting at disposal would have ended within this time, so a count of 1
    // shows that it was dropped too.
    clock.advance(30s);
    EXPECT_EQ(lookup.calls.size(), 1u);
}

}  // namespace
