// The dashboard's cards, the start button and the network rows in the real window: what each
// shows for its state, what a press changes, and what repaints on a tick.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSet>
#include <limits>

#include "dashboard_fixture.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/network_detection.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/tooltip_text.h"
#include "views/dashboard/start_button.h"
#include "views/dashboard/widgets/intranet_ip.h"
#include "views/dashboard/widgets/memory_info.h"
#include "views/dashboard/widgets/network_detection_card.h"
#include "views/dashboard/widgets/network_speed.h"
#include "views/dashboard/widgets/outbound_mode.h"
#include "views/dashboard/widgets/quick_options.h"
#include "views/dashboard/widgets/traffic_usage.h"
#include "views/network/network_items.h"
#include "widgets/card/common_card.h"
#include "widgets/chart/donut_chart.h"
#include "widgets/chart/line_chart.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/list/list_item.h"
#include "widgets/material/linear_progress.h"
#include "widgets/material/material_switch.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/navigation/navigator.h"
#include "widgets/tab_bar/common_tab_bar.h"

namespace ostrune::test {
namespace {

// Typed as qint64 so that products such as 7 * kMiB compare with the notifier's byte counts
// without a narrowing or sign conversion.
constexpr qint64 kMiB = 1024 * 1024;

// ---- pure pieces ----

TEST(DashboardCardsTest, SpeedPointsStartWithTwoZerosAndFollowTheSamples) {
    // Two points at zero stand before the samples, so an empty list still gives the chart a line
    // to draw. Sample n lands at x = n + 2 and its y is the sum of both directions: {3, 4} becomes
    // {2, 7}.
    EXPECT_EQ(NetworkSpeed::_getPoints({}), (QList<Point>{{0, 0}, {1, 0}}));
    EXPECT_EQ(NetworkSpeed::_getLastTraffic({}), Traffic{});
    EXPECT_EQ(NetworkSpeed::_getPoints({Traffic{3, 4}}), (QList<Point>{{0, 0}, {1, 0}, {2, 7}}));
    QList<Traffic> thirty;
    // Each sample is {i, 1}, so its point has y = i + 1. Sample 0 lands on {2, 1} and sample 29 on
    // {31, 30}, which together with the two leading zeros makes 32 points.
    for (int i = 0; i < 30; ++i)
        thirty << Traffic{static_cast<double>(i), 1};
    const QList<Point> points = NetworkSpeed::_getPoints(thirty);
    ASSERT_EQ(points.size(), 32);
    EXPECT_EQ(points[2], (Point{2, 1}));
    EXPECT_EQ(points.last(), (Point{31, 30}));
    EXPECT_EQ(NetworkSpeed::_getLastTraffic(thirty), (Traffic{29, 1}));
}

TEST(DashboardCardsTest, TwoLettersBecomeAFlagAndAnythingElseStaysAsGiven) {
    // A flag is a pair of regional indicator symbols, one for each letter, counted from U+1F1E6
    // for A. J is 9 further on (U+1F1EF) and P is 15 (U+1F1F5).
    const QString japan = QString::fromUcs4(U"\U0001F1EF\U0001F1F5", 2);
    // Upper and lower case must give the same flag. The other rows fail on length or on a
    // character that is not an ASCII letter, and come back unchanged rather than as a stray
    // symbol.
    const struct {
        QString code;
        QString shown;
    } cases[] = {{"jp", japan}, {"JP", japan}, {"usa", "usa"}, {"", ""},
                 {"12", "12"},  {"j1", "j1"},  {"é1", "é1"}};
    for (const auto& c : cases)
        EXPECT_EQ(NetworkDetectionCard::_countryCodeToEmoji(c.code), c.shown)
            << c.code.toStdString();
}

TEST(TrafficUsageTest, QuotaFiguresAndDatesNeverFail) {
    Profile profile;
    EXPECT_EQ(TrafficUsage::_buildSubscriptionSummary(std::nullopt),
              QStringLiteral("套餐流量：订阅未返回"));
    EXPECT_EQ(TrafficUsage::_buildSubscriptionSummary(profile),
              QStringLiteral("套餐流量：订阅未返回"));
    // Two bytes used out of one: the remainder stops at 0B instead of going to minus one, while
    // trafficUsed still reports the true 2.
    profile.subscriptionInfo =
        SubscriptionInfo{.upload = 2, .download = 0, .total = 1, .expire = 0};
    EXPECT_EQ(TrafficUsage::_buildSubscriptionSummary(profile), QStringLiteral("套餐剩余 0B / 1B"));
    EXPECT_EQ(trafficUsed(*profile.subscriptionInfo), 2);

    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Added plainly, these two figures would overflow a signed 64-bit integer, so the sum is
    // expected to stop at the largest value.
    EXPECT_EQ(trafficUsed(SubscriptionInfo{.upload = kMax, .download = kMax, .total = kMax}), kMax);
    // A negative figure counts as zero: -5 and 7 give 7, not 2.
    EXPECT_EQ(trafficUsed(SubscriptionInfo{.upload = -5, .download = 7}), 7);

    // Outside the window no catalogue is loaded; the text is the key's, whatever it is.
    const QString longTerm = viewText(nullptr, QStringLiteral("infiniteTime"));
    // Zero means no expiry. The next two values lie past year 9999, the first being the opening
    // second of year 10000 in UTC, and are shown as unlimited too instead of as a date.
    EXPECT_EQ(trafficExpireText(0, nullptr), longTerm);
    EXPECT_EQ(trafficExpireText(253402300800, nullptr), longTerm);
    EXPECT_EQ(trafficExpireText(kMax, nullptr), longTerm);
    // The argument is in seconds since 1970, and 365 days later is the start of 1971. Comparing
    // four characters keeps the check to the year and leaves the rest of the date format open.
    EXPECT_EQ(trafficExpireText(86400 * 365, nullptr).left(4), QStringLiteral("1971"));
}

// ---- in the window ----

class DashboardCardsFixture : public DashboardFixture {
public:
    // Gives null as soon as a step fails, so callers must assert on the result before they use it.
    // The profile is imported before the page is opened because the start button does not exist
    // without one.
    DashboardView* openWithProfile(QSize size = QSize(1000, 700)) {
        if (!mountAt(size) || !importProfile(kDashboardProfile, QStringLiteral("mine.yaml")))
            return nullptr;
        if (!goTo(PageLabel::dashboard))
            return nullptr;
        return find<DashboardView>();
    }

