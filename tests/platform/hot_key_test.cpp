/*
 * Drives the registrar against a fake service, then checks the key labels and the X11 service on
 * an offscreen platform. In the fixture's tests a list of bindings goes into onHotKeyActions, the
 * registrar enters the usable ones into the service under generated ids, and a simulated press
 * comes back through the service's handler to a lambda that adds a word to ran. The ids count up
 * from one in each test because the fixture is built anew, so an expected id shows which round of
 * registration produced it.
 */
#include <gtest/gtest.h>

#include "fake_hot_key_service.h"
#include "log_capture.h"
#include "platform/hot_key_registrar.h"
#include "platform/keyboard_key_ext.h"
#include "platform/ui/x11_hot_key_service.h"

using namespace ostrune;

namespace {

constexpr qint64 keyA = 0x00070004;
constexpr qint64 keyS = 0x00070016;
constexpr qint64 keyT = 0x00070017;

HotKeyAction binding(HotAction action, std::optional<qint64> key,
                     QSet<KeyboardModifier> modifiers) {
    HotKeyAction b;
    b.action = action;
    b.key = key;
    b.modifiers = std::move(modifiers);
    return b;
}

struct HotKeyTest : ::testing::Test {
    test::FakeHotKeyService service;
    QStringList ran;
    // Stands before the registrar because members are built in order of declaration and its id
    // lambda uses this counter; service and ran come earlier for the same reason.
    int nextId = 0;
    HotKeyRegistrar registrar{service,
                              HotKeyHandlers{[this] { ran << "start"; }, [this] { ran << "view"; },
                                             [this] { ran << "mode"; }, [this] { ran << "proxy"; },
                                             [this] { ran << "tun"; }},
                              [this] { return QStringLiteral("id%1").arg(++nextId); }};
};

TEST_F(HotKeyTest, OnlyBindingsWithKeyAndModifierAreRegistered) {
    registrar.onHotKeyActions({
        binding(HotAction::start, keyS, {KeyboardModifier::meta}),
        binding(HotAction::view, keyA, {}),
        binding(HotAction::mode, std::nullopt, {KeyboardModifier::alt}),
        binding(HotAction::tun, keyT, {KeyboardModifier::control, KeyboardModifier::shift}),
    });
    // Four bindings go in and the two incomplete ones use up no id, so the ids run id1, id2
    // without a gap.
    EXPECT_EQ(service.registrations.keys(), QStringList({"id1", "id2"}));
    EXPECT_FALSE(service.press(keyA));
    ASSERT_TRUE(service.press(keyT));
    ASSERT_TRUE(service.press(keyS));
    EXPECT_EQ(ran, QStringList({"tun", "start"}));
}

TEST_F(HotKeyTest, ChangeReRegistersAllWithNewIdsAndSameListDoesNothing) {
    QList<HotKeyAction> list{binding(HotAction::start, keyS, {KeyboardModifier::meta}),
                             binding(HotAction::proxy, keyA, {KeyboardModifier::alt})};
    registrar.onHotKeyActions(list);
    registrar.onHotKeyActions(list);
    // The first list costs one unregister call although nothing was registered yet, and the equal
    // second list adds none.
    EXPECT_EQ(service.unregisterAllCalls, 1);
    list[1].key = keyT;
    registrar.onHotKeyActions(list);
    EXPECT_EQ(service.unregisterAllCalls, 2);
    // Only the proxy key changed, yet both bindings are registered again and id1, id2 give way to
    // id3, id4.
    EXPECT_EQ(service.registrations.keys(), QStringList({"id3", "id4"}));
    // An old id no longer acts.
    service.handler(QStringLiteral("id1"));
    EXPECT_TRUE(ran.isEmpty());
    service.press(keyT);
    EXPECT_EQ(ran, QStringList({"proxy"}));
}

TEST_F(HotKeyTest, RefusedRegistrationLeavesTheOthers) {
    service.refusedKeys = {keyA};
    registrar.onHotKeyActions({binding(HotAction::view, keyA, {KeyboardModifier::meta}),
                               binding(HotAction::mode, keyS, {KeyboardModifier::meta})});
    EXPECT_EQ(service.registrations.size(), 1);
    ASSERT_TRUE(service.press(keyS));
    EXPECT_EQ(ran, QStringList({"mode"}));
}

TEST(KeyboardKeyExtTest, Labels) {
    const std::pair<qint64, QString> rows[] = {
        {0x00070004, "A"},       {0x0007001d, "Z"},       {0x0007001e, "1"},
        {0x00070027, "0"},       {0x0007002c, "SPACE"},   {0x00070034, "\""},
        {0x00070031, "\\"},      {0x00070045, "F12"},     {0x0007004e, "PAGEDOWN"},
        {0x0007004f, "\u2192"},  {0x00070052, "\u2191"},  {0x000700e3, "\u2318"},
        {0x000700e7, "\u2318"},  {0x000700e4, "CTRL"},    {0x00000012, "FN"},
        {0x00070032, "Unknown"}, {0x00070068, "Unknown"}, {0x00080004, "Unknown"},
    };
    for (const auto& [usage, text] : rows)
        EXPECT_EQ(KeyboardKeyExt::label(usage), text) << std::hex << usage;
    int known = 0;
    for (qint64 usage = 0; usage <= 0xff; ++usage) {
        for (qint64 page : {qint64(0), qint64(0x00070000)}) {
            if (KeyboardKeyExt::label(page | usage) != QStringLiteral("Unknown"))
                ++known;
        }
    }
    // Counts over 512 candidates, 256 on each of the two pages, to catch labels gained or lost
    // that the rows above do not name. Adding a label means raising this number.
    EXPECT_EQ(known, 83);
}

// The test programs run offscreen, where no global grab exists.
TEST(X11HotKeyTest, OffscreenRefusesEveryRegistrationAndSaysSoOnce) {
    test::LogCapture log;
    X11HotKeyService first;
    X11HotKeyService second;
    EXPECT_FALSE(first.registerHotKey(QStringLiteral("a"), keyA, {KeyboardModifier::meta}));
    EXPECT_FALSE(second.registerHotKey(QStringLiteral("b"), keyS, {KeyboardModifier::alt}));
    int told = 0;
    for (const auto& line : log.lines)
        told +=
            line.text.contains(QStringLiteral("Global hotkeys are not available on this platform"));
    // Two services each refuse one key but one line is logged, so whether the notice was given is
    // state that they share.
    EXPECT_EQ(told, 1);
}

}  // namespace
