#include <gtest/gtest.h>

#include <QList>

#include "platform/linux/linux_wifi_ssid_channel.h"
#include "platform/wifi_ssid_manager.h"
#include "run_task.h"

using namespace ostrune;
using test::runTask;

namespace {

// Answers every call with what the test set.
class ScriptedWifiChannel final : public WifiSsidChannel {
public:
    std::optional<QString> ssid;
    std::optional<qint64> permission;
    QStringList calls;

    QCoro::Task<std::optional<QString>> getSsid() override {
        calls.append(QStringLiteral("getSsid"));
        co_return ssid;
    }
    QCoro::Task<std::optional<qint64>> checkPermission() override {
        calls.append(QStringLiteral("checkPermission"));
        co_return permission;
    }
    QCoro::Task<std::optional<qint64>> requestPermission() override {
        calls.append(QStringLiteral("requestPermission"));
        co_return permission;
    }
};

TEST(WifiSsidManagerTest, DecodesPermissionIndexes) {
    auto channel = std::make_shared<ScriptedWifiChannel>();
    WifiSsidManager manager(channel);
    const QList<std::pair<std::optional<qint64>, WifiSsidPermission>> cases = {
        {0, WifiSsidPermission::granted},
        {1, WifiSsidPermission::denied},
        {2, WifiSsidPermission::permanentlyDenied},
        {std::nullopt, WifiSsidPermission::denied},
    };
    for (const auto& [index, expected] : cases) {
        channel->permission = index;
        EXPECT_EQ(runTask(manager.checkPermission()), expected) << index.value_or(-100);
        EXPECT_EQ(runTask(manager.requestPermission()), expected) << index.value_or(-100);
    }
    for (const qint64 bad : {qint64(7), qint64(3), qint64(-1)}) {
        channel->permission = bad;
        try {
            runTask(manager.checkPermission());
            ADD_FAILURE() << "index " << bad << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown location permission " + std::to_string(bad));
        }
        EXPECT_THROW(runTask(manager.requestPermission()), std::runtime_error);
    }
    EXPECT_EQ(channel->calls.count(QStringLiteral("requestPermission")), 7);
}

TEST(WifiSsidManagerTest, GivesTheNameOrNone) {
    auto channel = std::make_shared<ScriptedWifiChannel>();
    WifiSsidManager manager(channel);
    EXPECT_EQ(runTask(manager.getSsid()), std::nullopt);
    channel->ssid = QStringLiteral("Café 5G");
    EXPECT_EQ(runTask(manager.getSsid()), QStringLiteral("Café 5G"));
}

TEST(LinuxWifiSsidChannelTest, WithoutABusThereIsNoNameAndPermissionIsGranted) {
    LinuxWifiSsidChannel channel(QStringLiteral("unix:path=/nonexistent/ostrune-test-bus"));
    EXPECT_EQ(runTask(channel.getSsid()), std::nullopt);
    EXPECT_EQ(runTask(channel.checkPermission()), 0);
    EXPECT_EQ(runTask(channel.requestPermission()), 0);
}

}  // namespace