    template <typename T>
    T* card() {
        return find<T>();
    }

    // Null while there is no profile. The pointer belongs to the current page, so look it up again
    // after the page has been left.
    StartButton* startButton() { return find<StartButton>(); }

    // Counts the calls of this method in the whole journal so far. A test that cares about new
    // calls takes a count first and compares against it.
    int journalCount(const char* method) {
        return static_cast<int>(coreFiles.journalMethods().count(QString::fromLatin1(method)));
    }
};

using StartButtonTest = DashboardCardsFixture;

TEST_F(StartButtonTest, HiddenWithoutAProfile) {
    ASSERT_NE(openDashboard(), nullptr);
    EXPECT_EQ(startButton(), nullptr);
    // The import alone is not what is checked: the dashboard is opened again, and the button may
    // take a few more frames to appear.
    ASSERT_TRUE(importProfile(kDashboardProfile));
    ASSERT_TRUE(goTo(PageLabel::dashboard));
    ASSERT_TRUE(settle([&] { return startButton() != nullptr; }, 5000));
}

TEST_F(StartButtonTest, StretchesAtOnceStartsAfter300msAndTwoQuickPressesMakeOneCall) {
    ASSERT_NE(openWithProfile(), nullptr);
    StartButton* button = startButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width(), StartButton::kMinWidth);
    // A baseline, so that calls made while the window was being set up do not count as the
    // button's.
    const int listens = journalCount("startListener");

    // Two presses within 300 ms: one call, with the state before the first (stopped).
    click(button);
    advance(100);
    EXPECT_TRUE(button->isStarted());
    click(button);
    // Goes well past the 300 ms delay, so a call still pending from either press would have fired
    // by now. The second press put the button back to stopped, which is already the real state, so
    // the core must not hear of it.
    advance(600);
    EXPECT_FALSE(rootContainer().read(isStartProvider));
    EXPECT_EQ(journalCount("startListener"), listens);

