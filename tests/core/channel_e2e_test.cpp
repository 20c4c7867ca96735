// The core channel end to end: bridge library, binding, transport and the stand-in core.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <functional>

#include "core/core_event_manager.h"
#include "core/ipc_core_transport.h"
#include "fakes/core/fake_core.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_paths.h"
#include "wait_until.h"

using namespace ostrune;
using json = nlohmann::ordered_json;
using test::runTask;
using test::waitUntil;

namespace {

// SetUp writes this text to config.yaml, and the tests assert its contents closely. It holds three
// nodes and five groups of different types; node-c comes first in Backup so that a failing node
// can be skipped there. A node, group or rule added here changes the lists and counts expected of
// getProxies and getConfig.
const char* kConfig = R"(mixed-port: 7890
proxies:
  - {name: node-a, type: ss, server: a.example, port: 1}
  - {name: node-b, type: vmess, server: b.example, port: 2}
  - {name: node-c, type: trojan, server: c.example, port: 3}
proxy-groups:
  - {name: Proxy, type: select, proxies: [node-a, node-b, Auto]}
  - {name: Auto, type: url-test, proxies: [node-a, node-b, node-c], url: "https://auto.test/204"}
  - {name: Backup, type: fallback, proxies: [node-c, node-b]}
  - {name: Balance, type: load-balance, proxies: [node-a, node-b]}
  - {name: Chain, type: relay, proxies: [node-a, node-b], hidden: true}
proxy-providers:
  sub: {type: http, url: "https://sub.example/list", path: ./providers/sub.yaml}
rules:
  - MATCH,Proxy
)";

// Each test gets its own home directory, socket server and core process. start() brings them up,
// send() writes a request, and the transport's listener appends whatever comes back to messages,
// where replyTo() and events() look it up. Nothing arrives unless the event loop runs, so tests
// wait through waitUntil() or call(). files is built from home.path(), so home has to stay
// declared before it.
struct ChannelE2E : ::testing::Test {
    test::TempHome home;
    test::FakeCoreFiles files{home.path()};
    std::unique_ptr<IPCCoreTransport> transport;
    QProcess core;
    // One entry per payload in arrival order, replies and events mixed. A payload that is not JSON
    // is kept as a discarded value, so the indexes match those of payloads.
    std::vector<json> messages;
    QList<QByteArray> payloads;
    // Counts over the whole test and is not reset for a second core, so the end of the second
    // connection is awaited as 2.
    int disconnects = 0;
    int nextId = 1;

    // The library is one instance for the whole process, so it is loaded once for the suite, and
    // not again if other code in the process has already initialised it.
    static void SetUpTestSuite() {
        if (!VessixLib::instance().isInitialised())
            runTask(VessixLib::instance().init(ostrune::test::vessixLibrary()));
    }

