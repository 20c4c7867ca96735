// The core service over a bridge library driven by hand: which connection a waiting request
// goes out on, and damaged messages.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <functional>

#include <QDir>
#include <QFile>

#include "common/app_path.h"
#include "common/common_print.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "models/record_json.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"
#include "wait_until.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::runTask;
using test::waitUntil;
using json = nlohmann::ordered_json;

namespace {

// Plays the bridge library: it keeps what the service sends, and a test speaks for the core by
// adding to frames. frames is null until the service asks for a server.
class FakeApi : public VessixLibApi {
public:
    std::shared_ptr<FrameStream> frames;
    QList<QByteArray> sent;

    QCoro::Task<> initApp() override { co_return; }
    std::shared_ptr<FrameStream> restartIpcServer(const QString&) override {
        frames = FrameStream::create();
        return frames;
    }
    QCoro::Task<> sendIpcMessage(const QByteArray& message) override {
        sent << message;
        co_return;
    }
    QCoro::Task<> stopIpcServer() override { co_return; }
    QCoro::Task<> allowIpcPeer(qint64 pid) override {
        allowed << pid;
        co_return;
    }
    QList<qint64> allowed;

    QStringList sentMethods() const {
        QStringList methods;
        for (const QByteArray& message : sent)
            methods << QString::fromStdString(
                json::parse(message.toStdString()).value("method", ""));
        return methods;
    }
};

QCoro::Task<QString> givenText(QString text) {
    co_return text;
}

// One type byte, then the payload: frame(3, "ab") is the three bytes 3, a, b. In these tests 0
// reports the server ready, 1 a connection, 2 its end, and 3 carries a JSON message.
QByteArray frame(int type, const QByteArray& payload = {}) {
    return QByteArray(1, char(type)) + payload;
}

template <class T>
QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>& out) {
    // A QCoro task runs as soon as it is called, up to its first wait. With a core connected, the
    // request is thus already in api.sent when keep() returns, and the test can answer it before
    // it runs the returned task to its end.
    out = co_await std::move(task);
}

// api and events are declared before service because its hooks refer to them. The core program is
// /bin/false, which exits at once, so connections come only from frames a test adds.
struct CoreServiceChannel : ::testing::Test {
    test::VirtualScheduler clock;
    FakeApi api;
    CoreEventManager events;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
    QStringList console;
    QString coreProgram = QStringLiteral("/bin/false");

    void SetUp() override {
        commonPrint().setConsole([this](const QString& line) { console << line; });
        CoreService::Hooks hooks;
        // The return type is spelled out because the service must use this very object; a deduced
        // one would be a FakeApi copy.
        hooks.api = [this]() -> VessixLibApi& { return api; };
        hooks.events = &events;
        hooks.coreExecutablePath = [this] { return givenText(coreProgram); };
        // The constructor asks for the IPC server, which fills api.frames; only then can the next
        // line add to it.
        service = std::make_unique<CoreService>("/run/test/QuellixSocket_1.sock", hooks);
        api.frames->add(frame(0));
        runTask(service->serverStarted());
        controller = std::make_unique<CoreController>(*service);
    }

    void TearDown() override {
        runTask(service->destroy());
        controller.reset();
        service.reset();
        commonPrint().setConsole({});
    }

    // Answers the last request sent with data.
    void reply(const json& data) {
        // Copies method and id from the request, so that the answer finds the call it belongs to.
        // Needs at least one sent message and answers only the newest.
        const json request = json::parse(api.sent.last().toStdString());
        const json answer = {{"method", request["method"]}, {"data", data}, {"id", request["id"]}};
        api.frames->add(frame(3, QByteArray::fromStdString(answer.dump())));
    }
};

TEST_F(CoreServiceChannel, ARequestWaitsForTheConnectionThatFollowsTheOneItWaitedOn) {
    // Waiting since before a stop: the next connection is not the one it waited for.
    std::optional<std::optional<qint64>> stale;
    // The outer optional tells whether the call has finished, the inner one holds its result. With
    // no connection yet, the request waits.
    auto staleWait = keep(controller->getMemory(), stale);
    runTask(service->shutdown());
    api.frames->add(frame(1));
    EXPECT_TRUE(api.sent.isEmpty());
    // The new connection did not release the old wait; 10 s of virtual time end it, with an empty
    // result rather than an exception.
    clock.advance(10s);
    runTask(std::move(staleWait));
    ASSERT_TRUE(stale.has_value());
    EXPECT_EQ(*stale, std::nullopt);
    EXPECT_TRUE(api.sent.isEmpty());

    // Waiting after a stop, while the stopped connection's Disconnected frame is still on its
    // way: the next connection counts.
    runTask(service->shutdown());
    std::optional<std::optional<qint64>> fresh;
    auto freshWait = keep(controller->getMemory(), fresh);
    api.frames->add(frame(2));  // the stopped connection ends
    api.frames->add(frame(1));  // the new core
    ASSERT_EQ(api.sentMethods(), QStringList{"getMemory"});
    reply("1024");
    runTask(std::move(freshWait));
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(*fresh, 1024);
    // Just the 10 s of the stale wait: the fresh one was released by the connection, not by a
    // timeout.
    EXPECT_EQ(clock.elapsedMs(), 10000);
}