    // With the earlier pair settled, this single press is followed through its delay: at 250 ms
    // the button has grown but no call is out, and then exactly one more is recorded.
    click(button);
    advance(250);
    EXPECT_GT(button->width(), StartButton::kMinWidth) << "the button stretches at once";
    EXPECT_EQ(journalCount("startListener"), listens) << "no call before 300 ms";
    ASSERT_TRUE(settle([&] { return rootContainer().read(isStartProvider); }));
    EXPECT_EQ(journalCount("startListener"), listens + 1);
    const QString first = button->labelText();
    // Moves the test clock by a little over two seconds, so the label, which counts whole seconds,
    // must differ from the one saved above even if that was read just after a change.
    clock.advance(std::chrono::milliseconds(2100));
    drawFrames(5);
    EXPECT_NE(button->labelText(), first) << "the run time counts";
    // The slot is measured from a fixed sample text plus 16, not from the time on show, so the
    // button keeps its width while the digits change.
    EXPECT_EQ(button->labelSlotWidth(),
              currentMeasure()
                      .computeTextSize(TextElement{.data = QStringLiteral("00:00:00"),
                                                   .style = TextStyleExtension::toSoftBold(
                                                       AppTheme::of(button).textTheme.titleMedium)})
                      .width() +
                  16);
    shot(QStringLiteral("dashboard_running"));
}

TEST_F(StartButtonTest, AFailedStartCollapsesOnceTheCallHasFinished) {
    nlohmann::ordered_json script;
    // The core answers the call but with false, which is how a refused start looks, as opposed to
    // no reply at all. The script is set before the window opens so that it applies from the first
    // call.
    script["methods"]["startListener"] = {{"data", false}};
    coreFiles.setScript(script);
    ASSERT_NE(openWithProfile(), nullptr);
    StartButton* button = startButton();
    ASSERT_NE(button, nullptr);
    click(button);
    advance(250);
    EXPECT_TRUE(button->isStarted());
    // Two waits in this order: the call has to reach the core first, and the button falls back
    // after that. Waiting for the button alone would not show that the collapse followed a real
    // call.
    ASSERT_TRUE(settle([&] { return journalCount("startListener") > 0; }));
    ASSERT_TRUE(settle([&] { return !button->isStarted(); }));
    // Lets the shrinking animation run out. Compared earlier, the width could still be somewhere
    // between the two ends.
    advance(400);
    EXPECT_FALSE(rootContainer().read(isStartProvider));
    EXPECT_EQ(button->width(), StartButton::kMinWidth);
}

TEST_F(StartButtonTest, ThePressedStateTravelsWithTheCallWhenThePageIsLeft) {
    ASSERT_NE(openWithProfile(), nullptr);
    click(startButton());
    // Left within 300 ms: the page (not kept) is destroyed before the call fires.
    ASSERT_TRUE(goTo(PageLabel::proxies));
    // The view must be gone before the wait below begins. Otherwise the start could come from a
    // button that is still alive, and the test would not show that the pending call outlives its
    // page.
    EXPECT_EQ(find<DashboardView>(), nullptr);
    ASSERT_TRUE(settle([&] { return rootContainer().read(isStartProvider); }));
}

TEST_F(StartButtonTest, SuspendedShowsItsTextAndALongRunShowsTheLastTime) {
    ASSERT_NE(openWithProfile(), nullptr);
    StartButton* button = startButton();
    // 100 hours in milliseconds, one hour more than two digits can show, so the label stops at
    // 99:59:59. Starting from qint64 keeps the product in 64 bits.
    rootContainer().read(runTimeProvider.notifier())->set(qint64{100} * 3600 * 1000);
    drawFrames(3);
    EXPECT_EQ(button->labelText(), QStringLiteral("99:59:59"));

    // Suspension is derived, not set: it holds here because the current network's name is in the
    // excluded list. The run time set above stays, so this also shows that the suspended text wins
    // over the clock.
    rootContainer().read(currentSSIDProvider.notifier())->set(QStringLiteral("cafe"));
    rootContainer().read(excludeSSIDsProvider.notifier())->set({QStringLiteral("cafe")});
    drawFrames(3);
    ASSERT_TRUE(rootContainer().read(suspendProvider));
    EXPECT_EQ(button->labelText(), QStringLiteral("Suspended..."));
    const double text =
        currentMeasure()
            .computeTextSize(TextElement{.data = QStringLiteral("Suspended..."),
                                         .style = AppTheme::of(button).textTheme.titleMedium})
            .width();
    // The suspended text gets a slot of its own measured width plus 24, where the running time
    // uses a fixed sample plus 16.
    EXPECT_DOUBLE_EQ(button->labelSlotWidth(), text + 24);
    // Jumps to the end of the stretch without running the animation. The full width is 48 plus the
    // slot, rounded and held between 56 and 200: a text of 100 gives 172, while one of 150 would
    // give 222 and is cut to 200.
    button->controller()->setValue(1);
    EXPECT_EQ(button->currentWidth(), std::clamp(qRound(48 + text + 24), 56, 200));
}

using DashboardMemoryTest = DashboardCardsFixture;

TEST_F(DashboardMemoryTest, RefreshesEveryTwoSecondsThroughCoreFailuresAndSendsGc) {
    // The application's own readings, handed out one for each read. They all differ, so the shown
    // value tells which read it came from.
    memory->figures = {1 * kMiB, 2 * kMiB, 3 * kMiB, 4 * kMiB};
    nlohmann::ordered_json script;
    script["memory"] = {1000, 2000};
    coreFiles.setScript(script);
    DashboardView* view = openDashboard();
    ASSERT_NE(view, nullptr);
    setStored({DashboardWidget::memoryInfo});
    MemoryInfo* card = find<MemoryInfo>();
    ASSERT_NE(card, nullptr);
    // Any value above zero ends the wait, and the first read may finish before the core is able to
    // answer. That is why the check below accepts the application's figure with or without the
    // core's 1000.
    ASSERT_TRUE(settle([&] { return _memoryStateNotifier().value() > 0; }));
    EXPECT_EQ(view->findChildren<MemoryInfo*>().size(), 1);
    const qint64 first = _memoryStateNotifier().value();
    EXPECT_TRUE(first == 1 * kMiB + 1000 || first == 1 * kMiB) << first;
    // Every 2 s one more read; each shows the application's figure plus the core's.
    for (int round = 0; round < 2; ++round) {
        // Both baselines are taken before the clock moves. The wait then needs the new read and a
        // changed value, since the read is counted before the sum with the core's reply has been
        // published.
        const int reads = memory->reads;
        const qint64 shown = _memoryStateNotifier().value();
        clock.advance(std::chrono::milliseconds(2050));
        ASSERT_TRUE(settle(
            [&] { return memory->reads == reads + 1 && _memoryStateNotifier().value() != shown; },
            5000));
        EXPECT_EQ(memory->reads, reads + 1);
    }
    drawFrames(5);
    // The third read: 3 MiB from the application and 2000 from the core, 3147728 bytes in all. The
    // extra 2000 bytes are too few to show, so the card still says 3 MB.
    EXPECT_EQ(_memoryStateNotifier().value(), 3 * kMiB + 2000);
    EXPECT_EQ(card->valueView()->text(), QStringLiteral("3 MB"));

    // A tap asks the core to collect its garbage.
    click(card->card());
    ASSERT_TRUE(settle([&] { return journalCount("forceGc") == 1; }));
}

TEST_F(DashboardMemoryTest, AnUnreadableCoreReplyCountsAsNoFigureAndTheCycleGoesOn) {
    memory->figures = {5 * kMiB};
    nlohmann::ordered_json script;
    // A reply arrives but its data is text where a number belongs. The sum must then be exactly
    // the application's 5 MiB.
    script["methods"]["getMemory"] = {{"data", "not a number"}};
    coreFiles.setScript(script);
    ASSERT_NE(openDashboard(), nullptr);
    setStored({DashboardWidget::memoryInfo});
    MemoryInfo* card = find<MemoryInfo>();
    ASSERT_NE(card, nullptr);
    // A second request shows that the bad reply did not end the cycle. The card can be in the
    // middle of a read at this moment, so the check for the armed timer waits as well.
    ASSERT_TRUE(settle([&] { return journalCount("getMemory") >= 2; }));
    EXPECT_EQ(_memoryStateNotifier().value(), 5 * kMiB);
    EXPECT_TRUE(settle([&] { return card->isRefreshArmed(); }));
}

TEST_F(DashboardMemoryTest, EachShownCardRunsOneCycleAndStartsWithTheLastValue) {
    memory->figures = {7 * kMiB};
    ASSERT_NE(openDashboard(), nullptr);
    setStored({DashboardWidget::memoryInfo});
    // At least 7 MiB, not exactly, because the core's figure may be added on top.
    ASSERT_TRUE(settle([&] { return _memoryStateNotifier().value() >= 7 * kMiB; }));
    const qint64 last = _memoryStateNotifier().value();
    ASSERT_TRUE(goTo(PageLabel::tools));
    const int reads = memory->reads;
    // Five periods pass with the card gone. A timer that outlived it would raise the count of
    // reads.
    clock.advance(std::chrono::seconds(10));
    drawFrames(5);
    EXPECT_EQ(memory->reads, reads) << "the left card's cycle ended";
    ASSERT_TRUE(goTo(PageLabel::dashboard));
    MemoryInfo* card = find<MemoryInfo>();
    ASSERT_NE(card, nullptr);
    // Checked before the new card's first read is waited for. The value can be there this early
    // because it is kept in the shared notifier and not in the card that was destroyed.
    EXPECT_EQ(card->valueView()->bytes(), last) << "the last value at once";
    ASSERT_TRUE(settle([&] { return memory->reads == reads + 1; }, 5000));
    // One cycle: each 2 s exactly one more read.
    for (int round = 0; round < 2; ++round) {
        const int before = memory->reads;
        clock.advance(std::chrono::milliseconds(2050));
        ASSERT_TRUE(settle([&] { return memory->reads > before; }, 5000));
        // The condition is never true, so this simply keeps the window running for a while. A
        // second cycle left over from the earlier card would use that time for another read and
        // push the count to before + 2.
        settle([] { return false; }, 300);
        EXPECT_EQ(memory->reads, before + 1);
    }
}

using DashboardDetectionTest = DashboardCardsFixture;

TEST_F(DashboardDetectionTest, LoadingFoundAndFailed) {
    ASSERT_NE(openDashboard(), nullptr);
    NetworkDetectionCard* card = find<NetworkDetectionCard>();
    ASSERT_NE(card, nullptr);
    auto detection = rootContainer().read(networkDetectionProvider.notifier());
    // The last case has neither loading nor an address, and that combination is what the card
    // shows as a timeout. In the found case the key carries the address itself.
    const struct {
        NetworkDetectionState state;
        QString key;
        bool flag;
    } cases[] = {
        {{.isLoading = true}, "loading", false},
        {{.isLoading = false, .ipInfo = IpInfo{"203.0.113.9", "jp"}}, "ip:203.0.113.9", true},
        {{.isLoading = false}, "timeout", false},
    };
    for (const auto& c : cases) {
        detection->set(c.state);
        // Enough frames for the change from one content to the next to finish, so that the old
        // content's flag is not mistaken for the new one's.
        drawFrames(30);
        EXPECT_EQ(card->valueBox()->currentKey(), c.key);
        // A flag that does not exist and one that exists but is hidden both count as no flag, so
        // the card is free to do either.
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("detectionFlag")) != nullptr &&
                      card->findChild<QWidget*>(QStringLiteral("detectionFlag"))->isVisible(),
                  c.flag);
    }
}

