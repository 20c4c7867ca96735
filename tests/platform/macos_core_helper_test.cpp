/*
 * Checks when the privileged copy of the core counts as ready, and that the script which installs
 * it keeps its meaning for whatever paths it is given. Readiness is tested with a real directory
 * layout on disk, while a fake runner supplies the output of ls, stat and cmp. The install tests
 * build text without running it: they compare it with golden files, let real shells parse it, and
 * take the quoting apart again to see that the original words come back. Values that quoting is
 * not meant to carry must raise an error instead.
 */
#include "platform/macos/macos_core_helper.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <optional>

#include "core_layout.h"
#include "fake_process_runner.h"
#include "run_task.h"
#include "shell.h"
#include "test_paths.h"

using namespace ostrune;
using test::CoreLayout;
using test::FakeProcessRunner;
using test::runTask;

namespace {

const QString kAppCore = QStringLiteral("/Applications/Ostrune.app/Contents/MacOS/QuellixCore");
const QString kTeam = QStringLiteral("ABCDE12345");

// A file that cannot be opened yields a marker text, so the comparison fails with a readable
// reason instead of passing against an empty string.
QString golden(const char* name) {
    QFile file(
        ostrune::test::sourcePath(QStringLiteral("tests/platform/data/") + QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden file>");
    return QString::fromUtf8(file.readAll());
}

// Reads an AppleScript string literal back; none when it is not exactly one literal.
std::optional<QString> readAppleScriptString(const QString& literal) {
    // Two characters are the least a literal can have, its opening and closing quote; a single
    // quote character would otherwise pass as both.
    if (literal.size() < 2 || !literal.startsWith('"') || !literal.endsWith('"'))
        return {};
    QString text;
    for (qsizetype i = 1; i < literal.size() - 1; ++i) {
        const QChar c = literal[i];
        if (c == '"')
            return {};  // an unescaped quote would end the literal early
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash needs a partner before the closing quote. In the four characters "a\" the
        // backslash is at index 2, the step leads to index 3, which is the closing quote, and the
        // literal is refused.
        if (++i >= literal.size() - 1)
            return {};
        const QChar e = literal[i];
        if (e == 'n') {
            text += '\n';
        } else if (e == '"' || e == '\\') {
            text += e;
        } else {
            return {};
        }
    }
    return text;
}

// The option -n makes a shell parse the script without executing it, so nothing is installed here.
// It proves syntax alone; the words a command receives are checked by shellWords.
bool shellAccepts(const QString& script) {
    // Debian's sh is dash; macOS runs "do shell script" with a bash-based sh.
    for (const QString& shell : {QStringLiteral("/bin/sh"), QStringLiteral("/bin/bash")}) {
        // Bash accepts more than sh does, so it is put into its POSIX mode to come closer to how
        // it acts when started as sh.
        const QStringList args =
            shell.endsWith("bash") ? QStringList{"--posix", "-n"} : QStringList{"-n"};
        const test::ShellRun run = test::runShell(shell, args, script.toUtf8());
        if (run.exitCode != 0) {
            ADD_FAILURE() << shell.toStdString() << ": " << run.err.toStdString();
            return false;
        }
    }
    return true;
}

// The words a real shell makes of one script line whose command is replaced by printf.
QStringList shellWords(const QString& script, const QString& command) {
    for (const QString& line : script.split('\n')) {
        // The space after the command keeps a longer command with the same beginning from
        // matching. The first matching line is used, and a script without one gives an empty list.
        if (!line.startsWith(command + ' '))
            continue;
        // The shell does the real expansion, with tmp preset to /T, so a word written with that
        // variable comes out under /T. The words are separated by null characters because an
        // argument can hold spaces and line feeds but never a null.
        const QString probe =
            QStringLiteral("tmp=/T; printf '%s\\0' ") + line.mid(command.size() + 1);
        const test::ShellRun run = test::runShell("/bin/sh", {"-c", probe});
        QStringList words = QString::fromUtf8(run.out).split(QChar(0));
        // Each word is followed by a null, so splitting leaves an empty piece at the end: two
        // words give three pieces.
        words.removeLast();
        return words;
    }
    return {};
}

struct MacosCoreHelperTest : ::testing::Test {
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>();
    CoreLayout layout;

    // Makes a new helper on each call, but they share the fixture's runner, so the calls of all of
    // them are recorded in one place.
    MacosCoreHelper helper() const {
        return MacosCoreHelper(layout.corePath(), layout.privilegedPath(), runner, kTeam);
    }
};

TEST_F(MacosCoreHelperTest, ReadyCopyRunsTheChecksInOrder) {
    layout.installCopy();
    runner->setHandler([this](const auto& call) { return layout.answer(call); });
    EXPECT_TRUE(runTask(helper().isReady()));
    const QString dir = layout.dir();
    const QString copy = layout.privilegedPath();
    // The directory is examined before the copy, each by ls and then stat, and the bytes are
    // compared last. Adding, dropping or swapping a check breaks this list.
    const QList<FakeProcessRunner::Call> expected = {
        {"/bin/ls", {"-lde", dir}},
        {"/usr/bin/stat", {"-f", "%u:%p", dir}},
        {"/bin/ls", {"-lde", copy}},
        {"/usr/bin/stat", {"-f", "%u:%p", copy}},
        {"/usr/bin/cmp", {"-s", layout.corePath(), copy}},
    };
    EXPECT_EQ(runner->calls(), expected);
}

TEST_F(MacosCoreHelperTest, IsReadyOverToolOutputsAndLinks) {
    // Each row starts from a valid installation and arrange changes one thing in it, so a false
    // result can be traced to that change.
    struct Case {
        const char* name;
        std::function<void(CoreLayout&)> arrange;
        bool ready;
    };
    // With -e, ls prints access-control entries on lines of their own below the file's line. A
    // second line with content is therefore enough to refuse, even for an entry like this one that
    // denies something.
    const auto twoLines =
        QStringLiteral("-rwsr-xr-x  1 root  wheel  9 x\n 0: group:staff deny write\n");
    // The stat rows have the form owner:mode with the mode in octal. In 0:104755 the owner is
    // root, 10 marks a regular file, 4 is setuid and 755 the permissions. So 104775 adds write for
    // the group, 104757 adds it for others, 100755 loses setuid, 104750 takes execution from
    // others, and 104758 holds a digit that octal does not have.
    const std::vector<Case> cases = {
        {"genuine copy", [](CoreLayout&) {}, true},
        {"trailing blanks after the one line",
         [](CoreLayout& l) { l.lsCopy.standardOutput += QStringLiteral("  \n\n"); }, true},
        {"copy is a link to a valid copy",
         [](CoreLayout& l) {
             // The file behind the link is still the valid copy, so the link itself is the one
             // reason left to refuse it.
             QFile::rename(l.privilegedPath(), l.dir() + "/real");
             CoreLayout::link(l.dir() + "/real", l.privilegedPath());
         },
         false},
        {"directory is a link",
         [](CoreLayout& l) {
             // Here the copy is an ordinary file inside a linked directory, so testing the last
             // part of the path for a link would not be enough.
             QFile::rename(l.dir(), l.root() + "/elsewhere");
             CoreLayout::link(l.root() + "/elsewhere", l.dir());
         },
         false},
        {"copy is a directory",
         [](CoreLayout& l) {
             QFile::remove(l.privilegedPath());
             QDir().mkpath(l.privilegedPath());
         },
         false},
        {"copy missing", [](CoreLayout& l) { QFile::remove(l.privilegedPath()); }, false},
        {"directory has an access-control entry",
         [&](CoreLayout& l) { l.lsDir.standardOutput = twoLines; }, false},
        {"copy has an access-control entry",
         [&](CoreLayout& l) { l.lsCopy.standardOutput = twoLines; }, false},
        {"ls lists nothing", [](CoreLayout& l) { l.lsCopy.standardOutput.clear(); }, false},
        {"ls fails", [](CoreLayout& l) { l.lsDir.exitCode = 1; }, false},
        {"stat fails", [](CoreLayout& l) { l.statCopy.exitCode = 1; }, false},
        {"copy owned by a user", [](CoreLayout& l) { l.statCopy.standardOutput = "501:104755"; },
         false},
        {"directory owned by a user", [](CoreLayout& l) { l.statDir.standardOutput = "501:40755"; },
         false},
        {"copy group-writable", [](CoreLayout& l) { l.statCopy.standardOutput = "0:104775"; },
         false},
        {"copy writable by others", [](CoreLayout& l) { l.statCopy.standardOutput = "0:104757"; },
         false},
        {"directory group-writable", [](CoreLayout& l) { l.statDir.standardOutput = "0:40775"; },
         false},
        {"copy without setuid", [](CoreLayout& l) { l.statCopy.standardOutput = "0:100755"; },
         false},
        {"copy not executable by all",
         [](CoreLayout& l) { l.statCopy.standardOutput = "0:104750"; }, false},
        {"mode missing", [](CoreLayout& l) { l.statCopy.standardOutput = "0:"; }, false},
        {"mode not octal", [](CoreLayout& l) { l.statCopy.standardOutput = "0:104758"; }, false},
        {"three parts", [](CoreLayout& l) { l.statCopy.standardOutput = "0:104755:1"; }, false},
        {"empty stat output", [](CoreLayout& l) { l.statDir.standardOutput.clear(); }, false},
        {"bytes differ", [](CoreLayout& l) { CoreLayout::writeFile(l.corePath(), "core v2"); },
         false},
        {"cmp cannot start",
         [](CoreLayout& l) { l.missingProgram = QStringLiteral("/usr/bin/cmp"); }, false},
        {"ls cannot start", [](CoreLayout& l) { l.missingProgram = QStringLiteral("/bin/ls"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layout for each row keeps renames, links and altered tool outputs from reaching
        // the next one.
        CoreLayout fresh;
        fresh.installCopy();
        // Must come after installCopy, since the rows rename, remove or rewrite files that it put
        // there.
        c.arrange(fresh);
        auto tools = std::make_shared<FakeProcessRunner>();
        tools->setHandler([&fresh](const auto& call) { return fresh.answer(call); });
        const MacosCoreHelper h(fresh.corePath(), fresh.privilegedPath(), tools, kTeam);
        EXPECT_EQ(runTask(h.isReady()), c.ready);
    }
}

TEST_F(MacosCoreHelperTest, LinksAreRefusedBeforeAnyToolRuns) {
    layout.installCopy();
    QFile::rename(layout.privilegedPath(), layout.dir() + "/real");
    CoreLayout::link(layout.dir() + "/real", layout.privilegedPath());
    runner->setHandler([this](const auto& call) { return layout.answer(call); });
    EXPECT_FALSE(runTask(helper().isReady()));
    // An empty call list shows that the link test is made without a tool and comes first;
    // otherwise ls and stat would be on record.
    EXPECT_TRUE(runner->calls().isEmpty());
}

TEST_F(MacosCoreHelperTest, UnexpectedFailureOfATool) {
    layout.installCopy();
    // In the table above a tool that cannot start just makes the copy not ready. An error of
    // another kind must not be turned into that answer, so it has to reach the caller.
    runner->setHandler([](const auto&) -> ProcessResult { throw std::runtime_error("boom"); });
    EXPECT_THROW(runTask(helper().isReady()), std::runtime_error);
}

TEST(MacosInstallScript, MatchesGoldenTextAndParses) {
    // The runner may be null here because building the script text starts no process.
    const MacosCoreHelper helper(kAppCore, QString::fromLatin1(kPrivilegedCorePath), nullptr,
                                 kTeam);
    const QString script = helper.installCommand();
    EXPECT_EQ(script, golden("install_script.golden"));
    EXPECT_TRUE(shellAccepts(script));
    EXPECT_EQ(helper.appleScript(), golden("install_applescript.golden"));
}

TEST(MacosInstallScript, QuoteTable) {
    // Nothing is special to a shell inside single quotes except the single quote itself. For it's
    // the quoting closes after it, adds an escaped quote and opens again for the s, which gives
    // 'it'\''s'. The empty text must become a pair of quotes, or the argument would vanish from
    // the command line.
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "''"},
        {"abc", "'abc'"},
        {"/Users/me/Ostrune.app", "'/Users/me/Ostrune.app'"},
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"''", "''\\'''\\'''"},
        {"$(id) `id` \"x\" \\", "'$(id) `id` \"x\" \\'"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(MacosCoreHelper::_quote(text), quoted) << text.toStdString();
    }
}

TEST(MacosInstallScript, QuotedWordsSurviveARealShell) {
    const QStringList hostile = {
        "a b",          "it's",   "'",  "'\\''",      "$(touch /tmp/x)", "`id`",
        "; rm -rf / #", "\"",     "\\", "trailing\\", "$HOME",           "*?[a]",
        "a\nb",         "路径 ü", "-n", "%s %1",
    };
    for (const QString& text : hostile) {
        // The format is fixed to %s and the tested text follows as data, so entries such as -n or
        // "%s %1" are printed as they are and not read as an option or a format.
        const QString probe = "printf '%s' " + MacosCoreHelper::_quote(text);
        const test::ShellRun run = test::runShell("/bin/sh", {"-c", probe});
        EXPECT_EQ(QString::fromUtf8(run.out), text) << text.toStdString();
    }
}

// The paths pass through two quotings, first for the shell and then for the AppleScript literal
// around the whole script. Each layer is undone separately, so a failure shows which one is at
// fault.
TEST(MacosInstallScript, HostilePathsStayOneWordThroughBothLayers) {
    const QString core = "/Users/o'brien/$(reboot)/`id`/\"q\" \\x/%1 ;|&/Ostrune.app/QuellixCore";
    const QString copy = "/Library/Helper Tools'/x\"y/com.pelmark.ostrune.core";
    const MacosCoreHelper helper(core, copy, nullptr, kTeam);
    const QString script = helper.installCommand();
    EXPECT_TRUE(shellAccepts(script));
    // The source path must arrive as exactly one word; /T/core is the script's temporary file with
    // tmp set by shellWords.
    EXPECT_EQ(shellWords(script, "/bin/cp"), (QStringList{core, "/T/core"}));
    EXPECT_EQ(shellWords(script, "/bin/mv"), (QStringList{"-f", "/T/core", copy}));
    EXPECT_EQ(shellWords(script, "/usr/bin/codesign"),
              (QStringList{"--verify", "--strict", "-R", helper.codeSignRequirement(), "/T/core"}));

    const QString prefix = "do shell script ";
    const QString suffix = " with administrator privileges";
    const QString apple = helper.appleScript();
    // The cut below relies on both ends being present, so the test stops here if either is
    // missing.
    ASSERT_TRUE(apple.startsWith(prefix) && apple.endsWith(suffix));
    const auto literal = apple.mid(prefix.size(), apple.size() - prefix.size() - suffix.size());
    // Undoing the AppleScript escapes must give back the shell script character for character.
    EXPECT_EQ(readAppleScriptString(literal), std::optional<QString>(script));
}

TEST(MacosInstallScript, RefusesValuesThatCouldChangeTheScript) {
    const QString copy = QString::fromLatin1(kPrivilegedCorePath);
    struct Case {
        const char* name;
        QString core;
        QString privileged;
        QString team;
    };
    // In the control character rows the y after the escape matters: it is no hex digit, so it ends
    // the escape, whereas a letter from a to f would be taken into it. The last team has ten
    // characters like a valid one, so length alone does not refuse it.
    const std::vector<Case> cases = {
        {"relative core", "Ostrune.app/QuellixCore", copy, kTeam},
        {"core read as an option", "-rf", copy, kTeam},
        {"line feed in core", "/Apps/a\nb/QuellixCore", copy, kTeam},
        {"carriage return in core", "/Apps/a\rb/QuellixCore", copy, kTeam},
        {"control character in copy", kAppCore, "/Library/x\x01y/core", kTeam},
        {"delete character", kAppCore, "/Library/x\x7fy/core", kTeam},
        {"relative copy", kAppCore, "core", kTeam},
        {"short team", kAppCore, copy, "ABCDE1234"},
        {"lower-case team", kAppCore, copy, "abcde12345"},
        {"team with a quote", kAppCore, copy, "ABCDE1234\""},
    };
    for (const Case& c : cases) {
        const MacosCoreHelper helper(c.core, c.privileged, nullptr, c.team);
        // Both ways to get the text must refuse the value, since a caller may use either of them.
        EXPECT_THROW(helper.installCommand(), UnsafeScriptValue) << c.name;
        EXPECT_THROW(helper.appleScript(), UnsafeScriptValue) << c.name;
    }
    // The escaping function refuses a tab by itself, without relying on the checks made for the
    // paths.
    EXPECT_THROW(appleScriptString("a\tb"), UnsafeScriptValue);
}

TEST(MacosInstallScript, BuildSettingTeamIdIsWellFormed) {
    // The team argument is left out, so the helper falls back on the team id of the build, which
    // must pass the same checks as the ones given above.
    const MacosCoreHelper helper(kAppCore, QString::fromLatin1(kPrivilegedCorePath), nullptr);
    EXPECT_EQ(codeSignTeamId().size(), 10);
    EXPECT_NO_THROW(helper.installCommand());
    EXPECT_TRUE(helper.codeSignRequirement().contains("\"" + codeSignTeamId() + "\""));
}

}  // namespace