// A new core may connect before its id is known here: nobody is named from just before each
// start, so its connection waits instead of being turned away under the last core's name.
TEST_F(CoreServiceChannel, NobodyIsNamedWhileTheNextCoreIsBeingStarted) {
    // Each start reports two ids: 0 before the process is launched, then its real id. Start 1
    // fills indexes 0 and 1, start 2 fills 2 and 3, so 1 and 3 are the two process ids compared at
    // the end.
    for (int start = 1; start <= 2; ++start) {
        const std::optional<QString> failure = runTask(service->preload());
        ASSERT_TRUE(failure.has_value()) << "the stand-in exits at once";
        ASSERT_EQ(api.allowed.size(), 2 * start);
        EXPECT_EQ(api.allowed[2 * start - 2], 0) << "start " << start;
        EXPECT_GT(api.allowed[2 * start - 1], 0) << "start " << start;
    }
    EXPECT_NE(api.allowed[1], api.allowed[3]);
}

TEST_F(CoreServiceChannel, DamagedMessagesAreLoggedAndTheNextOnesStillCount) {
    struct Recorder : CoreEventListener {
        QStringList seen;
        void onLoaded(const QString& name) override { seen << name; }
    } recorder;
    events.addListener(&recorder);
    api.frames->add(frame(1));
    const auto event = [](const json& data) {
        return frame(3, QByteArray::fromStdString(
                            json{{"method", "message"}, {"data", data}, {"id", ""}}.dump()));
    };
    // The bytes ff and fe never occur in UTF-8, so this one fails while decoding. The next is
    // well-formed JSON with an unknown event type, and the third is JSON but an array where an
    // object is expected.
    api.frames->add(frame(3, "{\"method\":\"message\",\"data\":\"\xff\xfe\",\"id\":\"\"}"));
    api.frames->add(event({{"type", "unknown"}, {"data", "x"}}));
    api.frames->add(frame(3, "[1, 2]"));
    api.frames->add(event({{"type", "loaded"}, {"data", "sub"}}));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // recorder is local while events belongs to the fixture, so it must leave before the test
    // returns.
    events.removeListener(&recorder);
    EXPECT_EQ(recorder.seen, QStringList{"sub"});
    QStringList problems;
    // Leaves out the IPC lines and cuts the others at the first colon, so only the kind of each
    // failure is compared, in the order of the three bad frames.
    for (const QString& line : console) {
        if (!line.startsWith("[APP] IPC "))
            problems << line.section(':', 0, 0);
    }
    EXPECT_EQ(problems,
              (QStringList{"[APP] Transport data stream error", "[APP] Dropped core event",
                           "[APP] Failed to parse transport data"}));
}