using TrafficUsageWindowTest = DashboardCardsFixture;

TEST_F(TrafficUsageWindowTest, EqualHalvesAtZeroAndTheLegendOnlyWhereItFits) {
    ASSERT_NE(openDashboard(), nullptr);
    TrafficUsage* card = find<TrafficUsage>();
    ASSERT_NE(card, nullptr);
    // With no traffic there are no proportions to draw. The chart is still expected to hold two
    // slices of the same size rather than an empty ring.
    rootContainer().read(totalTrafficProvider.notifier())->set(Traffic{0, 0});
    drawFrames(30);
    ASSERT_EQ(card->donut()->data().size(), 2);
    EXPECT_EQ(card->donut()->data()[0].value(), card->donut()->data()[1].value());
    EXPECT_TRUE(card->legend()->isShown());
    EXPECT_EQ(card->summary()->element().data, QStringLiteral("套餐流量：订阅未返回"));

    EXPECT_TRUE(card->uploadRow()->isVisible());
    EXPECT_TRUE(card->downloadRow()->isVisible());

    // A legend narrower than the wider label plus 24 draws nothing.
    TrafficLegend* legend = card->legend();
    const QRect kept = legend->geometry();
    // Changes the width alone. At 30, a label wider than 6 already breaks the limit of label plus
    // 24, so the legend must drop out. The old geometry is put back afterwards.
    legend->setGeometry(kept.x(), kept.y(), 30, kept.height());
    EXPECT_FALSE(legend->isShown());
    legend->setGeometry(kept);
}

