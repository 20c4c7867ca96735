// Connectivity reports and the Wi-Fi name, and the location permission check, over the first
// phase with a Wi-Fi channel whose answers the tests hold back and release in any order.
#include <gtest/gtest.h>

#include "actions/global_state.h"
#include "manager_fixture.h"
#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

using Kinds = ConnectivitySource::Kinds;

// Fixture for the connectivity and permission tests. Lookups can be held back in wifi->heldSsids,
// and answerSsid() releases them in whatever order a test needs.
class ConnectivityTest : public ManagerFixture {
public:
    std::optional<QString> ssid() { return container().read(currentSSIDProvider); }
    // index counts the held lookups from 0 in the order they were made. Answered entries stay in
    // the list, so later indexes do not shift.
    void answerSsid(qsizetype index, const QString& name) {
        Completer<std::optional<QString>> answer = wifi->heldSsids.at(index);
        answer.complete(name);
    }
};

// Three races in a row: a report without Wi-Fi overtakes a lookup, two lookups answer in reverse,
// and a lookup fails. In all of them the newest report decides the name.
TEST_F(ConnectivityTest, LeavingWifiClearsTheNameAtOnceAndALookupOvertakenByANewerReportIsDropped) {
    startApp();
    mount();
    wifi->holdSsid = true;
    // A name has to be there beforehand, or clearing it would not be visible.
    container().read(currentSSIDProvider.notifier())->set(QStringLiteral("cafe"));

    report({ConnectivityKind::wifi});
    report({ConnectivityKind::ethernet});
    EXPECT_EQ(ssid(), std::nullopt) << "none at once, without a lookup";
    EXPECT_EQ(handedOn, QList<Kinds>({{ConnectivityKind::wifi}, {ConnectivityKind::ethernet}}));
    // Only the Wi-Fi report started a lookup; the ethernet report needed none to clear the name.
    ASSERT_EQ(wifi->heldSsids.size(), 1u);
    answerSsid(0, QStringLiteral("cafe"));
    EXPECT_EQ(ssid(), std::nullopt) << "the slow answer belongs to the older report";

    // Two Wi-Fi reports whose lookups answer in reverse: the newer report's name stays.
    report({ConnectivityKind::wifi});
    // Wi-Fi together with a VPN still counts as Wi-Fi, so this report starts lookup 2 while lookup
    // 1 is unanswered.
    report({ConnectivityKind::wifi, ConnectivityKind::vpn});
    ASSERT_EQ(wifi->heldSsids.size(), 3u);
    EXPECT_EQ(handedOn.size(), 4);
    answerSsid(2, QStringLiteral("office"));
    EXPECT_EQ(ssid(), QStringLiteral("office"));
    EXPECT_TRUE(consoleHas(QStringLiteral("Wi-fi SSID: office ")));
    // Lookup 1 belongs to the older of the two reports, so its late "cafe" must not replace
    // "office".
    answerSsid(1, QStringLiteral("cafe"));
    EXPECT_EQ(ssid(), QStringLiteral("office"));

    // A failed lookup keeps the name; the report was handed on all the same.
    report({ConnectivityKind::wifi});
    // Lookup 3 belongs to the newest report, so this exercises the failure path itself and not the
    // dropping of outdated answers.
    Completer<std::optional<QString>> failing = wifi->heldSsids.at(3);
    failing.completeError(std::make_exception_ptr(std::runtime_error("no answer")));
    EXPECT_EQ(ssid(), QStringLiteral("office"));
    EXPECT_EQ(handedOn.size(), 5);
}

TEST_F(ConnectivityTest, UnmountingStopsFollowingTheReports) {
    startApp();
    mount();
    report({ConnectivityKind::ethernet});
    // Destroying the root unmounts the managers; stack is emptied with it so that the test keeps
    // no handle to the destroyed tree.
    root.reset();
    stack = {};
    report({ConnectivityKind::wifi});
    EXPECT_EQ(handedOn.size(), 1);
    EXPECT_EQ(wifi->count(QStringLiteral("getSsid")), 0);
    // The subscription itself has to be gone; a listener that merely ignored reports would still
    // be counted.
    EXPECT_EQ(connectivity.reports.listenerCount(), 0);
}

// One permission check: the state stored before it, what the system reports and answers, and what
// must follow.
struct PermissionCase {
    const char* name;
    // The state held by the provider before the check; the reported value does not always replace
    // it.
    WifiSsidPermission stored;
    QList<QString> excluded;
    qint64 reported;
    // The user's answer, when the system asks.
    qint64 answered;
    bool requested;
    WifiSsidPermission storedAfter;
    // Whether the Wi-Fi name is looked up within the same check, which the cases expect only after
    // a request was granted.
    bool nameRead;
    friend void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.name; }
};

class PermissionTest : public ConnectivityTest,
                       public ::testing::WithParamInterface<PermissionCase> {};

// The numbers the Wi-Fi channel answers with; the cases pair them with granted, denied and
// permanentlyDenied in this order.
constexpr qint64 kGranted = 0;
constexpr qint64 kDenied = 1;
constexpr qint64 kForGood = 2;

