/*
 * Checks the helpers behind utils(), largely with tables of inputs and expected results that a
 * loop walks through. Tests that depend on time run on a VirtualScheduler, so delays need no real
 * waiting and dates are fixed. Random values are judged by their shape and by not repeating, and
 * the machine's own network address only by loose conditions, since its value is not known
 * beforehand.
 */
#include "common/utils.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include "common/async.h"
#include "run_task.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using test::VirtualScheduler;

namespace {

// handleWatch waits for the task it starts and gives back exactly what it gave: a value, nothing,
// or the very failure.
TEST(UtilsTest, HandleWatchHandsBackWhatTheTaskGives) {
    VirtualScheduler clock;
    Completer<QString> reply;
    bool started = false;
    auto watched = utils().handleWatch([&]() -> QCoro::Task<QString> {
        started = true;
        co_return co_await reply.future();
    });
    EXPECT_TRUE(started) << "the function runs at once";
    // The reply arrives at 50 virtual ms, so runTask has to move the clock for the task to finish.
    scheduler().schedule(std::chrono::milliseconds(50), [&] { reply.complete("pong"); });
    EXPECT_EQ(test::runTask(std::move(watched), &clock), "pong");

    int steps = 0;
    test::runTask(utils().handleWatch([&]() -> QCoro::Task<> {
        co_await sleepFor(std::chrono::milliseconds(10));
        ++steps;
    }),
                  &clock);
    EXPECT_EQ(steps, 1);

    // A type of its own shows that the exception comes through unchanged; a copy sliced to
    // runtime_error would miss the catch.
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    try {
        test::runTask(utils().handleWatch([]() -> QCoro::Task<int> {
            // The co_return after the throw makes the lambda a coroutine, so the exception is kept
            // in the task instead of leaving the call to the lambda.
            throw Refused("refused");
            co_return 0;
        }),
                      &clock);
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const Refused& error) {
        EXPECT_STREQ(error.what(), "refused");
    }
}

// Digits in parentheses count as a number only at the very end: it goes up by one, otherwise "(1)"
// is appended, which is why "A(1) " with its trailing blank becomes "A(1) (1)". Leading zeros are
// lost, 007 giving 8, and the long run of nines, too large for 64 bits, must still carry over.
TEST(UtilsTest, OverwriteLabelAlwaysChanges) {
    const QList<std::pair<QString, QString>> cases = {
        {"Work", "Work(1)"},
        {"Work(1)", "Work(2)"},
        {"Work(99)", "Work(100)"},
        {"Work(100)", "Work(101)"},
        {"Work (7)", "Work (8)"},
        {"A(1234)", "A(1235)"},
        {"(5)", "(6)"},
        {"A(x)", "A(x)(1)"},
        {"A(1) ", "A(1) (1)"},
        {"", "(1)"},
        {"A(007)", "A(8)"},
        {"A(99999999999999999999999)", "A(100000000000000000000000)"},
        {"A(٣)", "A(٣)(1)"},  // only ASCII digits count
    };
    for (const auto& [label, expected] : cases) {
        EXPECT_EQ(utils().getOverwriteLabel(label), expected) << label.toStdString();
    }
}

// filename* wins over filename in either order, but only if it has the form charset'language'text
// and its percent codes decode to valid UTF-8, which %FF does not. Just the first two apostrophes
// separate, so UTF-8''a''b.yaml gives a''b.yaml. Inside quotes a backslash escapes and a semicolon
// does not end the value; the parameter name is matched without regard to case.
TEST(UtilsTest, FileNameFromContentDisposition) {
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {"attachment; filename*=UTF-8''a%20b.yaml; filename=c.yaml", "a b.yaml"},
        {"attachment; filename=c.yaml; filename*=UTF-8''a%20b.yaml", "a b.yaml"},
        {"attachment; filename=c.yaml", "c.yaml"},
        {"attachment", std::nullopt},
        {"attachment; name=x", std::nullopt},
        {std::nullopt, std::nullopt},
        {"attachment; filename=\"my \\\"best\\\"; profile.yaml\"", "my \"best\"; profile.yaml"},
        {"attachment;FileName = c.yaml ", "c.yaml"},
        {"inline; filename*=UTF-8''%E4%B8%AD%E6%96%87.yaml", "中文.yaml"},
        // filename* without the two apostrophes, or with a broken encoding, yields to filename.
        {"attachment; filename*=a.yaml; filename=c.yaml", "c.yaml"},
        {"attachment; filename*=UTF-8''a%zz.yaml; filename=c.yaml", "c.yaml"},
        {"attachment; filename*=UTF-8''%FF.yaml; filename=c.yaml", "c.yaml"},
        {"attachment; filename*=UTF-8''a%2", std::nullopt},
        // A language tag between the apostrophes.
        {"attachment; filename*=UTF-8'en'name.yaml", "name.yaml"},
        {"attachment; filename=x.yaml; filename*=utf-8'zh-CN'%E6%9C%BA%E5%9C%BA.yaml", "机场.yaml"},
        {"attachment; filename*=UTF-8''a''b.yaml", "a''b.yaml"},
        // A percent-encoded plain name is decoded; one that does not decode stays as it is.
        {"attachment; filename=\"my%20sub.yaml\"", "my sub.yaml"},
        {"attachment; filename=%E6%9C%BA%E5%9C%BA.yaml", "机场.yaml"},
        {"attachment; filename=100%.yaml", "100%.yaml"},
        {"attachment; filename=a%FF.yaml", "a%FF.yaml"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(utils().getFileNameForDisposition(value), expected)
            << value.value_or("<absent>").toStdString();
    }
}

// Parts compare as numbers, so 1.10.0 is above 1.9.0. Missing parts and a missing build number
// after the plus count as 0, a fourth part is ignored, and the build decides only between equal
// versions: 2 is above 1.9.9+9.
TEST(UtilsTest, CompareVersions) {
    struct Case {
        QString a, b;
        int sign;
    };
    const QList<Case> cases = {
        {"1.2.10", "1.2.9", 1},    {"1.2", "1.2.0", 0},    {"1.2.3", "1.2.3+4", -1},
        {"1.2.3+5", "1.2.3+4", 1}, {"2", "1.9.9+9", 1},    {"0.8.92", "0.8.92+0", 0},
        {"1.10.0", "1.9.0", 1},    {"1.2.3", "1.2.4", -1}, {"1.2.3.9", "1.2.3", 0},
    };
    for (const auto& c : cases) {
        const int r = utils().compareVersions(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
    for (const char* bad : {"v1.2.3", "1.x", "", "1..2", "1.2.3+", "1.2.3+b4", " 1.2"}) {
        // A malformed version has to be refused on either side, even when the other one is fine.
        EXPECT_THROW(utils().compareVersions(bad, "1.0.0"), std::invalid_argument) << bad;
        EXPECT_THROW(utils().compareVersions("1.0.0", bad), std::invalid_argument);
    }
}

// One part is the language, two are language and country, and with three the script stands in the
// middle; four are refused.
TEST(UtilsTest, LocaleForString) {
    const QList<std::pair<std::optional<QString>, std::optional<LocaleTag>>> cases = {
        {"zh_CN", LocaleTag{"zh", "", "CN"}},
        {"zh_Hant_TW", LocaleTag{"zh", "Hant", "TW"}},
        {"en", LocaleTag{"en", "", ""}},
        {"", LocaleTag{"", "", ""}},
        {"a_b_c_d", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(utils().getLocaleForString(text), expected) << text.value_or("-").toStdString();
    }
}

TEST(UtilsTest, FileNamesCarryTodaysLocalDate) {
    // One second before local midnight, so the step below changes the date and shows that the name
    // is made anew at each call.
    VirtualScheduler clock(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)));
    EXPECT_EQ(utils().getBackupFileName(), "Ostrune_backup_2026-03-04.zip");
    EXPECT_EQ(utils().logFile(), "Ostrune_2026-03-04.log");
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(utils().logFile(), "Ostrune_2026-03-05.log");
    EXPECT_EQ(PackageInfoExtension::ua("1.2.3"), "Ostrune/v1.2.3 vivod-ivodo Platform/macos");
}

TEST(UtilsTest, TimeTexts) {
    VirtualScheduler clock;
    const QDateTime now = clock.now();
    // Hours show their last two digits here: 123 h 4 min 5 s gives 23:04:05.
    const QList<std::pair<qint64, QString>> differences = {
        {125, "00:02:05"},           {0, "00:00:00"},
        {3600 * 5 + 61, "05:01:01"}, {3600 * 123 + 4 * 60 + 5, "23:04:05"},
        {-30, "00:00:00"},  // a time in the future
    };
    for (const auto& [secondsAgo, expected] : differences) {
        EXPECT_EQ(utils().getTimeDifference(now.addSecs(-secondsAgo)), expected) << secondsAgo;
    }

    const qint64 hundredHours = 100LL * 3600 * 1000;
    // Milliseconds this time, rounded down to whole seconds; unlike above, the text stops at
    // 99:59:59 from 100 hours on instead of wrapping.
    const QList<std::pair<std::optional<qint64>, QString>> running = {
        {std::nullopt, "00:00:00"},
        {0, "00:00:00"},
        {59999, "00:00:59"},
        {3600000 + 60000 + 1500, "01:01:01"},
        {hundredHours - 1, "99:59:59"},
        {hundredHours, "99:59:59"},
        {hundredHours * 3, "99:59:59"},
    };
    for (const auto& [ms, expected] : running) {
        EXPECT_EQ(utils().getTimeText(ms), expected) << ms.value_or(-1);
    }

    const QList<std::pair<qint64, QString>> last2 = {{5, "05"}, {12, "12"}, {123, "23"}, {0, "00"}};
    for (const auto& [n, expected] : last2)
        EXPECT_EQ(utils().getDateStringLast2(n), expected);
}

TEST(UtilsTest, RandomTextsHaveTheirShape) {
    // In a version 4 UUID the third group begins with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression uuid(
        "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    static const QRegularExpression textId("^[0-9]{16}[a-z]{8}$");
    QSet<QString> uuids, ids;
    for (int i = 0; i < 500; ++i) {
        const QString u = utils().uuidV4();
        EXPECT_TRUE(uuid.match(u).hasMatch()) << u.toStdString();
        uuids.insert(u);
        const QString id = utils().id();
        EXPECT_TRUE(textId.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    // A set drops duplicates, so 500 entries mean that no value came twice.
    EXPECT_EQ(uuids.size(), 500);
    EXPECT_EQ(ids.size(), 500);

    bool sawAscii = false, sawIdeograph = false;
    for (int i = 0; i < 200; ++i) {
        const QString s = utils().generateRandomString();
        ASSERT_GE(s.size(), 20);
        ASSERT_LE(s.size(), 200);
        for (QChar c : s) {
            // isLetterOrNumber is also true for ideographs, hence the limit of 128.
            const bool ascii = c.isLetterOrNumber() && c.unicode() < 128;
            const bool ideograph = c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
            ASSERT_TRUE(ascii || ideograph) << int(c.unicode());
            sawAscii |= ascii;
            sawIdeograph |= ideograph;
        }
    }
    EXPECT_TRUE(sawAscii && sawIdeograph);
}

TEST(UtilsTest, NetworkInterfaceWifiAndIPv4Tests) {
    struct Case {
        NetworkInterfaceInfo info;
        bool wifi;
        bool ipv4;
    };
    const QList<Case> cases = {
        {{"en0", {"10.0.0.2"}}, true, true},
        {{"Wi-Fi", {"fe80::1"}}, true, false},
        {{"WI-FI 2", {}}, true, false},
        {{"wlan0", {"fd00::1", "192.168.1.9"}}, true, true},
        {{"wlp3s0", {"192.168.1.9"}}, false, true},
        {{"eth0", {"not an address"}}, true, false},
        {{"en1", {"172.16.0.1"}}, false, true},
        {{"eth1", {"::ffff:10.0.0.1"}}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkInterfaceExt::isWifi(c.info), c.wifi) << c.info.name.toStdString();
        EXPECT_EQ(NetworkInterfaceExt::includesIPv4(c.info), c.ipv4) << c.info.name.toStdString();
    }
}

// The interface is chosen first, then the address in it. Wi-Fi outranks IPv4: "Wi-Fi" with just
// fd00::6 beats en5 with 192.168.3.3. wlan1 has no address and is passed over for utun0.
TEST(UtilsTest, LocalAddressPrefersWifiThenIPv4) {
    using Ifaces = QList<NetworkInterfaceInfo>;
    const QList<std::pair<Ifaces, QString>> cases = {
        {{}, ""},
        {{{"eth1", {}}, {"utun0", {}}}, ""},
        {{{"eth1", {"192.168.1.2"}}, {"wlan0", {"10.0.0.5"}}}, "10.0.0.5"},
        // en0 counts as Wi-Fi; within an interface IPv4 goes first.
        {{{"en1", {"192.168.1.2"}}, {"en0", {"fd00::5", "10.0.0.7"}}}, "10.0.0.7"},
        {{{"Wi-Fi", {"fd00::6"}}, {"en5", {"192.168.3.3"}}}, "fd00::6"},
        // Among the rest, one with IPv4 goes first; one without addresses never counts.
        {{{"utun0", {"fd00::1"}}, {"en5", {"192.168.3.3"}}}, "192.168.3.3"},
        {{{"wlan1", {}}, {"utun0", {"fd00::1"}}}, "fd00::1"},
    };
    for (const auto& [ifaces, expected] : cases) {
        EXPECT_EQ(Utils::pickLocalIpAddress(ifaces), expected) << expected.toStdString();
    }

    const QString real = utils().getLocalIpAddress();
    // Empty is accepted, as the machine may have no usable address.
    if (!real.isEmpty()) {
        const QHostAddress address(real);
        EXPECT_FALSE(address.isNull()) << real.toStdString();
        EXPECT_FALSE(address.isLoopback());
    }
}

}  // namespace