// The values of the details sheet's rows by label.
QMap<QString, QString> sheetRows(QWidget* sheet) {
    QMap<QString, QString> rows;
    for (QWidget* row : sheet->findChildren<QWidget*>()) {
        if (!row->objectName().startsWith(QStringLiteral("dataRow:")))
            continue;
        auto* value = row->findChild<TooltipText*>(QStringLiteral("value"));
        rows.insert(row->objectName().mid(8), value ? value->element().data : QString());
    }
    return rows;
}

TEST_F(TrafficUsageWindowTest, TheDetailsSheetShowsTheQuotaASideSheetWideAndABottomSheetNarrow) {
    ASSERT_NE(openWithProfile(), nullptr);
    const qint64 id = rootContainer().read(currentProfileProvider)->id;
    auto profiles = rootContainer().read(profilesProvider.notifier());
    // The change is made on a copy of the profile, which is then returned. An empty label and a
    // quota with more used than allowed (2 of 1) cover the two fallbacks checked further down.
    profiles->updateProfile(id, [](Profile p) {
        p.label = QString();
        p.subscriptionInfo = SubscriptionInfo{.upload = 2, .download = 0, .total = 1, .expire = 0};
        return p;
    });
    drawFrames(10);
    TrafficUsage* card = find<TrafficUsage>();
    ASSERT_NE(card, nullptr);
    click(card->card());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(
        settle([&] { return (sheet = find<QWidget>(QStringLiteral("trafficUsageDetails"))); }));
    drawFrames(30);
    // The window is 1000 wide here, so the sheet comes in from the side, is no wider than 480 and
    // starts near the top edge.
    EXPECT_LE(sheet->width(), 480);
    EXPECT_LT(sheet->mapTo(window, QPoint(0, 0)).y(), 100) << "a side sheet, full height";
    QMap<QString, QString> rows = sheetRows(sheet);
    EXPECT_EQ(rows.value(QStringLiteral("剩余流量")), QStringLiteral("0B"));
    EXPECT_EQ(rows.value(QStringLiteral("已用流量")), QStringLiteral("2B"));
    EXPECT_EQ(rows.value(QStringLiteral("到期")), QStringLiteral("Long term effective"));
    auto* bar = sheet->findChild<LinearProgress*>(QStringLiteral("quotaBar"));
    ASSERT_NE(bar, nullptr);
    // Two of one would be 2.0 as a share; the bar stops at full.
    EXPECT_EQ(bar->value(), 1.0);
    auto* label = sheet->findChild<TooltipText*>(QStringLiteral("profileLabel"));
    ASSERT_NE(label, nullptr);
    // The profile's label is empty, so the sheet falls back to a general title.
    EXPECT_EQ(label->element().data, QStringLiteral("当前配置"));
    shot(QStringLiteral("dashboard_traffic_sheet_quota"));

    // Figures near the limit and an expiry beyond year 9999 still show.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    profiles->updateProfile(id, [](Profile p) {
        p.subscriptionInfo =
            SubscriptionInfo{.upload = kMax, .download = kMax, .total = kMax, .expire = kMax};
        return p;
    });
    drawFrames(20);
    // The rows are read again from the same open sheet: it has to follow the profile while it is
    // showing, and the earlier map is only a copy of the texts. Use saturates at the same maximum
    // as the total, which leaves 0B.
    rows = sheetRows(sheet);
    EXPECT_EQ(rows.value(QStringLiteral("到期")), QStringLiteral("Long term effective"));
    EXPECT_EQ(rows.value(QStringLiteral("剩余流量")), QStringLiteral("0B"));

    profiles->updateProfile(id, [](Profile p) {
        p.subscriptionInfo = std::nullopt;
        p.label = QStringLiteral("mine");
        return p;
    });
    drawFrames(20);
    EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("noQuota")), nullptr);
    shot(QStringLiteral("dashboard_traffic_sheet_no_quota"));
    // The first sheet has to be closed and its exit played out before the next one opens. Both
    // have the same object name, so the search below could otherwise return the old one.
    Navigator::popRouteOf(sheet, {});
    drawFrames(30);

    // At 500 wide the layout changes, so the card is looked up again instead of reusing a pointer
    // from the wide layout.
    resize(QSize(500, 700));
    card = find<TrafficUsage>();
    ASSERT_NE(card, nullptr);
    click(card->card());
    ASSERT_TRUE(
        settle([&] { return (sheet = find<QWidget>(QStringLiteral("trafficUsageDetails"))); }));
    drawFrames(30);
    // Starting below the top edge and covering at least 464 of the 500 available is what tells a
    // bottom sheet from the side sheet above.
    EXPECT_GT(sheet->mapTo(window, QPoint(0, 0)).y(), 0);
    EXPECT_GE(sheet->width(), 480 - 16) << "a bottom sheet spans the narrow window";
    shot(QStringLiteral("dashboard_traffic_sheet_500"));
}