// Each hostile message is dropped as malformed on its own; the reply right behind it still
// reaches the request it answers.
TEST_F(CoreServiceChannel, AHostileMessageNeverCostsTheReplyBehindIt) {
    api.frames->add(frame(1));
    // Joined by hand because data may be nested too deeply or broken. It carries the id of the
    // waiting request, so a message wrongly accepted would complete that request with the wrong
    // value.
    const auto replyText = [&](const std::string& data) {
        const json request = json::parse(api.sent.last().toStdString());
        return "{\"method\":\"getMemory\",\"id\":" + request["id"].dump() + ",\"data\":" + data +
               "}";
    };
    // hostile is a function because the id it needs exists only after getMemory() has been sent.
    // In the last case the closing brace is cut off and e4 bd added, the first two bytes of a
    // three-byte character.
    const struct {
        const char* name;
        std::function<QByteArray()> hostile;
        const char* logged;
    } cases[] = {
        {"arrays nested 100000 deep",
         [&] {
             return QByteArray::fromStdString(
                 replyText(std::string(100000, '[') + std::string(100000, ']')));
         },
         "Failed to parse transport data: JSON nested deeper than 512 levels"},
        {"objects nested 1000 deep",
         [&] {
             // Built from the inside out: two rounds give {"a":{"a":1}}. With the message object
             // around it, 1000 rounds make 1001 levels, past the limit of 512.
             std::string nested = "1";
             for (int i = 0; i < 1000; ++i)
                 nested = "{\"a\":" + nested + "}";
             return QByteArray::fromStdString(replyText(nested));
         },
         "Failed to parse transport data: JSON nested deeper than 512 levels"},
        {"a character cut at the end",
         [&] { return QByteArray::fromStdString(replyText("\"x\"")).chopped(1) + "\xe4\xbd"; },
         "Transport data stream error: FormatException: malformed UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that the count of one below covers this case alone.
        console.clear();
        std::optional<std::optional<qint64>> memory;
        auto asking = keep(controller->getMemory(), memory);
        ASSERT_FALSE(api.sent.isEmpty());
        api.frames->add(frame(3, c.hostile()));
        reply("2048");
        runTask(std::move(asking));
        ASSERT_TRUE(memory.has_value());
        EXPECT_EQ(*memory, 2048);
        EXPECT_EQ(clock.elapsedMs(), 0) << "the reply behind was lost and the request timed out";
        ASSERT_EQ(console.size(), 1) << console.join('\n').toStdString();
        EXPECT_TRUE(console[0].startsWith(QStringLiteral("[APP] ") + c.logged))
            << console[0].toStdString();
    }
}

// ---- Conversions and local steps of the controller ----

struct CoreControllerLocal : CoreServiceChannel {
    test::TempHome home;
    std::unique_ptr<AppPath> paths;

    void SetUp() override {
        // The base makes the service and must run first; its controller is then replaced by one
        // that knows the assets folder. The tmp folder is left uncreated, and the connection frame
        // lets requests go out at once.
        CoreServiceChannel::SetUp();
        paths = std::make_unique<AppPath>(
            AppDirs{home.file("home"), home.file("tmp"), home.path(), home.path(), home.path()});
        setAppPath(paths.get());
        QDir().mkpath(home.file("home"));
        controller = std::make_unique<CoreController>(*service, home.file("assets"));
        api.frames->add(frame(1));
    }

    void TearDown() override {
        setAppPath(nullptr);
        CoreServiceChannel::TearDown();
    }

    void write(const QString& relative, const QByteArray& content) {
        QDir().mkpath(QFileInfo(home.file(relative)).absolutePath());
        QFile file(home.file(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray read(const QString& relative) const {
        QFile file(home.file(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    json lastRequest() const { return json::parse(api.sent.last().toStdString()); }
};

TEST_F(CoreControllerLocal, DeleteFileSendsOnlyPathsInsideTheHomeDirectory) {
    write("outside/secret", "x");
    // Lies inside home by its text, but leads outside once the link is followed.
    ASSERT_TRUE(QFile::link(home.file("outside"), home.file("home/linked")));
    // Outside, relative, leaving through "..", leaving through the link, and the home directory
    // itself. Each is refused with a text before anything is sent, so no reply is needed.
    const QStringList refused = {"/etc/passwd", "relative/file",
                                 home.file("home/../outside/secret"),
                                 home.file("home/linked/secret"), home.file("home")};
    for (const QString& path : refused) {
        const std::optional<QString> refusal = runTask(controller->deleteFile(path));
        EXPECT_TRUE(refusal && refusal->startsWith("Refused to delete ")) << path.toStdString();
    }
    EXPECT_TRUE(api.sent.isEmpty());

    write("home/profiles/9.yaml", "x");
    std::optional<std::optional<QString>> result;
    auto deleting = keep(controller->deleteFile(home.file("home/profiles/9.yaml")), result);
    ASSERT_EQ(api.sentMethods(), QStringList{"deleteFile"});
    EXPECT_EQ(lastRequest()["data"], home.file("home/profiles/9.yaml").toStdString());
    reply("");
    runTask(std::move(deleting));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(CoreControllerLocal, ValidatingTextGoesThroughAPrivateFileThatIsAlwaysRemoved) {
    std::optional<std::optional<QString>> result;
    auto validating = keep(controller->validateConfigWithData("mixed-port: 7890\n"), result);
    ASSERT_EQ(api.sentMethods(), QStringList{"validateConfig"});
    // The file exists only while the check is pending, so it is examined here, between the request
    // and the reply.
    const QString path = QString::fromStdString(lastRequest()["data"].get<std::string>());
    EXPECT_TRUE(path.startsWith(home.file("tmp/temp")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mixed-port: 7890\n");
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    reply("yaml: line 1: mapping values are not allowed");
    runTask(std::move(validating));
    ASSERT_TRUE(result.has_value());
    // The core's complaint is the result, not an exception, and the file is gone although
    // validation failed.
    EXPECT_EQ(*result, "yaml: line 1: mapping values are not allowed");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CoreControllerLocal, GetConfigRenamesRuleToRules) {
    struct Case {
        json reply;
        json expected;
    };
    const std::vector<Case> cases = {
        {{{"mode", "rule"}, {"rule", {"MATCH,DIRECT"}}},
         {{"mode", "rule"}, {"rules", {"MATCH,DIRECT"}}}},
        // Without "rule", "rules" is null even when the core sent one.
        {{{"rules", {"MATCH,Proxy"}}, {"mode", "rule"}}, {{"rules", nullptr}, {"mode", "rule"}}},
    };
    for (const auto& c : cases) {
        std::optional<Json> config;
        auto reading = keep(controller->getConfig(3), config);
        EXPECT_EQ(lastRequest()["data"], home.file("home/profiles/3.yaml").toStdString());
        reply(c.reply);
        runTask(std::move(reading));
        EXPECT_EQ(config, c.expected);
    }
}

TEST_F(CoreControllerLocal, RepliesOfTheWrongKindFailTheCall) {
    // The member named by the failure; empty when the call succeeded. Any other exception type
    // escapes and fails the test.
    const auto failure = [&](auto task, const json& data) {
        QString method;
        // The task and method are parameters, not captures: this closure is a temporary and dies
        // before the coroutine ends, while parameters are kept in the coroutine's own frame.
        // method refers to the local above, which outlives runTask().
        auto running = [](auto task, QString& method) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (const CoreOperationError& e) {
                method = e.method();
            }
        }(std::move(task), method);
        // Works because the task was already started, and its request sent, when the arguments
        // were evaluated.
        reply(data);
        runTask(std::move(running));
        return method;
    };
    // In turn: text that is no number, text that is no JSON, a text for a flag, a flag for a text,
    // an object for a list, and a text for an object. A null list of connections, the last line,
    // passes.
    EXPECT_EQ(failure(controller->getMemory(), "12 MB"), "getMemory");
    EXPECT_EQ(failure(controller->getTraffic(true), "not json"), "getTraffic");
    EXPECT_EQ(failure(controller->closeConnections(), "true"), "closeConnections");
    EXPECT_EQ(failure(controller->validateConfig("/x"), false), "validateConfig");
    EXPECT_EQ(failure(controller->getConnections(), R"({"connections": {}})"), "getConnections");
    EXPECT_EQ(failure(controller->getConfig(1), "mixed-port: 7890"), "getConfig");
    EXPECT_EQ(failure(controller->getConnections(), R"({"connections": null})"), "");
}

TEST_F(CoreControllerLocal, ATemporaryFileThatCannotBeWrittenFailsValidationBeforeAnythingIsSent) {
    // A file in the place of the tmp folder keeps the folder from being created, so the write
    // fails.
    write("tmp", "a file where the temporary folder should be");
    try {
        runTask(controller->validateConfigWithData("mixed-port: 7890\n"));
        ADD_FAILURE() << "the write must fail";
    } catch (const CoreOperationError& e) {
        EXPECT_EQ(e.method(), "validateConfigWithData");
    }
    EXPECT_TRUE(api.sent.isEmpty());
}

TEST_F(CoreControllerLocal, InitCopiesOnlyGeoFilesThatHomeLacksAndTheAssetsHold) {
    write("assets/GEOIP.dat", "asset geoip");
    write("assets/GEOSITE.dat", "asset geosite");
    write("assets/ASN.mmdb", "asset asn");
    write("home/GEOIP.dat", "user geoip");
    std::optional<bool> initialised;
    auto init = keep(controller->init(14), initialised);
    // Copying comes before the init request, so once that is sent the copies can be checked.
    ASSERT_TRUE(waitUntil([&] { return !api.sent.isEmpty(); }));
    EXPECT_EQ(read("home/GEOIP.dat"), "user geoip");
    EXPECT_EQ(read("home/GEOSITE.dat"), "asset geosite");
    EXPECT_EQ(read("home/ASN.mmdb"), "asset asn");
    EXPECT_FALSE(QFile::exists(home.file("home/GEOIP.metadb")));
    EXPECT_EQ(json::parse(lastRequest()["data"].get<std::string>()),
              json({{"home-dir", home.file("home").toStdString()}, {"version", 14}}));
    reply(true);
    runTask(std::move(init));
    EXPECT_EQ(initialised, true);
}

TEST_F(CoreControllerLocal, AGeoCopyThatFailsFailsInitBeforeAnythingIsSent) {
    write("assets/GEOIP.dat", "asset");
    write("blocked", "a file where the home directory should be");
    const AppPath blocked(
        AppDirs{home.file("blocked"), home.file("tmp"), home.path(), home.path(), home.path()});
    setAppPath(&blocked);
    try {
        // Can run to the end without a reply, since init fails before it sends its request.
        runTask(controller->init(14));
        ADD_FAILURE() << "the copy must fail init";
    } catch (const CoreOperationError& e) {
        EXPECT_EQ(e.method(), "initGeo");
    }
    // blocked is a local, so the application path must point back to the fixture's object before
    // the test returns.
    setAppPath(paths.get());
    EXPECT_TRUE(api.sent.isEmpty());
    EXPECT_EQ(console.filter("[APP] Failed to initialize geo data: ").size(), 1);
}

}  // namespace
