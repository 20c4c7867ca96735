/*
 * Tests how network interfaces are turned into connectivity kinds and how changes are reported.
 * The first test calls connectivityKindsOf directly with made-up interfaces. The others give
 * LinuxConnectivitySource a listing function that returns current, then move a virtual clock, so
 * that polls two seconds apart run without real waiting. A change to current is therefore seen
 * only once the clock has reached the next poll.
 */
#include <gtest/gtest.h>

#include <QList>

#include "platform/linux/linux_connectivity_source.h"
#include "print.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using Kinds = ConnectivitySource::Kinds;

namespace {

// An interface counts only with both flags set; a case passes one or none of them to describe an
// inactive one.
const QNetworkInterface::InterfaceFlags kActive =
    QNetworkInterface::IsUp | QNetworkInterface::IsRunning;

InterfaceState iface(const QString& name, QNetworkInterface::InterfaceType type,
                     QNetworkInterface::InterfaceFlags flags = kActive) {
    return {name, type, flags};
}

TEST(ConnectivityKindsTest, ClassifiesActiveInterfaces) {
    using T = QNetworkInterface;
    // An active interface may match no kind at all: veth1 is virtual and has no vpn name, so the
    // result is none, as for an empty list.
    const QList<std::pair<QList<InterfaceState>, Kinds>> cases = {
        {{}, {ConnectivityKind::none}},
        {{iface("lo", T::Loopback, kActive | T::IsLoopBack)}, {ConnectivityKind::none}},
        {{iface("wlan0", T::Wifi)}, {ConnectivityKind::wifi}},
        // Down, or up but not running, does not count.
        {{iface("wlan0", T::Wifi, T::IsUp), iface("eth0", T::Ethernet, T::InterfaceFlags())},
         {ConnectivityKind::none}},
        // Each kind once, in a fixed order, whatever the order of the interfaces.
        {{iface("wg0", T::Unknown), iface("eth1", T::Ethernet), iface("wlp2s0", T::Wifi),
          iface("eth0", T::Ethernet)},
         {ConnectivityKind::wifi, ConnectivityKind::ethernet, ConnectivityKind::vpn}},
        // The name makes a vpn, whatever the type.
        {{iface("tun0", T::Virtual)}, {ConnectivityKind::vpn}},
        {{iface("utun3", T::Unknown)}, {ConnectivityKind::vpn}},
        {{iface("ppp0", T::Ppp)}, {ConnectivityKind::vpn}},
        {{iface("tap0", T::Ethernet)}, {ConnectivityKind::ethernet}},
        {{iface("veth1", T::Virtual)}, {ConnectivityKind::none}},
    };
    for (const auto& [interfaces, expected] : cases) {
        QStringList names;
        for (const auto& i : interfaces)
            names.append(i.name);
        EXPECT_EQ(connectivityKindsOf(interfaces), expected) << names.join(',').toStdString();
    }
}

// The clock is declared first, so it exists before the source and outlives it. listings counts the
// calls of the listing function, which tells a poll that found no change from no poll at all.
struct ConnectivityPollTest : ::testing::Test {
    test::VirtualScheduler clock;
    QList<InterfaceState> current;
    int listings = 0;
    LinuxConnectivitySource source{[this] {
        ++listings;
        return current;
    }};
    QList<Kinds> reports;

    rx::StreamSubscription listen() {
        return source.changes().listen([this](const Kinds& kinds) { reports.append(kinds); });
    }
};

TEST_F(ConnectivityPollTest, ReportsAtOnceThenEachChangeEveryTwoSeconds) {
    using T = QNetworkInterface;
    current = {iface("wlan0", T::Wifi)};
    auto subscription = listen();
    EXPECT_EQ(reports, (QList<Kinds>{{ConnectivityKind::wifi}})) << "the first report at once";

    // Unchanged: nothing more, however long.
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(reports.size(), 1);
    // One listing when the listen starts and one at each of 2, 4, 6, 8 and 10 seconds.
    EXPECT_EQ(listings, 6);

    current = {iface("eth0", T::Ethernet), iface("wlan0", T::Wifi, T::IsUp)};
    // The last poll was at 10 seconds, so the next is due 2000 milliseconds later: 1999 fall just
    // short.
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(reports.size(), 1) << "the change is seen at the next poll, not before";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports.last(), Kinds{ConnectivityKind::ethernet});

    current = {iface("wlan0", T::Wifi), iface("tun0", T::Unknown)};
    clock.advance(std::chrono::seconds(2));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.last(), (Kinds{ConnectivityKind::wifi, ConnectivityKind::vpn}));

    current = {};
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(reports.last(), Kinds{ConnectivityKind::none});
}

TEST_F(ConnectivityPollTest, EachListenStartsWithTheCurrentKindsAndCancelStopsPolling) {
    current = {iface("eth0", QNetworkInterface::Ethernet)};
    auto first = listen();
    clock.advance(std::chrono::seconds(4));
    auto second = listen();
    // The polls at 2 and 4 seconds add nothing, so the second entry comes from the second listen,
    // and the first listener is not told again.
    EXPECT_EQ(reports, (QList<Kinds>{{ConnectivityKind::ethernet}, {ConnectivityKind::ethernet}}))
        << "a later listener gets the current kinds too";

    first.cancel();
    second.cancel();
    EXPECT_EQ(clock.pendingCount(), 0) << "no poll is left armed";
    current = {};
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(reports.size(), 2);
}

}  // namespace