using OutboundModeTest = DashboardCardsFixture;

TEST_F(OutboundModeTest, HeightsAtTheStandardScale) {
    ASSERT_NE(openDashboard(), nullptr);
    // Both forms of the card are placed on the page at once, so one window serves for all the
    // heights.
    setStored({DashboardWidget::outboundModeV2, DashboardWidget::outboundMode});
    auto* sliding = find<OutboundModeV2>();
    auto* radio = find<OutboundMode>();
    ASSERT_NE(sliding, nullptr);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(sliding->height(), 80);
    EXPECT_EQ(radio->height(), 174);
    EXPECT_EQ(sliding->segmentBox()->height(), 48);
    EXPECT_EQ(sliding->strip()->height(), 8);
}

TEST_F(OutboundModeTest, AChoiceGoesThroughTheSetUpActionAndARefusalShowsTheStoredMode) {
    ASSERT_NE(openWithProfile(), nullptr);
    setStored({DashboardWidget::outboundModeV2, DashboardWidget::outboundMode});
    auto* sliding = find<OutboundModeV2>();
    auto* radio = find<OutboundMode>();
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(sliding, nullptr);

    // Global while stopped, with no group chosen for it: the set-up action refuses, and the
    // radio that showed the press at once shows the stored mode again.
    auto* global = radio->rows()[1]->control();
    ASSERT_NE(global, nullptr);
    // Read before any frame: the refusal may come back within the next few.
    QTest::mouseClick(global, Qt::LeftButton, {}, global->rect().center());
    EXPECT_EQ(radio->group().value(), Mode::global) << "the press shows at once";
    ASSERT_TRUE(
        settle([&] { return console.join('\n').contains(QStringLiteral("无法切换代理模式")); }));
    // The radio group holds its own value, which ran ahead of the stored mode when the press came.
    // The refusal has to bring it back to rule, and the stored mode must not have moved.
    ASSERT_TRUE(settle([&] { return radio->group().value() == Mode::rule; }));
    EXPECT_EQ(rootContainer().read(patchClashConfigProvider).mode, Mode::rule);

    // Direct is applied on the core and stored; the sliding card follows.
    radio->rows()[2]->tap();
    ASSERT_TRUE(settle(
        [&] { return rootContainer().read(patchClashConfigProvider).mode == Mode::direct; }));
    drawFrames(30);
    EXPECT_EQ(radio->group().value(), Mode::direct);
    EXPECT_EQ(sliding->tabBar()->selectedEntry(), 2);
    EXPECT_EQ(sliding->tabBar()->thumbColor(),
              AppTheme::of(sliding).colorScheme.color(&ColorRoles::tertiaryContainer));
    // Searches the whole text of each updateConfig request for the mode, so it does not depend on
    // where in the request the field sits. An entry without a method counts as an empty name and
    // is passed over.
    bool sent = false;
    for (const nlohmann::ordered_json& request : coreFiles.journal()) {
        sent = sent || (request.value("method", "") == "updateConfig" &&
                        request.dump().find("direct") != std::string::npos);
    }
    EXPECT_TRUE(sent) << "the core was told";
    shot(QStringLiteral("dashboard_mode_direct"));

    // The sliding card hands its choice over the same way.
    sliding->tabBar()->accessibilityTap(0);
    ASSERT_TRUE(
        settle([&] { return rootContainer().read(patchClashConfigProvider).mode == Mode::rule; }));
    drawFrames(30);
    EXPECT_EQ(radio->group().value(), Mode::rule);
}

