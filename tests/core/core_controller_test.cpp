// Every core operation against the stand-in core: the request it sends, the reply converted,
// and what it gives when the core stays silent.

#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <functional>

#include "core_fixture.h"

using namespace ostrune;
using namespace ostrune::test;
using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

namespace {

json connection(const char* id) {
    return json{{"id", id},
                {"start", "2026-01-15T10:00:00Z"},
                {"metadata", {{"host", "example.com"}}},
                {"chains", json::array({"Proxy"})},
                {"rule", "Match"},
                {"rulePayload", ""}};
}

// The show() overloads turn each kind of result into text, so that one table can hold the expected
// answers of operations with different return types. An operation with a new result type needs its
// own overload.
QString show(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// None is the expected answer "accepted" or "no figure"; a text is the core's error.
QString show(const std::optional<QString>& error) {
    return error ? *error : QStringLiteral("none");
}

// Figures of 30.5 and 40 give "30.5/40"; no answer gives "none", which keeps it apart from a real
// "0/0".
QString show(const std::optional<Traffic>& traffic) {
    return traffic ? QStringLiteral("%1/%2").arg(traffic->up).arg(traffic->down)
                   : QStringLiteral("none");
}

QString show(const std::optional<qint64>& count) {
    return count ? QString::number(*count) : QStringLiteral("none");
}

QString show(const Delay& delay) {
    // The three-argument arg() fills all the places in one pass, so a percent sign in a name or
    // URL is not taken for another placeholder.
    return QStringLiteral("%1 %2 %3")
        .arg(delay.name, delay.url, delay.value ? QString::number(*delay.value) : "none");
}

// Writes each group as name[members] in the order received, so the sorting shows in the text. An
// empty list gives an empty string, which is the expected result under silence.
QString show(const QList<Group>& groups) {
    QStringList parts;
    for (const Group& group : groups) {
        QStringList members;
        for (const Proxy& member : group.all)
            members << member.name;
        parts << group.name + "[" + members.join(",") + "]";
    }
    return parts.join(" ");
}

// A key that is missing prints as null. The core sends its rules as "rule" and the converted
// config holds them as "rules", so the text reports both keys.
QString show(const Json& config) {
    return QStringLiteral("rules %1, rule %2, mixed-port %3")
        .arg(QString::fromStdString(config.value("rules", json()).dump()),
             config.contains("rule") ? "present" : "absent",
             QString::fromStdString(config.value("mixed-port", json()).dump()));
}

using Run = std::function<QCoro::Task<QString>(CoreController&)>;
using Check = std::function<bool(const json& request)>;

// One row of the table: the operation, its result as text when the core replies and when it stays
// silent, and a test of the request sent. Both tests run the same rows, so a new operation is
// covered in both cases by one entry.
struct Op {
    QString name;
    Run run;
    QString replied;
    QString silent;
    // The request as journaled, without its id.
    Check request;
};

// Compares the whole request, so an extra key fails, and so does another key order, since
// ordered_json compares in insertion order. Without data the key must still be there, holding
// null. The lambda keeps copies because the row outlives this call.
Check plain(const char* method, json data = nullptr) {
    return [method, data](const json& r) { return r == json{{"method", method}, {"data", data}}; };
}

// A body that travels as its JSON text.
Check body(const char* method, json object) {
    // The string test comes before get(), which would throw on any other type. The text is parsed
    // and then compared, so spacing does not matter but the order of its keys does.
    return [method, object](const json& r) {
        return r.value("method", "") == method && r["data"].is_string() &&
               json::parse(r["data"].get<std::string>()) == object;
    };
}

// A failure as "error: <member that failed>: <message>"; any other exception type is a fault.
QCoro::Task<QString> guarded(Run run, CoreController& controller) {
    try {
        // run is a by-value parameter and so lives in this coroutine's frame. The row's lambda is
        // a coroutine as well, and its captures stay in the closure object, which must therefore
        // last until the awaited task ends.
        co_return co_await run(controller);
    } catch (const CoreOperationError& e) {
        // Turning the exception into text lets a row expect a failure. A silent getConfig becomes
        // "error: getConfig: Core did not acknowledge getConfig".
        co_return QStringLiteral("error: %1: %2").arg(e.method(), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        co_return QStringLiteral("not a CoreOperationError: ") + QString::fromUtf8(e.what());
    }
}

// Takes the name of the request, which can differ from the operation: validateConfigWithData
// expects the text for validateConfig.
QString ack(const char* method) {
    return QStringLiteral("Core did not acknowledge ") + method;
}

// Holds the table that both tests run. CoreFixture supplies the home directory, the controller,
// the service and the virtual clock that the rows and tests use.
struct CoreControllerTable : CoreFixture {
    // The first test runs the rows one after another on a single core, so their order counts: init
    // comes before isInit, setupConfig before the proxy and provider rows, and getConnections
    // before the rows that close connections. Paths are taken from the current home, so the table
    // is built anew in each test.
    std::vector<Op> ops() {
        const std::string homePath = home.path().toStdString();
        const QString doomed = home.file("doomed.txt");
        SetupParams setup;
        setup.selectedMap = {{"Proxy", "node-a"}};
        setup.testUrl = "https://t";
        return {
            {"init",
             [](CoreController& c) -> QCoro::Task<QString> { co_return show(co_await c.init(14)); },
             "true", "false", body("initClash", {{"home-dir", homePath}, {"version", 14}})},
            {"isInit",
             [](CoreController& c) -> QCoro::Task<QString> { co_return show(co_await c.isInit()); },
             "true", "false", plain("getIsInit")},
            {"setupConfig",
             [setup](CoreController& c) -> QCoro::Task<QString> {
                 // setup is captured by copy, because the lambda runs after ops() has returned.
                 co_return show(co_await c.setupConfig(setup));
             },
             "none", ack("setupConfig"),
             body("setupConfig",
                  {{"selected-map", {{"Proxy", "node-a"}}}, {"test-url", "https://t"}})},
            {"getProxiesGroups",
             [](CoreController& c) -> QCoro::Task<QString> {
                 const QString url = "https://t";
                 const DelayMap delays;
                 const QMap<QString, QString> selected;
                 // Sorting by name puts capitals before small letters, so GLOBAL lists Auto,
                 // DIRECT, Proxy and REJECT ahead of node-a. Under silence the result is an empty
                 // list, not an error.
                 co_return show(
                     co_await c.getProxiesGroups(url, delays, selected, ProxiesSortType::name));
             },
             "Proxy[Auto,node-a,node-b] Auto[node-a,node-b] "
             "GLOBAL[Auto,DIRECT,Proxy,REJECT,node-a,node-b]",
             "", plain("getProxies")},
            {"changeProxy",
             [](CoreController& c) -> QCoro::Task<QString> {
                 const ChangeProxyParams params{"Proxy", "node-b"};  // GCC 12: not inside co_await
                 co_return show(co_await c.changeProxy(params));
             },
             "none", ack("changeProxy"),
             body("changeProxy", {{"group-name", "Proxy"}, {"proxy-name", "node-b"}})},
            {"getConfig",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // Id 1 becomes the path profiles/1.yaml under home, which the first test writes
                 // beforehand. This is the row that throws when no answer comes, so its silent
                 // text begins with "error:".
                 co_return show(co_await c.getConfig(1));
             },
             "rules [\"MATCH,Proxy\"], rule absent, mixed-port 7890",
             "error: getConfig: " + ack("getConfig"),
             plain("getConfig", homePath + "/profiles/1.yaml")},
            {"validateConfig",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.validateConfig(appPath().configFilePath()));
             },
             "none", ack("validateConfig"), plain("validateConfig", homePath + "/config.yaml")},
            {"validateConfigWithData",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // Takes the text itself, not a path. The request that results is an ordinary
                 // validateConfig on a file below tmp.
                 co_return show(co_await c.validateConfigWithData(kCoreConfig));
             },
             "none", ack("validateConfig"),
             [homePath](const json& r) {
                 // The rest of the temporary file's name is not known in advance, so only its
                 // beginning is compared.
                 return r.value("method", "") == "validateConfig" &&
                        r.value("data", "").starts_with(homePath + "/tmp/temp");
             }},
            {"updateConfig",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // Default values are enough here, as the check is about which keys are sent.
                 const UpdateParams params;
                 co_return show(co_await c.updateConfig(params));
             },
             "none", ack("updateConfig"),
             [](const json& r) {
                 if (r.value("method", "") != "updateConfig" || !r["data"].is_string())
                     return false;
                 // Gathers the keys in the order they stand in the text, which ordered_json keeps.
                 // The comparison therefore fails on a key that is missing, added or moved.
                 std::vector<std::string> keys;
                 const json params = json::parse(r["data"].get<std::string>());
                 for (const auto& item : params.items())
                     keys.push_back(item.key());
                 return keys == std::vector<std::string>{"tun",
                                                         "mixed-port",
                                                         "allow-lan",
                                                         "find-process-mode",
                                                         "mode",
                                                         "log-level",
                                                         "ipv6",
                                                         "tcp-concurrent",
                                                         "external-controller",
                                                         "unified-delay"} &&
                        params["external-controller"] == "" && params["mode"] == "rule";
             }},
            {"getDelay",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // The URL comes first and the proxy name second, while the result shows the name
                 // first. Silence gives a delay of -1, not "none", and does so well before the
                 // other operations give up.
                 co_return show(co_await c.getDelay("https://t", "node-a"));
             },
             "node-a https://t 120", "node-a https://t -1",
             body("asyncTestDelay",
                  {{"proxy-name", "node-a"}, {"timeout", 5000}, {"test-url", "https://t"}})},
            {"getTraffic",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.getTraffic(true));
             },
             "1/2", "none", plain("getTraffic", true)},
            {"getTotalTraffic",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.getTotalTraffic(false));
             },
             "30.5/40", "none", plain("getTotalTraffic", false)},
            {"resetTraffic",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // Nothing to await: the call returns at once whether or not the core answers.
                 // Both result texts are empty, so the request check is what tests this row;
                 // startLog and stopLog work the same way.
                 c.resetTraffic();
                 co_return QString();
             },
             "", "", plain("resetTraffic")},
            {"getConnections",
             [](CoreController& c) -> QCoro::Task<QString> {
                 QStringList ids;
                 for (const TrackerInfo& info : co_await c.getConnections())
                     ids << info.id + "@" + info.metadata.host;
                 co_return ids.join(" ");
             },
             "c1@example.com c2@example.com", "", plain("getConnections")},
            {"closeConnection",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // The answer is dropped, but the call is still awaited, so under silence it
                 // finishes only at the time limit.
                 co_await c.closeConnection("c1");
                 co_return QString();
             },
             "", "", plain("closeConnection", "c1")},
            {"closeConnections",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.closeConnections());
             },
             "true", "false", plain("closeConnections")},
            {"resetConnections",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.resetConnections());
             },
             "true", "false", plain("resetConnections")},
            {"getExternalProviders",
             [](CoreController& c) -> QCoro::Task<QString> {
                 QStringList names;
                 for (const ExternalProvider& p : co_await c.getExternalProviders())
                     names << p.name + "/" + p.type + "/" + p.vehicleType;
                 co_return names.join(" ");
             },
             "sub/Proxy/HTTP", "", plain("getExternalProviders")},
            {"getExternalProvider",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // An empty optional is how silence shows for a single provider; for the list of
                 // providers it is an empty list.
                 const auto provider = co_await c.getExternalProvider("sub");
                 co_return provider ? provider->name : QStringLiteral("none");
             },
             "sub", "none", plain("getExternalProvider", "sub")},
            {"updateExternalProvider",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.updateExternalProvider("sub"));
             },
             "none", ack("updateExternalProvider"), plain("updateExternalProvider", "sub")},
            {"sideLoadExternalProvider",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // The key in the request is providerName, in camel case, unlike the hyphenated
                 // keys of the other bodies.
                 co_return show(co_await c.sideLoadExternalProvider("sub", "proxies: []"));
             },
             "none", ack("sideLoadExternalProvider"),
             body("sideLoadExternalProvider", {{"providerName", "sub"}, {"data", "proxies: []"}})},
            {"updateGeoData",
             [](CoreController& c) -> QCoro::Task<QString> {
                 const UpdateGeoDataParams params{"GEOIP", "GEOIP.dat"};
                 co_return show(co_await c.updateGeoData(params));
             },
             "none", ack("updateGeoData"),
             body("updateGeoData", {{"geo-type", "GEOIP"}, {"geo-name", "GEOIP.dat"}})},
            {"startLog",
             [](CoreController& c) -> QCoro::Task<QString> {
                 c.startLog();
                 co_return QString();
             },
             "", "", plain("startLog")},
            {"stopLog",
             [](CoreController& c) -> QCoro::Task<QString> {
                 c.stopLog();
                 co_return QString();
             },
             "", "", plain("stopLog")},
            {"startListener",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.startListener());
             },
             "true", "false", plain("startListener")},
            {"stopListener",
             [](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.stopListener());
             },
             "true", "false", plain("stopListener")},
            {"getMemory",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // The core sends the figure as text and the controller converts it to a number.
                 // Silence gives "none", so it cannot be mistaken for zero.
                 co_return show(co_await c.getMemory());
             },
             "52428800", "none", plain("getMemory")},
            {"requestGc",
             [](CoreController& c) -> QCoro::Task<QString> {
                 // Goes out under the name forceGc. It is awaited, unlike resetTraffic, and so is
                 // not among the operations that finish at once under silence.
                 co_await c.requestGc();
                 co_return QString();
             },
             "", "", plain("forceGc")},
            {"deleteFile",
             [doomed](CoreController& c) -> QCoro::Task<QString> {
                 co_return show(co_await c.deleteFile(doomed));
             },
             "none", ack("deleteFile"), plain("deleteFile", doomed.toStdString())},
        };
    }
};

