// The background jobs and the member sorting they use.

#include "core/tasks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "common/app_path.h"
#include "models/record_json.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using ostrune::test::runTask;
using json = nlohmann::ordered_json;

namespace {

// Plain entries get no "all" key. The default type is not a group type, so toGroupsTask must use
// them as members only.
json node(const char* name, const char* type = "Shadowsocks") {
    return json{{"name", name}, {"type", type}};
}

// Keys in extra are added last and replace equal ones, which is how a case sets now or hidden.
json group(const char* name, const char* type, json all, json extra = json::object()) {
    json out = {{"name", name}, {"type", type}, {"all", std::move(all)}};
    out.update(extra);
    return out;
}

// Entries are keyed by their own name while order is passed separately, so a case can list a name
// that has no entry, such as "nowhere" below.
ProxiesData proxiesData(const json& entries, const QStringList& order) {
    ProxiesData data;
    for (const auto& entry : entries)
        data.proxies.insert(QString::fromStdString(entry["name"].get<std::string>()),
                            JsonValue(entry));
    data.all = order;
    return data;
}

// Renders a group as one string, for example "Proxy[b,a,Auto]", so that a single comparison covers
// the name, the members and their order.
QString members(const Group& group) {
    QStringList names;
    for (const Proxy& member : group.all)
        names << member.name;
    return group.name + "[" + names.join(",") + "]";
}

QStringList shown(const QList<Group>& groups) {
    QStringList out;
    for (const Group& g : groups)
        out << members(g);
    return out;
}

TEST(ToGroupsTask, KeepsGroupsInTheCoreOrderWithTheirKnownMembers) {
    ComputeGroupsState state;
    // "gone" is a member without an entry and "nowhere" an ordered name without one. Both must
    // drop out silently instead of failing the job.
    state.proxiesData = proxiesData(
        json::array({node("DIRECT", "Direct"), node("a"), node("b"),
                     group("Proxy", "Selector", {"b", "gone", "a", "Auto"}, {{"now", "b"}}),
                     group("GLOBAL", "Selector", {"Proxy", "DIRECT"}),
                     group("Auto", "URLTest", {"a", "b"}, {{"hidden", true}}),
                     group("Odd", "select", {"a"})}),
        {"DIRECT", "a", "Proxy", "GLOBAL", "b", "Auto", "Odd", "nowhere"});
    const QList<Group> groups = runTask(toGroupsTask(state));
    // Only the core's group type names count; GLOBAL and hidden groups stay where they are.
    EXPECT_EQ(shown(groups), (QStringList{"Proxy[b,a,Auto]", "GLOBAL[Proxy,DIRECT]", "Auto[a,b]"}));
    EXPECT_EQ(groups[0].now, "b");
    // A member that is itself a group is resolved through the same map, so Auto brings its own
    // type along.
    EXPECT_EQ(groups[0].all[2].type, "URLTest");
    EXPECT_EQ(groups[2].hidden, true);

    // Sorting turns b, a, Auto into Auto, a, b. Reading with value(0) gives an empty string if no
    // group came back, so the check fails instead of crashing.
    state.sortType = ProxiesSortType::name;
    EXPECT_EQ(shown(runTask(toGroupsTask(state))).value(0), "Proxy[Auto,a,b]");

    state.proxiesData.proxies.clear();
    EXPECT_TRUE(runTask(toGroupsTask(state)).isEmpty());  // names in "all" alone give nothing
}

TEST(ToGroupsTask, AnEntryThatIsNoGroupFailsTheJob) {
    ComputeGroupsState state;
    state.proxiesData = proxiesData(
        json::array({json{{"name", "Broken"}, {"type", "Selector"}, {"all", json::array({"a"})}},
                     node("a")}),
        {"Broken"});
    // The entry is replaced only now because proxiesData itself reads the name to build the key.
    // The order still lists "Broken", so the job reaches the bad entry.
    state.proxiesData.proxies["Broken"] = JsonValue(json{{"type", "Selector"}});  // no name
    EXPECT_THROW(runTask(toGroupsTask(state)), std::exception);
}

TEST(DecodeJSONTask, DecodesOnAWorkerAndChecksTheKind) {
    EXPECT_EQ(runTask(decodeJSONTask(R"({"a": [1, 2]})", JsonKind::object)), json({{"a", {1, 2}}}));
    EXPECT_EQ(runTask(decodeJSONTask("\"text\"")), json("text"));
    EXPECT_THROW(runTask(decodeJSONTask("{\"a\":")), std::exception);
    // The message matters here, not just the throw, so the exception is caught by hand.
    // ADD_FAILURE is reached only when nothing was thrown.
    try {
        runTask(decodeJSONTask("[1]", JsonKind::object));
        ADD_FAILURE() << "a list is not an object";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "type 'an array' is not an object");
    }
    // The text is 60,004 characters long: 60,000 letters, two quotes and two brackets. The check
    // below counts only the letters of the decoded element.
    const QString big = "[\"" + QString(60000, 'x') + "\"]";
    EXPECT_EQ(
        runTask(StringExtension::commonToJSON(big, JsonKind::array))[0].get<std::string>().size(),
        60000u);
    // Without its last character the array is never closed, so a parse error must reach the caller
    // for large text too.
    EXPECT_THROW(runTask(StringExtension::commonToJSON(big.chopped(1))), std::exception);
}

