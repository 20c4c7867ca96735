// Opening the core's control interface: only through a new configuration that carries the
// installation's secret, which stays out of the log; a store that fails stops the apply.
#include <gtest/gtest.h>

#include <QFile>

#include "actions/controller_secret.h"
#include "fake_stores.h"
#include "log_capture.h"
#include "setup_core_fixture.h"
#include "storage/credential_store.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Checks that the control interface is opened by a full setup with a secret and not by an update
// of the running core. Each scenario applies a profile once, switches the interface on through
// openController, and then compares the number of setups, the requests sent and config.yaml with
// the state before. The credential store and the log capture belong to the fixture, so a test can
// make the store fail or search the log for the secret.
class ControllerSecretTest : public SetupCoreFixture {
protected:
    MemoryCredentialStore store;
    LogCapture log;

    // The store is registered after the base setup, so it is the one in place when the test
    // begins.
    void SetUp() override {
        SetupCoreFixture::SetUp();
        setCredentialStore(&store);
    }
    // The base is taken down while the store is still registered. The pointer is then cleared,
    // because the store is a member and goes away with the fixture.
    void TearDown() override {
        SetupCoreFixture::TearDown();
        setCredentialStore(nullptr);
    }
    void openController() {
        container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
            p.externalController = ExternalControllerStatus::open;
            return p;
        });
        setup()->updateConfigDebounce();
        // The update is debounced on the virtual clock; moving it by 600 ms lets the delayed call
        // run.
        clock.advance(600ms);
    }
    QByteArray configFile() const {
        QFile file(home.file(QStringLiteral("config.yaml")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Searches the sent updateConfig requests for "open" including its quotes, so a longer word
    // that merely contains it does not count.
    bool updateOpened() const {
        for (const auto& request : requests()) {
            if (request.value("method", "") == "updateConfig" &&
                request.dump().find("\"open\"") != std::string::npos)
                return true;
        }
        return false;
    }
};

TEST_F(ControllerSecretTest, SecretsAreUrlSafeAndFresh) {
    const QString a = makeControllerSecret();
    // 32 bytes are 256 bits; at 6 bits a character that takes 42.67, rounded up to 43. Padding
    // would add one "=" and make it 44.
    EXPECT_EQ(a.size(), 43) << "32 bytes, base64url without padding";
    EXPECT_FALSE(a.contains(QLatin1Char('+')) || a.contains(QLatin1Char('/')) ||
                 a.contains(QLatin1Char('=')));
    EXPECT_NE(a, makeControllerSecret());
}

TEST_F(ControllerSecretTest, SwitchedOnWhileRunningAppliesAFreshConfigurationWithTheSecret) {
    readyCore();
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    // Taken after the first apply, so exactly one further setup can be put down to switching the
    // interface on.
    const int setups = count("setupConfig");
    openController();
    ASSERT_TRUE(waitUntil([&] { return count("setupConfig") == setups + 1; }));
    ASSERT_TRUE(waitUntil([&] { return setup()->isSetupChainIdle(); }));
    EXPECT_FALSE(updateOpened()) << "a hot update never opens the interface";
    const QString secret = store.entries.value(QString::fromLatin1(kControllerSecretKey));
    ASSERT_FALSE(secret.isEmpty()) << "made on first use";
    const QByteArray yaml = configFile();
    EXPECT_TRUE(yaml.contains("external-controller: \"127.0.0.1:9090\"")) << yaml.toStdString();
    EXPECT_TRUE(yaml.contains(QByteArray("secret: \"") + secret.toUtf8() + '"'));
    EXPECT_EQ(setup()->appliedController(), ExternalControllerStatus::open);

    // The next apply keeps the same secret; nothing logged shows it.
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    // One write after two applies with the interface open: the second one read the stored secret
    // instead of making another.
    EXPECT_EQ(store.writes, 1);
    EXPECT_TRUE(configFile().contains(secret.toUtf8()));
    for (const auto& line : log.lines)
        EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(ControllerSecretTest, AFailingStoreStopsTheApplyAndShowsItsError) {
    readyCore();
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    const int setups = count("setupConfig");
    const QByteArray before = configFile();
    // The store fails only after a successful apply, so there is a working configuration that must
    // survive.
    store.failing = true;
    openController();
    ASSERT_TRUE(waitUntil([&] { return !toastTexts().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return setup()->isSetupChainIdle(); }));
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("keychain locked")))
        << toastTexts().join(", ").toStdString();
    EXPECT_EQ(count("setupConfig"), setups);
    EXPECT_FALSE(updateOpened());
    EXPECT_EQ(configFile(), before) << "config.yaml stays as it was";
    EXPECT_FALSE(configFile().contains("127.0.0.1:9090"));
    // The applied state stays closed although the setting now says open, because the apply that
    // would have opened it never finished.
    EXPECT_EQ(setup()->appliedController(), ExternalControllerStatus::close);
    // The preview fails the same way.
    EXPECT_EQ(settle(setup()->getProfileWithId(1)), QString());
    // The failed apply has already shown one toast, and the preview adds its own.
    EXPECT_GE(toastTexts().size(), 2);
}

}  // namespace
}  // namespace ostrune::test
