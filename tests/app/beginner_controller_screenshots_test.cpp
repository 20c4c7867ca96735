// The beginner home controller's dialogs and notices in the real application under Xvfb, on a
// machine where the privileged core copy is never there: the administrator question before a
// deep switch-on, the guide after it failed, and the busy notice of a close while a switch-on
// waits for its target.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "common/async.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "models/config.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "screenshots.h"
#include "scripted_system_platform.h"

namespace ostrune::test {
namespace {

const char* kBeginnerVendor = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: HK-A2, type: ss, server: a2.example, port: 1}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [HK-A1, HK-A2]}
rules:
  - MATCH,香港节点
)";

const QString kBusy = QStringLiteral("当前操作还在处理中，请稍候");

BeginnerProxyTarget hongKong(const char* node) {
    return BeginnerProxyTarget{.groupName = QStringLiteral("香港节点"),
                               .proxyName = QString::fromLatin1(node),
                               .type = BeginnerProxyTargetType::autoCountry,
                               .countryCode = QStringLiteral("HK")};
}

// Runs a task to its end on its own; done is set once it has ended.
QCoro::Task<> runToEnd(QCoro::Task<> task, bool& done) {
    co_await std::move(task);
    done = true;
}

class BeginnerControllerScreenshotsTest : public AppFixture {
public:
    // Profile 1 on disk, current, with a daily and a deep target stored; the proxy is off.
    void storeBeginnerState() {
        {
            std::unique_ptr<Database> db = Database::atPath(home.file("database.sqlite"));
            Profile profile;
            profile.id = 1;
            profile.label = QStringLiteral("Vendor A");
            runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
            runTask(db->close());
        }
        writeFile(QStringLiteral("profiles/1.yaml"), kBeginnerVendor);
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.disclaimerAccepted = true;
        BeginnerProfilePreset preset;
        preset.daily = hongKong("HK-A1");
        preset.deep = hongKong("HK-A2");
        config.beginnerHomeProps.profiles.insert(QStringLiteral("1"), preset);
        storeConfig(config.toJson());
    }

    // The entry on a machine whose privileged core copy is never there and cannot be installed.
    Application* mountWithoutAdmin() {
        HostContext c = appContext();
        auto platform = std::make_unique<ScriptedSystemPlatform>();
        platform->ready = false;
        platform->installMakesReady = false;
        c.platform = std::move(platform);
        runTask(runAppMain(std::move(c)));
        Application* root = application();
        if (!root)
            return nullptr;
        QObject::connect(
            &root->state().statusManager()->state(), &StatusManagerState::messagesChanged, root,
            [this, root] {
                for (const CommonMessage& m : root->state().statusManager()->state().messages()) {
                    if (!toasts.contains(m.text))
                        toasts << m.text;
                }
            });
        return root;
    }

    std::shared_ptr<BeginnerHomeController> controller() {
        return rootContainer().read(beginnerHomeControllerProvider);
    }

    // The shown button of that text anywhere in the window.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }
    bool topSays(const QString& text) const {
        return topRouteTexts().join(QLatin1Char('\n')).contains(text);
    }
    void press(QPushButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        drawFrames(5);
    }
    void shot(const char* name) {
        drawFrames(30);
        EXPECT_FALSE(saveScreenshot(QStringLiteral("custom"), QString::fromLatin1(name),
                                    grabFromScreen(window))
                         .isEmpty())
            << name;
    }
};

TEST_F(BeginnerControllerScreenshotsTest, DeepAsksForTheAdministratorThenGuidesAndACloseWaits) {
    storeBeginnerState();
    ASSERT_TRUE(mountWithoutAdmin());
    ASSERT_TRUE(showAndWaitExposed(window));
    window->resize(900, 640);
    ASSERT_TRUE(settle([&] { return rootContainer().read(initProvider); }));
    drawFrames(10);

    // Deep: the administrator question with its two answers.
    bool deepDone = false;
    auto deep = runToEnd(controller()->applyMode(BeginnerHomeMode::deep, {}), deepDone);
    ASSERT_TRUE(settle([&] {
        return topSays(QStringLiteral("深度代理需要管理员权限")) && button(QStringLiteral("继续"));
    }));
    EXPECT_TRUE(button(QStringLiteral("取消")));
    EXPECT_TRUE(topSays(QStringLiteral("需要管理员权限")));
    shot("beginner_deep_admin_dialog");

    // Continuing fails to authorise here: the guide follows, with only its acknowledgement.
    press(button(QStringLiteral("继续")));
    ASSERT_TRUE(settle([&] {
        return topSays(QStringLiteral("深度代理未能开启")) && button(QStringLiteral("知道了"));
    }));
    EXPECT_FALSE(button(QStringLiteral("取消")));
    EXPECT_FALSE(rootContainer().read(realTunEnableProvider));
    shot("beginner_deep_permission_guide");
    press(button(QStringLiteral("知道了")));
    ASSERT_TRUE(settle([&] { return deepDone && !topSays(QStringLiteral("深度代理未能开启")); }));
    runTask(std::move(deep));

    // Daily without a stored target opens the picker; a close meanwhile is refused.
    rootContainer().read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps props) {
        BeginnerProfilePreset preset = props.profiles.value(QStringLiteral("1"));
        preset.daily.reset();
        props.profiles.insert(QStringLiteral("1"), preset);
        return props;
    });
    Completer<Unit> picking;
    int picks = 0;
    const BeginnerHomeController::TargetPicker picker =
        [&](BeginnerHomeMode) -> QCoro::Task<std::optional<BeginnerProxyTarget>> {
        ++picks;
        QCoro::Task<Unit> held = picking.future();
        co_await std::move(held);
        co_return std::nullopt;
    };
    bool dailyDone = false;
    auto daily = runToEnd(controller()->applyMode(BeginnerHomeMode::daily, picker), dailyDone);
    ASSERT_TRUE(settle([&] { return picks == 1; }));
    const bool wasStarted = rootContainer().read(isStartProvider);
    bool closeDone = false;
    auto closing = runToEnd(controller()->closeProxy(), closeDone);
    ASSERT_TRUE(settle([&] { return closeDone && toasts.contains(kBusy); }));
    EXPECT_EQ(rootContainer().read(isStartProvider), wasStarted);
    shot("beginner_busy_toast");

    // The picker closes without a choice: nothing more happens.
    picking.complete(Unit{});
    ASSERT_TRUE(settle([&] { return dailyDone; }));
    runTask(std::move(daily));
    runTask(std::move(closing));
    EXPECT_FALSE(rootContainer().read(beginnerApplyPendingProvider));
    EXPECT_FALSE(rootContainer()
                     .read(beginnerHomeProvider)
                     .profiles.value(QStringLiteral("1"))
                     .daily.has_value());
}

}  // namespace
}  // namespace ostrune::test