TEST(EncodeTasks, LogsAreJoinedLineByLineAndYamlComesFromTheWriter) {
    // No logs give an empty text, not a lone line break.
    EXPECT_EQ(runTask(encodeLogsTask({})), "");
    const QList<Log> logs = {Log{LogLevel::info, "one", "2026-01-15 10:00:00"},
                             Log{LogLevel::error, "two", "2026-01-15 10:00:01"}};
    // The line break stands between entries only; none follows the last one.
    EXPECT_EQ(runTask(encodeLogsTask(logs)),
              "Log(logLevel: LogLevel.info, payload: one, dateTime: 2026-01-15 10:00:00)\n"
              "Log(logLevel: LogLevel.error, payload: two, dateTime: 2026-01-15 10:00:01)");
    // The ordered JSON type keeps keys as inserted, so the expected text can fix their order.
    // Strings come out quoted, numbers bare.
    EXPECT_EQ(runTask(encodeYamlTask(json{{"mixed-port", 7890}, {"mode", "rule"}})),
              "mixed-port: 7890\nmode: \"rule\"\n");
    // The byte 0xFF never occurs in valid UTF-8, so the job has to fail rather than write a
    // damaged file.
    EXPECT_THROW(runTask(encodeYamlTask(json{{"bad", "\xff"}})), std::exception);
}

// The five folders are all the temporary home, so home.file() yields the same paths the job
// reports. The home is declared before paths because the initializer reads it.
struct ShakingTest : ::testing::Test {
    test::TempHome home;
    AppPath paths{AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()}};

    void SetUp() override { setAppPath(&paths); }
    void TearDown() override { setAppPath(nullptr); }

    // A failed ASSERT leaves only this helper; the calling test would go on without the file.
    void touch(const QString& relative) {
        QDir().mkpath(QFileInfo(home.file(relative)).absolutePath());
        QFile file(home.file(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};

// A cutoff one second ahead makes files the test has just created count as older than the start.
QDateTime later() {
    return QDateTime::currentDateTime().addSecs(1);
}

TEST_F(ShakingTest, ReportsFilesWhoseNameIsNoKnownId) {
    touch("profiles/12.yaml");
    touch("profiles/13.yaml");
    touch("profiles/notes.txt");
    // The name begins with the known id 12 but is not exactly its file name, so it is reported.
    touch("profiles/12.yaml.bak");
    touch("profiles/providers/12/proxies/abc");  // a folder per profile: never reported
    touch("profiles/providers/stray.yaml");
    touch("scripts/5.js");
    touch("scripts/6.js");
    // 99 is no known id, yet the link is missing from the expected list: links are not reported.
    ASSERT_TRUE(QFile::link(home.file("profiles/notes.txt"), home.file("profiles/99.yaml")));
    const QStringList orphans = runTask(shakingProfileTask({12}, {5}, later()));
    EXPECT_EQ(orphans,
              (QStringList{home.file("profiles/12.yaml.bak"), home.file("profiles/13.yaml"),
                           home.file("profiles/notes.txt"),
                           home.file("profiles/providers/stray.yaml"), home.file("scripts/6.js")}));
}

// A file modified once the prune began may be a profile or script being saved.
TEST_F(ShakingTest, FilesNewerThanTheStartAreLeftAlone) {
    touch("profiles/12.yaml");
    touch("profiles/13.yaml");
    // The cutoff lies a minute back. Profile 12 is dated another minute earlier, while 13 keeps
    // its fresh time and so escapes, although no id is known.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60);
    QFile old(home.file("profiles/12.yaml"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(start.addSecs(-60), QFileDevice::FileModificationTime));
    old.close();
    EXPECT_EQ(runTask(shakingProfileTask({}, {}, start)),
              QStringList{home.file("profiles/12.yaml")});
}

TEST_F(ShakingTest, OwnersStoredSinceTheScanKeepTheirFiles) {
    const QString scripts = home.file("scripts");
    // None of these files is created, so the answer rests on the paths alone.
    const QStringList found{home.file("profiles/7.yaml"), home.file("profiles/providers/7.yaml"),
                            home.file("profiles/notes.txt"), scripts + "/7.js", scripts + "/8.js"};
    // Profile 7 and script 8 were stored meanwhile; a script id owns no profile file.
    EXPECT_EQ(_stillOrphaned(found, scripts, {7}, {8}),
              (QStringList{home.file("profiles/notes.txt"), scripts + "/7.js"}));
    // With no owners stored, the list comes back whole and in the same order.
    EXPECT_EQ(_stillOrphaned(found, scripts, {}, {}), found);
}

TEST_F(ShakingTest, MissingFoldersAreEmptyAndAnUnreadableOneFailsTheJob) {
    // No file has been made yet, so absent folders must read as empty, not as errors.
    EXPECT_TRUE(runTask(shakingProfileTask({}, {}, later())).isEmpty());
    touch("scripts/1.js");
    // Write permission alone takes away the right to list the folder. Some accounts can read it
    // regardless, hence the skip below.
    QFile::setPermissions(home.file("scripts"), QFileDevice::WriteOwner);
    if (QFileInfo(home.file("scripts")).isReadable())
        GTEST_SKIP() << "running with rights that read any folder";
    EXPECT_THROW(runTask(shakingProfileTask({}, {}, later())), std::exception);
    // Gives the rights back so that the folder can be listed and removed again.
    QFile::setPermissions(home.file("scripts"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