    // The file is closed, and so flushed, when config goes out of scope. The core is a separate
    // process reading by path, so the whole text has to be on disk before a test body starts it.
    void SetUp() override {
        QFile config(home.file(QStringLiteral("config.yaml")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(kConfig);
    }

    void TearDown() override {
        // Null when the test never got as far as start().
        if (transport)
            runTask(transport->close());
        // Some tests end with the core still running. Killing it and waiting here keeps the
        // process from outliving its test and reaches the QProcess destructor with the child
        // already gone.
        if (core.state() != QProcess::NotRunning) {
            core.kill();
            core.waitForFinished(3000);
        }
    }

    // Runs in a fixed order: script, server, callbacks, process, peer, then the wait for the
    // connection. A failed ASSERT_TRUE in here only leaves start(), so the test body carries on
    // and its own checks then fail as well.
    void start(const json& script = json::object()) {
        // Written before the process starts, because entries such as startup and events take
        // effect without any request being sent.
        files.setScript(script);
        transport = std::make_unique<IPCCoreTransport>(
            home.file(QStringLiteral("ipc/QuellixSocket_3.sock")));
        // The server has to be listening before the core runs, since the core is given the socket
        // path as its argument and connects to it by itself.
        runTask(transport->init());
        transport->setDisconnectCallback([this] { ++disconnects; });
        // Registered before the process starts, so an event pushed right after connecting is
        // recorded too.
        transport->dataStream()->listen([this](const QByteArray& payload) {
            payloads << payload;
            // With exceptions switched off, text that does not parse gives a discarded value
            // instead of throwing inside the transport's callback. The misbehaviour test counts
            // those values.
            messages.push_back(json::parse(payload.toStdString(), nullptr, false));
        });
        core.setProcessEnvironment(files.environment());
        core.start(test::FakeCoreFiles::program(), {transport->socketPath()});
        // The process id exists only once start() has launched the child, so the peer can be named
        // no earlier than this.
        transport->allowPeer(core.processId());
        ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }))
            << "the stand-in core did not connect";
    }

    // Returns the id without waiting, so several requests can be under way at once. The counter
    // keeps ids apart when a method is repeated: two pings sent first become message#1 and
    // message#2. A request without data still carries the key, with null.
    std::string send(const std::string& method, const json& data = nullptr) {
        const std::string id = method + "#" + std::to_string(nextId++);
        json request = json::object();
        request["method"] = method;
        request["data"] = data;
        request["id"] = id;
        transport->send(QString::fromStdString(request.dump()));
        return id;
    }

    // Gives the first message with exactly this id, or null if there is none yet. The pointer
    // leads into messages and dies when the vector grows, so use it before the event loop runs
    // again. The is_object() test comes first because value() throws on anything but an object,
    // discarded payloads included.
    const json* replyTo(const std::string& id) const {
        for (const auto& m : messages) {
            if (m.is_object() && m.value("id", "") == id)
                return &m;
        }
        return nullptr;
    }

    // Sends and waits, returning a copy that stays valid as messages grows. After a timeout the
    // result is a null value; indexing that temporary with ["data"] yields null again, so the
    // caller's comparison fails without an exception.
    json call(const std::string& method, const json& data = nullptr) {
        const std::string id = send(method, data);
        if (!waitUntil([&] { return replyTo(id) != nullptr; }))
            return json();
        return *replyTo(id);
    }

    // An event is a message whose id is present but empty. The default "x" keeps a message with no
    // id at all from being taken for one. Only the data part is returned, in arrival order.
    std::vector<json> events() const {
        std::vector<json> out;
        for (const auto& m : messages) {
            if (m.is_object() && m.value("id", "x").empty())
                out.push_back(m["data"]);
        }
        return out;
    }

    // The parameters travel as JSON text inside the data string, hence the dump(). Tests that
    // depend on the core's state call this before setupConfig.
    void initCore() {
        ASSERT_EQ(
            call("initClash",
                 json{{"home-dir", home.path().toStdString()}, {"version", 14}}.dump())["data"],
            true);
    }
};

// For replies whose data is itself JSON text. A value that is not a string throws; a string that
// does not parse gives a discarded value, on which contains() is false.
json parsed(const json& text) {
    return json::parse(text.get<std::string>(), nullptr, false);
}

