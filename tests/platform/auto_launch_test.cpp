/*
 * Tests switching launch at login on and off, first against a scripted channel, then against the
 * Linux channel that writes a desktop entry into a temporary home. AutoLaunch asks its channel for
 * the state and calls setEnabled only when the answer differs from the wanted one; with no answer
 * it throws. parseExec undoes the encoding of an Exec value, so the Linux tests can compare paths
 * instead of encoded text. Tasks go through runTask, which hands back their result or exception.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/auto_launch.h"
#include "platform/linux/linux_launch_at_startup.h"
#include "print.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;
using test::runTask;

namespace {

// The host's login item, scripted: "isEnabled" answers what the test set.
class FakeLaunchChannel final : public LaunchAtStartupChannel {
public:
    // Three states: true, false, and nullopt for a host that gives no answer. It starts as false,
    // so a new channel counts as switched off.
    std::optional<bool> enabled = false;
    QList<bool> sets;
    int queries = 0;

    QCoro::Task<std::optional<bool>> isEnabled() override {
        ++queries;
        co_return enabled;
    }
    QCoro::Task<> setEnabled(bool value) override {
        sets.append(value);
        enabled = value;
        co_return;
    }
};

TEST(AutoLaunchTest, SwitchesOnlyWhenTheStateDiffers) {
    struct Case {
        bool enabled;
        bool wanted;
        QList<bool> sets;
    };
    const QList<Case> cases = {
        {true, true, {}},
        {false, false, {}},
        {false, true, {true}},
        {true, false, {false}},
    };
    for (const Case& c : cases) {
        auto channel = std::make_shared<FakeLaunchChannel>();
        channel->enabled = c.enabled;
        AutoLaunch autoLaunch(channel);
        runTask(autoLaunch.updateStatus(c.wanted));
        EXPECT_EQ(channel->sets, c.sets) << c.enabled << " -> " << c.wanted;
        EXPECT_EQ(channel->enabled, c.wanted);
    }

    // enable and disable read again and give true either way.
    auto channel = std::make_shared<FakeLaunchChannel>();
    AutoLaunch autoLaunch(channel);
    EXPECT_TRUE(runTask(autoLaunch.disable()));
    EXPECT_TRUE(runTask(autoLaunch.enable()));
    EXPECT_TRUE(runTask(autoLaunch.enable()));
    EXPECT_EQ(channel->sets, QList<bool>{true});
    // One read per call: disable finds false and writes nothing, the first enable finds false and
    // writes true, the second finds true and writes nothing. That makes three queries and one
    // write.
    EXPECT_EQ(channel->queries, 3);
}

TEST(AutoLaunchTest, NoAnswerFailsAndSetsNothing) {
    auto channel = std::make_shared<FakeLaunchChannel>();
    channel->enabled = std::nullopt;
    AutoLaunch autoLaunch(channel);
    EXPECT_THROW(runTask(autoLaunch.isEnable()), std::runtime_error);
    EXPECT_THROW(runTask(autoLaunch.updateStatus(true)), std::runtime_error);
    EXPECT_THROW(runTask(autoLaunch.enable()), std::runtime_error);
    EXPECT_THROW(runTask(autoLaunch.disable()), std::runtime_error);
    // The exception comes before any write, so an unknown state is left as it is, whichever value
    // was wanted.
    EXPECT_TRUE(channel->sets.isEmpty());
}

// Reads an Exec value back as a desktop launcher does: the value's escapes first, then the
// quoting of arguments, then %% to %.
QStringList parseExec(const QString& value) {
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        // An escape without a meaning of its own gives the character itself, so a double backslash
        // becomes one. A backslash in a quoted path is thus written as four: this pass leaves two,
        // the quoting pass one.
        text += next == u's'   ? QChar(u' ')
                : next == u'n' ? QChar(u'\n')
                : next == u't' ? QChar(u'\t')
                : next == u'r' ? QChar(u'\r')
                               : next;
    }
    QStringList arguments;
    QString current;
    // inArgument is kept apart from current because a pair of quotes with nothing between them is
    // still an argument, though an empty one.
    bool quoted = false, inArgument = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < text.size()) {
                const QChar next = text[++i];
                EXPECT_TRUE(QStringLiteral("\"`$\\").contains(next)) << "stray escape";
                current += next;
            } else {
                EXPECT_FALSE(c == u'`' || c == u'$') << "unescaped reserved character";
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote";
    if (inArgument)
        arguments.append(current);
    for (QString& argument : arguments) {
        // Pairs are taken out of a copy first, so a percent sign left over stands alone. 100%%
        // passes and becomes 100%, while 100% would fail.
        EXPECT_FALSE(QString(argument).replace(QStringLiteral("%%"), QString()).contains(u'%'))
            << "a field code would be expanded";
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

TEST(LinuxLaunchAtStartupTest, ExecLineKeepsAnyPathAsOneArgument) {
    const QStringList paths = {
        "/opt/Ostrune/ostrune",
        "/home/a b/My Apps/ostrune",
        "/tmp/it's \"quoted\"/ostrune",
        "/tmp/back\\slash/$HOME/`id`/100%/ostrune",
        "/tmp/tab\there/new\nline/ostrune",
    };
    for (const QString& path : paths) {
        const QString value = LinuxLaunchAtStartup::execArgument(path);
        // The entry is read line by line, so a raw newline would cut the Exec value short; it has
        // to be written as an escape.
        EXPECT_FALSE(value.contains(u'\n')) << value.toStdString();
        EXPECT_EQ(parseExec(value), QStringList{path}) << value.toStdString();
    }
}

TEST(LinuxLaunchAtStartupTest, EntryAppearsAndDisappears) {
    test::TempHome home;
    const QString program = home.file("My Apps/it's/ostrune");
    LinuxLaunchAtStartup channel(home.file("config"), program);
    const QString entry = home.file("config/autostart/ostrune.desktop");
    EXPECT_EQ(channel.entryPath(), entry);
    EXPECT_EQ(runTask(channel.isEnabled()), false);

    runTask(channel.setEnabled(true));
    EXPECT_EQ(runTask(channel.isEnabled()), true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    const auto exec = std::find_if(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.startsWith("Exec="); });
    ASSERT_NE(exec, lines.end());
    EXPECT_EQ(parseExec(exec->mid(5)), QStringList{program});
    // Hidden is included so that a leftover temporary file with a leading dot would be listed too.
    EXPECT_EQ(QDir(home.file("config/autostart")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"ostrune.desktop"})
        << "written in place, no temporary file left";

    // Through AutoLaunch, the way the application uses it.
    AutoLaunch autoLaunch(std::make_shared<LinuxLaunchAtStartup>(home.file("config"), program));
    // This new channel shares only the two paths with the first one, yet it finds launch at
    // startup enabled: the state lives in the entry on disk.
    runTask(autoLaunch.updateStatus(false));
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(runTask(autoLaunch.isEnable()));
    runTask(autoLaunch.updateStatus(true));
    EXPECT_TRUE(QFileInfo::exists(entry));
}

}  // namespace