TEST_F(CoreControllerTable, EveryOperationSendsItsRequestAndConvertsTheReply) {
    // Both files have to exist before the rows run: getConfig(1) reads the profile and deleteFile
    // removes doomed.txt.
    writeFile("profiles/1.yaml", kCoreConfig);
    writeFile("doomed.txt", "x");
    startCore({{"connections", json::array({connection("c1"), connection("c2")})},
               {"delays", {{"node-a", 120}}},
               {"traffic", {{"up", 1}, {"down", 2}}},
               {"totalTraffic", {{"up", 30.5}, {"down", 40}}}});
    const auto table = ops();
    // Each row finishes before the next begins, so the requests are journaled in table order and
    // can be matched by index below. The last row is awaited, so the core has answered it by the
    // time the journal is read.
    for (const Op& op : table)
        EXPECT_EQ(runTask(guarded(op.run, *controller)), op.replied) << op.name.toStdString();

    const auto sent = requests();
    ASSERT_EQ(sent.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_TRUE(table[i].request(sent[i]))
            << table[i].name.toStdString() << ": " << sent[i].dump();
    // An id is the method name, a #, sixteen digits and eight small letters. The captured name
    // must equal the method of the same journal entry.
    const QRegularExpression idForm(QStringLiteral("^([A-Za-z]+)#\\d{16}[a-z]{8}$"));
    for (const auto& entry : files.journal()) {
        const auto match = idForm.match(QString::fromStdString(entry.value("id", "")));
        ASSERT_TRUE(match.hasMatch()) << entry.dump();
        EXPECT_EQ(match.captured(1).toStdString(), entry["method"].get<std::string>());
    }
    EXPECT_FALSE(QFile::exists(home.file("doomed.txt")));
    EXPECT_TRUE(QDir(home.file("tmp")).isEmpty());  // validateConfigWithData cleaned up
    // Goes past the 180 s limit and the cleanup 300 ms later, both of which the silence test steps
    // through, so nothing may be left pending.
    clock.advance(181s);
    EXPECT_EQ(service->pendingCount(), 0);
}

TEST_F(CoreControllerTable, SilenceGivesTheDefaultOrAFailureAtTheLimit) {
    writeFile("doomed.txt", "x");
    // Every action method is silenced, not just those in the table, so no operation can get an
    // answer by another route.
    json methods = json::object();
    for (ActionMethod method : enumValues<ActionMethod>())
        methods[enumName(method).toStdString()] = {{"behavior", "silent"}};
    startCore({{"methods", methods}});

    const auto table = ops();
    QMap<QString, QString> results;
    // Holds the operations that are all under way at once; they are awaited together after the
    // last step of the clock.
    std::vector<QCoro::Task<>> running;
    for (const Op& op : table) {
        // The row is passed as an argument, which copies it into the coroutine's frame. A capture
        // would be lost with the temporary lambda at the end of this statement, while the
        // coroutine is still suspended. controller and results are only referred to, and they
        // outlive the tasks.
        running.push_back(
            [](Op op, CoreController& c, QMap<QString, QString>& out) -> QCoro::Task<> {
                out[op.name] = co_await guarded(op.run, c);
            }(op, *controller, results));
    }
    // Every request reaches the core while nothing moves in virtual time.
    ASSERT_TRUE(waitUntil([&] { return requests().size() == table.size(); }));
    const QStringList immediate = {"resetTraffic", "startLog", "stopLog"};
    // These three do not wait for an answer. QMap returns its keys sorted, so the list has to be
    // written in alphabetical order.
    EXPECT_EQ(QStringList(results.keys()), QStringList({"resetTraffic", "startLog", "stopLog"}));

    // The delay request asks the core for 5000 ms, and the controller gives up on it by 6 s. One
    // more result makes four; the other 25 of the 29 rows are still waiting.
    clock.advance(6s);
    EXPECT_EQ(results.value("getDelay"), "node-a https://t -1");
    EXPECT_EQ(results.size(), immediate.size() + 1);
    // Stops at 179.999 s, one millisecond short of the common limit, to show that nothing gives up
    // early. The next step reaches exactly 180 s.
    clock.advance(174s - 1ms);
    EXPECT_EQ(results.size(), immediate.size() + 1);
    clock.advance(1ms);
    // By now each task has its result or its failure; running them to the end ensures that results
    // is complete before the comparison.
    for (auto& task : running)
        runTask(std::move(task));
    for (const Op& op : table)
        EXPECT_EQ(results.value(op.name), op.silent) << op.name.toStdString();
    // The core received the deletion request but, being silent, did not carry it out.
    EXPECT_TRUE(QFile::exists(home.file("doomed.txt")));
    // Until their cleanup; the latency test's went at 6.3 s.
    EXPECT_EQ(service->pendingCount(), qsizetype(table.size()) - 1);
    // 28 entries were still pending at the limit, among them the three that nobody awaited. Their
    // cleanup comes 300 ms later, so this step must empty the list.
    clock.advance(300ms);
    EXPECT_EQ(service->pendingCount(), 0);
}

}  // namespace