TEST_F(ChannelE2E, EveryMethodIsAnsweredOnceInTheShapeTheAppReads) {
    // These figures come back in the checks below: two connections for getConnections and 120 as
    // node-a's delay.
    start({{"connections", json::array({{{"id", "c1"}}, {{"id", "c2"}}})},
           {"delays", {{"node-a", 120}}}});
    const std::string home_ = home.path().toStdString();
    const QString doomed = home.file(QStringLiteral("doomed.txt"));
    // Opening for writing creates an empty file, and the temporary closes it at the end of the
    // statement. deleteFile needs something real to remove.
    QFile(doomed).open(QIODevice::WriteOnly);
    const auto isEmptyText = [](const json& d) { return d == ""; };
    // Compares type as well as value: the text "true" or the number 1 would not pass. In the same
    // way isEmptyText refuses null.
    const auto isTrue = [](const json& d) { return d == true; };
    const auto isTrafficText = [](const json& d) {
        return parsed(d).contains("up") && parsed(d).contains("down");
    };
    struct Case {
        std::string method;
        json data;
        std::function<bool(const json&)> check;
    };
    // The order matters, as all the cases run against one core. initClash precedes getIsInit,
    // which would otherwise answer false; setupConfig precedes the provider calls, because sub is
    // unknown until then; and getConnections counts both connections before closeConnection takes
    // c1 away.
    const std::vector<Case> cases = {
        {"message", "ping", [](const json& d) { return d == "ping"; }},
        {"initClash", json{{"home-dir", home_}, {"version", 14}}.dump(), isTrue},
        {"getIsInit", nullptr, isTrue},
        {"forceGc", nullptr, isTrue},
        {"shutdown", nullptr, isTrue},
        {"validateConfig", home_ + "/config.yaml", isEmptyText},
        {"updateConfig", json{{"mode", "rule"}, {"log-level", "info"}}.dump(), isEmptyText},
        {"getConfig", home_ + "/config.yaml",
         [](const json& d) {
             // The reply carries the rules under "rule", not under "rules" as in the YAML, so both
             // the presence of one key and the absence of the other are checked.
             return d["rule"] == json::array({"MATCH,Proxy"}) && !d.contains("rules") &&
                    d["mixed-port"] == 7890;
         }},
        {"setupConfig", json{{"selected-map", json::object()}, {"test-url", "https://t"}}.dump(),
         isEmptyText},
        {"getProxies", nullptr,
         [](const json& d) { return d["proxies"].is_object() && d["all"].is_array(); }},
        {"changeProxy", json{{"group-name", "Proxy"}, {"proxy-name", "node-b"}}.dump(),
         isEmptyText},
        {"getTraffic", true, isTrafficText},
        {"getTotalTraffic", false, isTrafficText},
        {"resetTraffic", nullptr, isTrue},
        {"asyncTestDelay",
         json{{"proxy-name", "node-a"}, {"timeout", 5000}, {"test-url", "https://t"}}.dump(),
         [](const json& d) {
             // ordered_json compares objects in insertion order, so this also fixes the order
             // name, url, value.
             return parsed(d) == json{{"name", "node-a"}, {"url", "https://t"}, {"value", 120}};
         }},
        {"getConnections", nullptr,
         [](const json& d) { return parsed(d)["connections"].size() == 2; }},
        {"closeConnection", "c1", isTrue},
        {"closeConnections", nullptr, isTrue},
        {"resetConnections", nullptr, isTrue},
        {"getExternalProviders", nullptr, [](const json& d) { return parsed(d).size() == 1; }},
        {"getExternalProvider", "sub",
         [](const json& d) {
             const json p = parsed(d);
             return p["name"] == "sub" && p["type"] == "Proxy" && p["vehicle-type"] == "HTTP" &&
                    p["count"] == 0 && p["update-at"].is_string();
         }},
        {"updateGeoData", json{{"geo-type", "GEOIP"}, {"geo-name", "GEOIP.dat"}}.dump(),
         isEmptyText},
        {"updateExternalProvider", "sub", isEmptyText},
        {"sideLoadExternalProvider", json{{"providerName", "sub"}, {"data", "proxies: []"}}.dump(),
         isEmptyText},
        {"startLog", nullptr, isTrue},
        {"stopLog", nullptr, isTrue},
        {"startListener", nullptr, isTrue},
        {"stopListener", nullptr, isTrue},
        {"getCountryCode", nullptr, isEmptyText},
        {"getMemory", nullptr,
         [](const json& d) { return d.is_string() && std::stoll(d.get<std::string>()) > 0; }},
        {"deleteFile", doomed.toStdString(), isEmptyText},
        {"setState", "{}", isEmptyText},
        {"startTun", nullptr, isTrue},
        {"stopTun", nullptr, isTrue},
        {"getRunTime", nullptr, isEmptyText},
        {"updateDns", "8.8.8.8", isEmptyText},
        {"getAndroidVpnOptions", nullptr, isEmptyText},
        {"getCurrentProfileName", nullptr, isEmptyText},
    };
    QStringList sentMethods;
    for (const auto& c : cases) {
        const json reply = call(c.method, c.data);
        // Fatal, unlike the checks after it: without a reply there is nothing to index, and later
        // cases build on the state this one should have left.
        ASSERT_TRUE(reply.is_object()) << c.method << " got no reply";
        EXPECT_EQ(reply["method"], c.method);
        EXPECT_EQ(reply["code"], 0) << c.method;
        EXPECT_TRUE(c.check(reply["data"])) << c.method << ": " << reply["data"].dump();
        sentMethods << QString::fromStdString(c.method);
    }
    // The crash method is the 39th; it ends the core and has a test of its own.
    EXPECT_EQ(cases.size(), 38u);
    // An empty reply text only says that the core accepted the deletion; this shows that the file
    // is gone.
    EXPECT_FALSE(QFile::exists(doomed));
    // One reply per request, and one loaded event from updateExternalProvider.
    EXPECT_EQ(messages.size(), cases.size() + 1);
    EXPECT_EQ(events(), std::vector<json>{json({{"type", "loaded"}, {"data", "sub"}})});
    // Compares order and number too, so a request that arrived twice or out of turn would show.
    EXPECT_EQ(files.journalMethods(), sentMethods);
}

