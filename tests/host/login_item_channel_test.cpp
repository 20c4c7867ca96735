/*
 * Checks that the channel passes every requested change on without looking at the present state,
 * and that a change that fails ends in the log while the next query still reports what is really
 * there. The fixture puts a counting service between the channel and the real autostart entry in a
 * temporary configuration folder, so the tests can compare the number of calls with the files left
 * behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "log_capture.h"
#include "login_item_channel.h"
#include "platform/linux/linux_launch_at_startup.h"
#include "run_task.h"
#include "temp_home.h"

using namespace ostrune;

namespace {

// The autostart entry as the login-item service, counting the changes asked of it.
class CountingLoginItems final : public LaunchAtStartupChannel {
public:
    CountingLoginItems(const QString& configDir) : entry(configDir, kProgram) {}

    QCoro::Task<std::optional<bool>> isEnabled() override { return entry.isEnabled(); }
    // Counted before the entry is touched, so a change that then fails counts as well.
    QCoro::Task<> setEnabled(bool enabled) override {
        ++sets;
        return entry.setEnabled(enabled);
    }

    static constexpr const char* kProgram = "/opt/ostrune/ostrune";
    LinuxLaunchAtStartup entry;
    int sets = 0;
};

// The order of the members matters: the service is built from the configuration path and the
// channel from the service.
struct LoginItemChannelTest : ::testing::Test {
    test::TempHome config;
    std::shared_ptr<CountingLoginItems> service =
        std::make_shared<CountingLoginItems>(config.path());
    LoginItemChannel channel{service};

    std::optional<bool> query() { return test::runTask(channel.isEnabled()); }
    void set(bool enabled) { test::runTask(channel.setEnabled(enabled)); }
    QStringList entries() const {
        return QDir(config.file(QStringLiteral("autostart"))).entryList(QDir::Files);
    }
};

TEST_F(LoginItemChannelTest, SetsWithoutComparingAndQueriesTheRealState) {
    // An empty optional would not equal false, so this asks for a definite "no" and not merely for
    // the lack of a "yes".
    EXPECT_EQ(query(), false);

    set(true);
    QFile file(service->entry.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), service->entry.entryText());
    EXPECT_TRUE(service->entry.entryText().contains(QLatin1String(CountingLoginItems::kProgram)));

    set(true);
    // Two calls although the entry already existed, yet one file: the second change rewrote the
    // entry.
    EXPECT_EQ(service->sets, 2);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("ostrune.desktop")});
    EXPECT_EQ(query(), true);

    set(false);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(query(), false);
}

TEST_F(LoginItemChannelTest, ARefusalIsLoggedNotReportedAndTheNextQueryTellsTheTruth) {
    // A file where the autostart folder belongs: the entry cannot be written.
    QFile blocker(config.file(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::LogCapture log;

    EXPECT_NO_THROW(set(true));
    EXPECT_EQ(service->sets, 1);
    const QStringList warnings = log.at(LogLevel::warning);
    // Stops the test here when the list is empty, since warnings[0] is read next.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Registering the login item failed: ")))
        << warnings[0].toStdString();
    EXPECT_EQ(query(), false);
}

}  // namespace
