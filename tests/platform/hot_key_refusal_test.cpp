// The registrar tells which stored bindings the system refused, and lets go of every grab while
// suspended.
#include <gtest/gtest.h>

#include "fake_hot_key_service.h"
#include "platform/hot_key_registrar.h"

using namespace ostrune;

namespace {

constexpr qint64 refusedA = 0x00070004;
constexpr qint64 refusedK = 0x0007000e;
constexpr qint64 refusedS = 0x00070016;

struct HotKeyRefusalTest : ::testing::Test {
    test::FakeHotKeyService service;
    QStringList ran;
    QList<QList<HotAction>> told;
    HotKeyRegistrar registrar{service, HotKeyHandlers{[this] { ran << "start"; }, {}, {}, {}, {}}};

    HotKeyRefusalTest() {
        registrar.setRefusalHandler([this](const QList<HotAction>& refused) { told << refused; });
    }
};

TEST_F(HotKeyRefusalTest, OnlyTheRefusedActionsAreTold) {
    service.refusedKeys = {refusedA};
    registrar.onHotKeyActions({{HotAction::start, refusedK, {KeyboardModifier::control}},
                               {HotAction::mode, refusedA, {KeyboardModifier::control}},
                               // Incomplete bindings are never offered, so never refused.
                               {HotAction::tun, refusedS, {}}});
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.last(), QList<HotAction>{HotAction::mode});
    EXPECT_EQ(service.registrations.size(), 1);

    // Once the other program lets go, the next registration is clean.
    service.refusedKeys.clear();
    registrar.onHotKeyActions({{HotAction::mode, refusedA, {KeyboardModifier::control}}});
    EXPECT_EQ(told.last(), QList<HotAction>{});
}

TEST_F(HotKeyRefusalTest, SuspendedRegistersNothingAndResumesWithTheLatestBindings) {
    registrar.onHotKeyActions({{HotAction::start, refusedK, {KeyboardModifier::control}}});
    ASSERT_EQ(service.registrations.size(), 1);
    registrar.setSuspended(true);
    EXPECT_TRUE(service.registrations.isEmpty());
    EXPECT_FALSE(service.press(refusedK));
    EXPECT_TRUE(ran.isEmpty());

    // A change stored meanwhile waits for the resume.
    registrar.onHotKeyActions({{HotAction::start, refusedS, {KeyboardModifier::alt}}});
    EXPECT_TRUE(service.registrations.isEmpty());
    const qsizetype toldBefore = told.size();
    registrar.setSuspended(false);
    ASSERT_EQ(service.registrations.size(), 1);
    EXPECT_EQ(service.registrations.first().key, refusedS);
    EXPECT_EQ(told.size(), toldBefore + 1);
    EXPECT_TRUE(service.press(refusedS));
    EXPECT_EQ(ran, QStringList{"start"});
}

}  // namespace