using QuickOptionsTest = DashboardCardsFixture;

TEST_F(QuickOptionsTest, TheTunSwitchAndTheSheetsRowEditTheSameField) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* tun = find<TUNButton>();
    ASSERT_NE(tun, nullptr);
    ASSERT_FALSE(rootContainer().read(patchClashConfigProvider).tun.enable);
    // A press on the card's body at this point opens the sheet; the flag is changed by the toggle
    // alone, which is why the row is still expected to be off.
    click(tun->card(), QPoint(20, 20));
    TUNItem* row = nullptr;
    ASSERT_TRUE(settle([&] { return (row = find<TUNItem>()) != nullptr; }));
    drawFrames(30);
    EXPECT_NE(find<AutoSetSystemDnsItem>(), nullptr);
    EXPECT_NE(find<TunStackItem>(), nullptr);
    EXPECT_FALSE(row->item()->control()->isChecked());

    // The card's switch flips the stored flag, and the sheet's row shows it at once.
    tun->toggle()->click();
    drawFrames(3);
    EXPECT_TRUE(rootContainer().read(patchClashConfigProvider).tun.enable);
    EXPECT_TRUE(row->item()->control()->isChecked());
    shot(QStringLiteral("dashboard_tun_sheet"));
    // Without administrator rights here the set-up action turns TUN off again: both follow.
    ASSERT_TRUE(settle([&] { return !rootContainer().read(patchClashConfigProvider).tun.enable; }));
    drawFrames(5);
    EXPECT_FALSE(row->item()->control()->isChecked());
    EXPECT_FALSE(tun->toggle()->isChecked());
}

TEST_F(QuickOptionsTest, TheSystemProxySwitchWritesOnlyItsField) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* card = find<SystemProxyButton>();
    ASSERT_NE(card, nullptr);
    // A copy of all the settings with one field flipped. Comparing the whole value makes the test
    // fail if the switch touches any other field as well.
    NetworkProps expected = rootContainer().read(networkSettingProvider);
    expected.systemProxy = !expected.systemProxy;
    click(card->toggle());
    ASSERT_TRUE(settle([&] { return rootContainer().read(networkSettingProvider) == expected; }));
    EXPECT_EQ(card->toggle()->size(), card->toggle()->sizeHint());
}

using NetworkRowsTest = DashboardCardsFixture;

TEST_F(NetworkRowsTest, TheStackDialogDismissedWritesNothingAndAnEmptiedBypassListIsStoredEmpty) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("rowsHost"));
    auto* stack = new TunStackItem(host);
    auto* bypass = new BypassDomainItem(host);
    auto* vpn = new VPNItem(host);
    // The rows must move to the dashboard before the host is deleted, as a QWidget deletes its
    // children. setParent also leaves them hidden, which does no harm here because they are tapped
    // through a call and not with the mouse.
    stack->setParent(find<DashboardView>());
    bypass->setParent(find<DashboardView>());
    vpn->setParent(find<DashboardView>());
    delete host;
    const PatchClashConfig config = rootContainer().read(patchClashConfigProvider);
    stack->item()->tap();
    ASSERT_TRUE(settle([&] { return navigator()->routes().size() > 1; }));
    drawFrames(30);
    // An empty result is what a dismissed dialog returns, so the stored configuration and the text
    // on the row must both stay as they were.
    Navigator::popRouteOf(navigator()->topRoute()->view(), {});
    drawFrames(30);
    EXPECT_EQ(rootContainer().read(patchClashConfigProvider), config);
    EXPECT_EQ(stack->item()->tile()->findChildren<QLabel*>().last()->text(),
              QStringLiteral("mixed"));

    bypass->item()->tap();
    ListInputPage* page = nullptr;
    ASSERT_TRUE(settle([&] { return (page = find<ListInputPage>()) != nullptr; }));
    drawFrames(30);
    // The result here is a list that happens to be empty, unlike the empty result above. It is a
    // real answer and must be stored, not taken for a dismissal.
    Navigator::popRouteOf(page, std::any(QStringList()));
    ASSERT_TRUE(settle(
        [&] { return rootContainer().read(networkSettingProvider).bypassDomain.isEmpty(); }));

    const VpnProps vpnBefore = rootContainer().read(vpnSettingProvider);
    vpn->item()->tap();
    ASSERT_TRUE(settle(
        [&] { return rootContainer().read(vpnSettingProvider).enable != vpnBefore.enable; }));
    // The row flips its own flag and must leave the neighbouring one as it was.
    EXPECT_EQ(rootContainer().read(vpnSettingProvider).systemProxy, vpnBefore.systemProxy);
}