TEST_F(ChannelE2E, GroupsAndSelectionsFollowTheConfig) {
    // The delays decide what the automatic groups pick: 80 beats 300 in Auto, and -1 marks node-c
    // as failing, so Backup passes over its first member.
    start({{"delays", {{"node-a", 300}, {"node-b", 80}, {"node-c", -1}}}});
    initCore();
    ASSERT_EQ(call("setupConfig", json{{"selected-map", {{"Proxy", "Auto"}, {"GLOBAL", "Proxy"}}},
                                       {"test-url", "https://t"}}
                                      .dump())["data"],
              "");
    // proxies refers into data, so data must live as long as the checks below.
    json data = call("getProxies")["data"];
    const json& proxies = data["proxies"];
    // Built-in entries come first, then the nodes and the groups as the config lists them, then
    // GLOBAL. That makes eleven names.
    EXPECT_EQ(data["all"], json::array({"DIRECT", "REJECT", "node-a", "node-b", "node-c", "Proxy",
                                        "Auto", "Backup", "Balance", "Chain", "GLOBAL"}));
    EXPECT_EQ(proxies["node-a"], json({{"name", "node-a"}, {"type", "Shadowsocks"}}));
    EXPECT_EQ(proxies["node-b"]["type"], "Vmess");
    // Comparing the whole object also proves that a plain select group has no testUrl or hidden
    // key. "now" is Auto because the set-up's selected-map asked for it.
    EXPECT_EQ(proxies["Proxy"], json({{"name", "Proxy"},
                                      {"type", "Selector"},
                                      {"all", {"node-a", "node-b", "Auto"}},
                                      {"now", "Auto"}}));
    EXPECT_EQ(proxies["Auto"]["type"], "URLTest");
    EXPECT_EQ(proxies["Auto"]["now"], "node-b");  // the fastest
    EXPECT_EQ(proxies["Auto"]["testUrl"], "https://auto.test/204");
    EXPECT_EQ(proxies["Backup"]["type"], "Fallback");
    EXPECT_EQ(proxies["Backup"]["now"], "node-b");  // node-c fails its test
    EXPECT_EQ(proxies["Balance"]["type"], "LoadBalance");
    EXPECT_FALSE(proxies["Balance"].contains("now"));
    EXPECT_EQ(proxies["Chain"]["type"], "Relay");
    EXPECT_EQ(proxies["Chain"]["hidden"], true);
    EXPECT_EQ(proxies["GLOBAL"]["type"], "Selector");
    EXPECT_EQ(proxies["GLOBAL"]["now"], "Proxy");
    // The eleven names of "all" without GLOBAL itself.
    EXPECT_EQ(proxies["GLOBAL"]["all"].size(), 10u);

    // Returns the core's answer, which is empty when the choice is accepted and an error text
    // otherwise.
    const auto change = [&](const char* group, const char* proxy) {
        return call("changeProxy",
                    json{{"group-name", group}, {"proxy-name", proxy}}.dump())["data"];
    };
    EXPECT_EQ(change("Proxy", "node-a"), "");
    EXPECT_EQ(change("Balance", "node-a"), "proxy group Balance does not support selection");
    EXPECT_EQ(change("Nope", "node-a"), "proxy group Nope not found");
    // node-c exists in the config but is no member of Proxy, so membership is checked apart from
    // existence. None of the three refusals moves Proxy away from node-a.
    EXPECT_EQ(change("Proxy", "node-c"), "proxy node-c not found in group Proxy");
    // A new set-up without a choice for the group keeps the selection.
    ASSERT_EQ(
        call("setupConfig",
             json{{"selected-map", json::object()}, {"test-url", "https://t"}}.dump())["data"],
        "");
    // The first set-up chose Auto and the later change chose node-a, so this shows that the older
    // selected-map is not applied again.
    EXPECT_EQ(call("getProxies")["data"]["proxies"]["Proxy"]["now"], "node-a");

    const json missing = call("getConfig", home.file("profiles/404.yaml").toStdString());
    EXPECT_EQ(missing["code"], -1);
    EXPECT_EQ(missing["data"], "open " + home.file("profiles/404.yaml").toStdString() +
                                   ": no such file or directory");
    QFile broken(home.file(QStringLiteral("broken.yaml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("proxy-groups:\n  - {name: G, type: select, proxies: [ghost]}\n");
    // Flushes the text; the core opens the file by name from another process and could otherwise
    // find it empty.
    broken.close();
    EXPECT_EQ(call("validateConfig", broken.fileName().toStdString())["data"],
              "proxy group G: proxy ghost not found");
}

TEST_F(ChannelE2E, PushedEventsReachTheListenersInArrivalOrder) {
    // Three events are timed at 0, 10 and 20 ms. The log event falls before any startLog and is
    // dropped, which leaves two. The "on" entry pushes another log event when startLog is called.
    start(
        {{"events",
          json::array({{{"afterMs", 0},
                        {"type", "log"},
                        {"data", {{"LogLevel", "info"}, {"Payload", "dropped: log is off"}}}},
                       {{"afterMs", 10},
                        {"type", "delay"},
                        {"data", {{"name", "node-a"}, {"url", "u"}, {"value", 42}}}},
                       {{"afterMs", 20},
                        {"type", "request"},
                        {"data",
                         {{"id", "conn-1"},
                          {"start", "2026-01-15T10:00:00Z"},
                          {"metadata", json::object()},
                          {"chains", json::array()},
                          {"rule", "Match"},
                          {"rulePayload", ""}}}}})},
         {"on",
          {{"startLog", json::array({{{"type", "log"},
                                      {"data", {{"LogLevel", "error"}, {"Payload", "bad"}}}}})}}}});

    // Renders events of every kind as one list of texts, so their order across kinds can be
    // compared in a single check. The crash line would expose an event nobody asked for.
    struct Listener : CoreEventListener {
        QStringList seen;
        void onLog(const Log& log) override { seen << "log " + log.payload; }
        void onDelay(const Delay& delay) override {
            seen << "delay " + QString::number(delay.value.value_or(0));
        }
        void onRequest(const TrackerInfo& info) override { seen << "request " + info.id; }
        void onLoaded(const QString& name) override { seen << "loaded " + name; }
        void onCrash(const QString& message) override { seen << "crash " + message; }
    } listener;
    CoreEventManager manager;
    manager.addListener(&listener);
    // Marks how far messages has been forwarded. forward() runs at each poll of waitUntil, and
    // without this position the listener would see the earlier events again.
    size_t handled = 0;
    const auto forward = [&] {
        for (; handled < messages.size(); ++handled) {
            const json& m = messages[handled];
            if (m.value("id", "x").empty())
                manager.sendEvent(CoreEvent::fromJson(m["data"]));
        }
    };
    ASSERT_TRUE(waitUntil([&] {
        forward();
        return listener.seen.size() == 2;
    }));
    call("startLog");
    initCore();
    // Sent before setupConfig on purpose: it must not produce a loaded event. Only the repeat
    // after the set-up does, so the total is 4 and not 5.
    call("updateExternalProvider", "sub");  // only known after set-up
    call("setupConfig", json{{"selected-map", json::object()}, {"test-url", "u"}}.dump());
    call("updateExternalProvider", "sub");
    ASSERT_TRUE(waitUntil([&] {
        forward();
        return listener.seen.size() == 4;
    }));
    EXPECT_EQ(listener.seen, (QStringList{"delay 42", "request conn-1", "log bad", "loaded sub"}));
}

TEST_F(ChannelE2E, ScriptedMisbehaviourPerMethod) {
    start({{"methods",
            {{"getIsInit", {{"behavior", "slow"}, {"delayMs", 1000}}},
             {"getTraffic", {{"behavior", "silent"}}},
             {"getMemory", {{"behavior", "wrong"}}},
             {"getConnections", {{"behavior", "malformed"}}},
             {"getConfig", {{"data", "bad profile"}, {"code", 1}}}}},
           {"delays", {{"node-slow", {{"value", 50}, {"afterMs", 400}}}}}});
    // A node slower than the request's time limit fails after that limit.
    const std::string late =
        send("asyncTestDelay",
             json{{"proxy-name", "node-slow"}, {"timeout", 200}, {"test-url", "u"}}.dump());
    // These go out through send(), not call(), because some never get a matching reply and the
    // slow one must still be pending when getConfig is answered.
    const std::string slow = send("getIsInit");
    const std::string silent = send("getTraffic", true);
    const std::string wrong = send("getMemory");
    const std::string malformed = send("getConnections");
    // The file does not exist, yet the scripted data and code are what come back, in place of the
    // usual "no such file" error with -1.
    const json overridden = call("getConfig", "/nowhere.yaml");
    EXPECT_EQ(overridden["data"], "bad profile");
    EXPECT_EQ(overridden["code"], 1);
    EXPECT_EQ(replyTo(slow), nullptr);  // later requests were answered first
    ASSERT_TRUE(waitUntil([&] { return replyTo(slow) != nullptr; }));
    // No initClash was sent in this test, so false is the true answer, only late.
    EXPECT_EQ((*replyTo(slow))["data"], false);
    // Checked after the slow reply, so the silent method has had about a second in which to
    // answer.
    EXPECT_EQ(replyTo(silent), nullptr);
    EXPECT_EQ(replyTo(wrong), nullptr);
    // The "wrong" behaviour answers under the id with "-wrong" appended. replyTo() compares whole
    // ids, so the original request stays unanswered.
    EXPECT_NE(replyTo(wrong + "-wrong"), nullptr);
    // The malformed reply arrived as one payload that is not JSON.
    int unreadable = 0;
    for (const auto& m : messages)
        unreadable += m.is_discarded() ? 1 : 0;
    EXPECT_EQ(unreadable, 1);
    ASSERT_TRUE(waitUntil([&] { return replyTo(late) != nullptr; }));
    // The node needs 400 ms and the request allows 200, so the measurement gives -1 instead of the
    // scripted 50.
    EXPECT_EQ(parsed((*replyTo(late))["data"]),
              json({{"name", "node-slow"}, {"url", "u"}, {"value", -1}}));
    // Requests are journaled on receipt, the unanswered ones included, and in the order they were
    // sent.
    EXPECT_EQ(files.journalMethods(), (QStringList{"asyncTestDelay", "getIsInit", "getTraffic",
                                                   "getMemory", "getConnections", "getConfig"}));
}

TEST_F(ChannelE2E, LargeMultiByteMessagesCrossWhole) {
    start();
    // The phrase is 22 bytes long and mixes characters of one to four bytes, so a message cut into
    // pieces can be split inside a character. The loop stops after 47,663 rounds at 1,048,586
    // bytes, just over 1 MiB.
    std::string big;
    while (big.size() < 1024 * 1024)
        big += "Grüße, 你好, 🙂 ";
    const json reply = call("message", big);
    ASSERT_TRUE(reply.is_object());
    // EXPECT_TRUE instead of EXPECT_EQ, so that a failure does not print both megabyte texts.
    EXPECT_TRUE(reply["data"] == big);
}

TEST_F(ChannelE2E, ExitAndCrashEndTheConnection) {
    start({{"methods", {{"initClash", {{"behavior", "exit"}, {"exitCode", 3}}}}}});
    // send() and not call(): the core exits instead of replying, and call() would wait out its
    // whole timeout.
    send("initClash", "{}");
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
    EXPECT_FALSE(transport->isConnected());
    // The connection may be seen to end before the process does, and exitCode() means something
    // only once the process has finished, so each is awaited separately.
    ASSERT_TRUE(waitUntil([&] { return core.state() == QProcess::NotRunning; }));
    EXPECT_EQ(core.exitCode(), 3);
    EXPECT_TRUE(messages.empty());

    // The next core connects to the same server, then crashes on request.
    core.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // The transport was not closed, so the same socket path still serves. The new process has a
    // new id and must be allowed again before it counts as connected.
    core.start(test::FakeCoreFiles::program(), {transport->socketPath()});
    transport->allowPeer(core.processId());
    ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
    send("crash");
    ASSERT_TRUE(waitUntil([&] { return disconnects == 2; }));
    // messages was still empty after the first core, so this event comes from the second one and
    // was received before its connection ended.
    EXPECT_EQ(events(), std::vector<json>{json({{"type", "crash"}, {"data", "crash requested"}})});
    ASSERT_TRUE(waitUntil([&] { return core.state() == QProcess::NotRunning; }));
    EXPECT_EQ(core.exitStatus(), QProcess::CrashExit);
}

TEST_F(ChannelE2E, StartupAndSignalsFollowTheScript) {
    // A core that exits before it connects.
    files.setScript({{"startup", {{"exitCode", 7}}}});
    // Run outside start(), so no server, callback or disconnect count is involved; no server is
    // opened on the path passed to it.
    QProcess early;
    early.setProcessEnvironment(files.environment());
    early.start(test::FakeCoreFiles::program(), {home.file(QStringLiteral("ipc/none.sock"))});
    ASSERT_TRUE(early.waitForFinished(5000));
    EXPECT_EQ(early.exitCode(), 7);

    // One that shrugs off SIGTERM and needs SIGKILL.
    start({{"ignoreSigterm", true}});
    core.terminate();
    // False means the process was still running after 300 ms, which is what ignoring SIGTERM looks
    // like from outside.
    EXPECT_FALSE(core.waitForFinished(300));
    EXPECT_TRUE(transport->isConnected());
    core.kill();
    ASSERT_TRUE(core.waitForFinished(3000));
    EXPECT_EQ(core.exitStatus(), QProcess::CrashExit);
    // waitForFinished() blocks without running the event loop, so the disconnect may be delivered
    // only now.
    ASSERT_TRUE(waitUntil([&] { return disconnects == 1; }));
}

}  // namespace