TEST_P(PermissionTest, TheLocationPermissionIsReadStoredAndAskedForOnlyWhenItMayBe) {
    const PermissionCase& c = GetParam();
    Config config;
    config.excludeSSIDs = c.excluded;
    startApp(config);
    // Set after start-up and right before the check, so the case's value is what the check finds.
    container().read(locationPermissionsProvider.notifier())->set(c.stored);
    wifi->checkAnswer = c.reported;
    wifi->requestAnswer = c.answered;
    wifi->ssid = QStringLiteral("cafe");

    // The managers are not mounted here. The check is run directly and to its end, so all results
    // are in place for the expectations.
    runTask(permissions().checkLocationPermissions());

    EXPECT_EQ(wifi->count(QStringLiteral("requestPermission")), c.requested ? 1 : 0);
    EXPECT_EQ(container().read(locationPermissionsProvider), c.storedAfter);
    EXPECT_EQ(wifi->count(QStringLiteral("getSsid")), c.nameRead ? 1 : 0);
    // The channel would answer "cafe" in every case, so an empty name shows that it was not asked.
    EXPECT_EQ(ssid(), c.nameRead ? std::optional<QString>(QStringLiteral("cafe")) : std::nullopt);
    EXPECT_FALSE(permissions().isRequesting());
}

// A list with an entry is what allows the user to be asked; the cases with an empty list expect no
// request.
const QList<QString> kCafe{QStringLiteral("cafe")};
using P = WifiSsidPermission;

// A request is made when the report is kDenied, a name is excluded and no permanent refusal is
// stored or reported. A stored permanentlyDenied survives a reported kDenied, because the plain
// report cannot tell the two apart, while a reported kGranted replaces it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionTest,
    ::testing::Values(PermissionCase{"NoExclusionsIsReadNeverAsked",
                                     P::granted,
                                     {},
                                     kDenied,
                                     kGranted,
                                     false,
                                     P::denied,
                                     false},
                      PermissionCase{"GrantedWhenAskedReadsTheNameAtOnce", P::denied, kCafe,
                                     kDenied, kGranted, true, P::granted, true},
                      PermissionCase{"RefusedIsStoredAndTheNameNotRead", P::denied, kCafe, kDenied,
                                     kDenied, true, P::denied, false},
                      PermissionCase{"RefusedForGoodIsStoredAsSuch", P::denied, kCafe, kDenied,
                                     kForGood, true, P::permanentlyDenied, false},
                      PermissionCase{"ReportedPermanentlyDeniedIsNeverAsked", P::denied, kCafe,
                                     kForGood, kGranted, false, P::permanentlyDenied, false},
                      PermissionCase{"AStoredPermanentRefusalStaysUnderADenial",
                                     P::permanentlyDenied,
                                     {},
                                     kDenied,
                                     kGranted,
                                     false,
                                     P::permanentlyDenied,
                                     false},
                      PermissionCase{"OnlyAGrantLiftsAStoredPermanentRefusal", P::permanentlyDenied,
                                     kCafe, kGranted, kDenied, false, P::granted, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectivityTest, ACheckWhileARequestWaitsForTheUserAsksNothingMore) {
    Config config;
    config.excludeSSIDs = kCafe;
    startApp(config);
    mount();
    // The request stays open until the test completes it, which keeps isRequesting() true across
    // the second check.
    wifi->holdRequest = true;
    wifi->ssid = QStringLiteral("cafe");

    permissions().check();
    // This check still reads the permission, hence two checkPermission calls, but it finds the
    // request open and starts no second one.
    permissions().check();
    EXPECT_EQ(wifi->count(QStringLiteral("checkPermission")), 2);
    EXPECT_EQ(wifi->count(QStringLiteral("requestPermission")), 1);
    EXPECT_TRUE(permissions().isRequesting());

    // The grant ends the request and the name is read in the same step, without another check.
    Completer<std::optional<qint64>> answer = wifi->heldRequests.front();
    answer.complete(kGranted);
    EXPECT_FALSE(permissions().isRequesting());
    EXPECT_EQ(ssid(), QStringLiteral("cafe"));

    // A request that fails clears the mark too, so the next check may ask again.
    wifi->checkAnswer = kDenied;
    permissions().check();
    // The newest request is the last entry, since the answered one stays at the front.
    Completer<std::optional<qint64>> failing = wifi->heldRequests.back();
    failing.completeError(std::make_exception_ptr(std::runtime_error("host gone")));
    EXPECT_FALSE(permissions().isRequesting());
    permissions().check();
    // One request from the first pair of checks, one that failed and one after the failure.
    EXPECT_EQ(wifi->count(QStringLiteral("requestPermission")), 3);
}

TEST_F(ConnectivityTest, StartUpChecksPermissionsThroughTheHookOnceMounted) {
    startApp();
    EXPECT_FALSE(globalState().checkPermissions) << "nothing to call before the managers mount";
    mount();
    // Set to true so that the false expected below must come from the check and not from a
    // default.
    container().read(batteryOptimizationDisableProvider.notifier())->set(true);

    // Start-up calls the hook that mounting installed, which gives exactly one permission check;
    // mounting alone adds none.
    attach();
    EXPECT_EQ(wifi->count(QStringLiteral("checkPermission")), 1);
    EXPECT_EQ(container().read(locationPermissionsProvider), WifiSsidPermission::denied);
    EXPECT_FALSE(container().read(batteryOptimizationDisableProvider));
    EXPECT_FALSE(container().read(loadingProvider(LoadingTag::batteryOptimization)));

    root.reset();
    stack = {};
    // Unmounting empties the hook, so a later start-up does not call into destroyed managers.
    EXPECT_FALSE(globalState().checkPermissions);
}

}  // namespace
}  // namespace ostrune::test