using DashboardRepaintTest = DashboardCardsFixture;

// Records what is painted, as regions of one reference widget.
class PaintRecorder final : public QObject {
public:
    // Watches the descendants that exist at this moment, not the root itself or widgets added
    // later, so create it once the layout is final. The root must stay an ancestor of all of them,
    // since positions are mapped to it.
    explicit PaintRecorder(QWidget* root) : _root(root) {
        for (QWidget* widget : root->findChildren<QWidget*>())
            widget->installEventFilter(this);
    }
    QSet<QWidget*> painted;
    QRegion region;
    // Names the widgets that painted anything beyond the allowed area, one entry for each such
    // paint. It goes through the stored pointers, so the widgets must still be alive when it is
    // called.
    QStringList outside(const QRegion& allowed) const {
        QStringList names;
        for (const auto& [widget, part] : _parts) {
            if (!(part - allowed).isEmpty())
                names << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('/') +
                             widget->objectName();
        }
        return names;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            painted.insert(widget);
            // A paint event's region is in the widget's own coordinates. Moving it to the root's
            // makes regions from different widgets comparable.
            const QRegion part = static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(_root, QPoint()));
            _parts.append({widget, part});
            region += part;
        }
        // False lets the event go on to the widget, so recording does not stop it from painting.
        return false;
    }

private:
    QWidget* _root;
    QList<std::pair<QWidget*, QRegion>> _parts;
};

// The widget's full rectangle in the root's coordinates, the same system the recorder uses.
QRegion regionOf(QWidget* widget, QWidget* root) {
    return QRegion(QRect(widget->mapTo(root, QPoint()), widget->size()));
}

TEST_F(DashboardRepaintTest, ATickRepaintsOnlyWhatChanged) {
    DashboardView* view = openWithProfile();
    ASSERT_NE(view, nullptr);
    // Nothing loading: the loaders' own motion is not a tick.
    rootContainer().read(localIpProvider.notifier())->set(QStringLiteral("192.168.1.5"));
    rootContainer()
        .read(networkDetectionProvider.notifier())
        ->set(NetworkDetectionState{
            .isLoading = false,
            .ipInfo = IpInfo{QStringLiteral("203.0.113.9"), QStringLiteral("jp")}});
    setStored({DashboardWidget::networkSpeed, DashboardWidget::systemProxyButton,
               DashboardWidget::tunButton, DashboardWidget::outboundMode,
               DashboardWidget::trafficUsage, DashboardWidget::intranetIp,
               DashboardWidget::memoryInfo});
    // Storing another set of cards may rebuild the page, so the view is looked up again before
    // anything is attached to it.
    view = find<DashboardView>();
    // Running already: the tick below changes the time only.
    rootContainer().read(runTimeProvider.notifier())->set(11000);
    // Lets the entry animations and the changes above finish. The recorder is attached after this,
    // as their repaints would otherwise be counted as part of the tick.
    drawFrames(60);
    PaintRecorder recorder(view);
    rootContainer().read(trafficsProvider.notifier())->addTraffic(Traffic{1000, 2000});
    rootContainer().read(totalTrafficProvider.notifier())->set(Traffic{5000, 9000});
    rootContainer().read(runTimeProvider.notifier())->set(12000);
    // Added to the present value, so it is a change whatever the card shows at this moment.
    _memoryStateNotifier().set(_memoryStateNotifier().value() + 4096);
    drawFrames(30);
    // The speed and traffic cards may repaint as a whole, but of the memory card just its value
    // may. The check goes by area and not by widget: a parent redrawn beneath an allowed part
    // passes, while one that redraws more than that is reported by name.
    QRegion allowed;
    for (QWidget* widget : QList<QWidget*>{find<NetworkSpeed>(), find<TrafficUsage>(),
                                           view->startButton(), find<MemoryInfo>()->valueView()})
        allowed += regionOf(widget, view);
    const QStringList outside = recorder.outside(allowed);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(", ").toStdString();
    // An empty list of outsiders would also result if nothing had been painted at all. These four
    // checks show that the tick did reach each part it changed.
    EXPECT_TRUE(recorder.painted.contains(find<MemoryInfo>()->valueView()));
    EXPECT_TRUE(recorder.painted.contains(view->startButton()));
    EXPECT_TRUE(recorder.painted.contains(static_cast<QWidget*>(find<NetworkSpeed>()->chart())));
    EXPECT_TRUE(recorder.painted.contains(static_cast<QWidget*>(find<TrafficUsage>()->donut())));
}

}  // namespace
}  // namespace ostrune::test
