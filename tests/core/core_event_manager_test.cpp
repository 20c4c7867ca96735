/*
 * Pins down how CoreEventManager queues core events and hands them to its listeners. The tests
 * register Recorder objects, send events, let pump() run the Qt event loop and then compare the
 * recorded calls. The recorders of a test write to the same list, so one comparison covers both
 * who was called and in which order. Payloads that do not fit and listeners that throw show up as
 * console lines, caught by a hook that is taken away before its local list dies. The last test
 * reads and writes CoreEvent as JSON without a manager.
 */
#include "core/core_event_manager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <functional>

#include "common/common_print.h"
#include "models/record_json.h"

using namespace ostrune;
using json = nlohmann::ordered_json;

namespace {

// Runs the event loop without blocking. Repeating the pass leaves room for events that are queued
// while earlier ones are being handed out.
void pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Records every call as "<name> <operation>:<payload>"; an optional hook runs after recording.
class Recorder : public CoreEventListener {
public:
    // The list is held by reference: it must outlive the recorder, and recorders given the same
    // list interleave their entries in call order.
    Recorder(QString name, QStringList& calls) : _name(std::move(name)), _calls(calls) {}
    std::function<void()> hook;

    void onLog(const Log& log) override {
        record("log", (enumName(log.logLevel) + " " + log.payload).toStdString());
    }
    void onDelay(const Delay& delay) override {
        record("delay",
               (delay.name + " " + QString::number(delay.value.value_or(-99))).toStdString());
    }
    void onRequest(const TrackerInfo& info) override {
        record("request", (info.id + " " + info.metadata.host).toStdString());
    }
    void onLoaded(const QString& name) override { record("loaded", name.toStdString()); }
    void onCrash(const QString& message) override { record("crash", message.toStdString()); }

private:
    void record(const char* op, const std::string& payload) {
        // The three-argument arg() fills all places in one pass, so a payload that itself contains
        // %1 stays as it is.
        _calls << QStringLiteral("%1 %2:%3")
                      .arg(_name, QLatin1String(op), QString::fromStdString(payload));
        if (hook)
            hook();
    }
    QString _name;
    QStringList& _calls;
};

CoreEvent event(CoreEventType type, json data) {
    return CoreEvent{type, std::move(data)};
}

json connection(const char* id) {
    return json{{"id", id},
                {"start", "2025-03-04T05:06:07+08:00"},
                {"metadata", {{"host", "example.com"}}},
                {"chains", json::array({"Proxy"})},
                {"rule", "Match"},
                {"rulePayload", ""}};
}

// Neither recorder is registered here; a test adds those it needs. calls stands before a and b
// because both bind to it on construction.
struct CoreEventManagerTest : ::testing::Test {
    CoreEventManager manager;
    QStringList calls;
    Recorder a{"A", calls};
    Recorder b{"B", calls};
};

TEST_F(CoreEventManagerTest, DispatchesLaterInSendingOrderByType) {
    manager.addListener(&a);
    manager.sendEvent(event(CoreEventType::log, {{"LogLevel", "error"}, {"Payload", "boom"}}));
    manager.sendEvent(
        event(CoreEventType::delay, {{"name", "node-a"}, {"url", "u"}, {"value", 80}}));
    manager.sendEvent(event(CoreEventType::request, connection("c1")));
    manager.sendEvent(event(CoreEventType::loaded, "sub"));
    manager.sendEvent(event(CoreEventType::crash, "core done"));
    manager.sendEvent(event(CoreEventType::log, json::object()));  // level info, empty payload
    EXPECT_TRUE(calls.isEmpty());                                  // never inside sendEvent
    pump();
    // The last entry ends in a space: level, space and an empty payload.
    EXPECT_EQ(calls,
              (QStringList{"A log:error boom", "A delay:node-a 80", "A request:c1 example.com",
                           "A loaded:sub", "A crash:core done", "A log:info "}));
}

TEST_F(CoreEventManagerTest, PayloadOfTheWrongKindReachesNobody) {
    QStringList console;
    commonPrint().setConsole([&](const QString& line) { console << line; });
    manager.addListener(&a);
    manager.sendEvent(event(CoreEventType::crash, {{"reason", "x"}}));
    manager.sendEvent(event(CoreEventType::loaded, 42));
    manager.sendEvent(event(CoreEventType::log, "not an object"));
    manager.sendEvent(event(CoreEventType::delay, nullptr));
    // Objects that do not read as their record: no name, an unknown level, no start time.
    manager.sendEvent(event(CoreEventType::delay, {{"url", "u"}, {"value", 1}}));
    manager.sendEvent(event(CoreEventType::log, {{"LogLevel", "loud"}, {"Payload", "x"}}));
    json noStart = connection("c2");
    noStart.erase("start");
    manager.sendEvent(event(CoreEventType::request, noStart));
    manager.sendEvent(event(CoreEventType::crash, "after"));
    pump();
    commonPrint().setConsole({});
    EXPECT_EQ(calls, QStringList{"A crash:after"});
    // Seven unfit events give one line each in sending order, and the good one adds none. Index 4
    // is therefore the fifth event, the delay without a name.
    EXPECT_EQ(console.size(), 7);
    EXPECT_EQ(console.value(0), "[APP] Dropped core event crash: its payload is not a text");
    EXPECT_TRUE(console.value(4).startsWith("[APP] Dropped core event delay: "))
        << console.value(4).toStdString();
}

// Listeners form a list, not a set: A, B, A are called in the order they were added. Removing A
// once takes away one of its two entries, so p2 still reaches it once.
TEST_F(CoreEventManagerTest, TwiceRegisteredGetsEachEventTwiceUntilRemovedOnce) {
    manager.addListener(&a);
    manager.addListener(&b);
    manager.addListener(&a);
    manager.sendEvent(event(CoreEventType::loaded, "p1"));
    pump();
    EXPECT_EQ(calls, (QStringList{"A loaded:p1", "B loaded:p1", "A loaded:p1"}));
    calls.clear();
    manager.removeListener(&a);
    manager.removeListener(&b);
    manager.removeListener(&b);  // not there any more: nothing happens
    manager.sendEvent(event(CoreEventType::loaded, "p2"));
    pump();
    EXPECT_EQ(calls, QStringList{"A loaded:p2"});
}

TEST_F(CoreEventManagerTest, ListenersMayLeaveDuringDispatch) {
    Recorder c{"C", calls};
    // A leaves on its first event; B removes C, which may be gone by then and is skipped.
    a.hook = [&] { manager.removeListener(&a); };
    b.hook = [&] { manager.removeListener(&c); };
    manager.addListener(&a);
    manager.addListener(&b);
    manager.addListener(&c);
    manager.sendEvent(event(CoreEventType::crash, "one"));
    manager.sendEvent(event(CoreEventType::crash, "two"));
    pump();
    // For "one", A records and leaves, then B records and drops C before C's turn. For "two", only
    // B is left, and removing C again does nothing.
    EXPECT_EQ(calls, (QStringList{"A crash:one", "B crash:one", "B crash:two"}));
}

TEST_F(CoreEventManagerTest, EventSentByAListenerFollowsTheCurrentOne) {
    bool sent = false;
    // The hook also runs for "inner". Without the flag A would answer each event with another, and
    // the queue would never drain.
    a.hook = [&] {
        if (!sent)
            manager.sendEvent(event(CoreEventType::loaded, "inner"));
        sent = true;
    };
    manager.addListener(&a);
    manager.addListener(&b);
    manager.sendEvent(event(CoreEventType::loaded, "outer"));
    pump();
    EXPECT_EQ(calls, (QStringList{"A loaded:outer", "B loaded:outer", "A loaded:inner",
                                  "B loaded:inner"}));
}

TEST_F(CoreEventManagerTest, AFailingListenerDoesNotStopTheOthers) {
    QStringList console;
    commonPrint().setConsole([&](const QString& line) { console << line; });
    // A throws on both events. Its own entries are there because recording comes before the hook,
    // B is still called, and A stays registered for "y".
    a.hook = [] { throw std::runtime_error("listener broke"); };
    manager.addListener(&a);
    manager.addListener(&b);
    manager.sendEvent(event(CoreEventType::crash, "x"));
    manager.sendEvent(event(CoreEventType::crash, "y"));
    pump();
    commonPrint().setConsole({});
    EXPECT_EQ(calls, (QStringList{"A crash:x", "B crash:x", "A crash:y", "B crash:y"}));
    EXPECT_EQ(console.value(0), "[APP] Core event listener failed: listener broke");
}

TEST(CoreEventRead, TypeIsRequiredAndKnown) {
    const auto loaded = CoreEvent::fromJson(json{{"type", "loaded"}, {"data", "p1"}});
    EXPECT_EQ(loaded, (CoreEvent{CoreEventType::loaded, json("p1")}));
    // Only the type is required: absent data reads as null.
    EXPECT_TRUE(CoreEvent::fromJson(json{{"type", "crash"}}).data.isNull());
    EXPECT_EQ(loaded.toJson().dump(), R"({"type":"loaded","data":"p1"})");
    // An absent type, a name in the wrong case, a number as type, and a value that is no object at
    // all.
    for (const json& bad :
         {json{{"data", "x"}}, json{{"type", "Log"}}, json{{"type", 1}}, json("log")}) {
        EXPECT_THROW(CoreEvent::fromJson(bad), std::runtime_error) << bad.dump();
    }
}

}  // namespace
