// A new user's first run on the start page, in the real application under Xvfb against the
// stand-in core: a subscription added by its address, a node and the smart watch picked, the
// daily mode enabled, and later the watch replacing a dying node by itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "beginner_home_fixture.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/primary_action.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "custom/ui/sheets/candidate_list_view.h"
#include "custom/ui/sheets/target_picker.h"
#include "loopback_http_server.h"
#include "models/ip_info.h"
#include "providers/database_lists.h"
#include "providers/network_detection.h"
#include "widgets/card/common_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/text_field.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

const char* kSubscription = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1, cipher: aes-128-gcm, password: a}
  - {name: HK-A2, type: ss, server: a2.example, port: 1, cipher: aes-128-gcm, password: a}
  - {name: HK-A3, type: ss, server: a3.example, port: 1, cipher: aes-128-gcm, password: a}
  - {name: JP-A1, type: ss, server: j1.example, port: 1, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [HK-A1, HK-A2, HK-A3, DIRECT]}
  - {name: 日本节点, type: select, proxies: [JP-A1]}
rules:
  - MATCH,香港节点
)";

class BeginnerHomeAcceptanceTest : public BeginnerHomeFixture {
public:
    LoopbackHttpServer server;

    void SetUp() override {
        BeginnerHomeFixture::SetUp();
        server.setHandler([](const SeenRequest& request) {
            if (request.target.startsWith("/ip"))
                return CannedReply{.body = R"({"ip": "203.0.113.7", "country_code": "HK"})"};
            if (request.target.startsWith("/sub"))
                return CannedReply{.body = kSubscription};
            return CannedReply{.status = 404};
        });
        // The exit-IP check asks this machine and hears Hong Kong.
        requestSettings.ipInfoServices = {
            IpInfoService{QUrl(server.url(QStringLiteral("/ip"))), &IpInfo::fromCountryCodeJson}};
        coreFiles.setScript(
            {{"delays", {{"HK-A1", {{"sequence", {80, -1, -1}}}}, {"HK-A2", 60}, {"HK-A3", 90}}}});
    }

    QStringList tested() const {
        QStringList out;
        for (const auto& entry : coreFiles.journal()) {
            if (!entry.is_object() || entry.value("method", "") != "asyncTestDelay")
                continue;
            const auto body =
                nlohmann::json::parse(entry["data"].get<std::string>(), nullptr, false);
            out << QString::fromStdString(body.value("proxy-name", ""));
        }
        return out;
    }
    // Taps a row's trailing action in a list of the picker.
    void tapRow(CandidateListView* list, int row) {
        ASSERT_NE(list, nullptr);
        ASSERT_GE(row, 0);
        list->scrollTo(list->model()->index(row, 0));
        drawFrames(2);
        const TileLayout layout =
            list->painterFor(list->rows()[row]).layout(QRectF(list->rowRect(row)));
        const QPoint at = layout.trailing.center().toPoint();
        QTest::mouseMove(list->viewport(), at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        drawFrames(5);
    }
    static int rowOf(CandidateListView* list, const QString& title) {
        for (int i = 0; i < list->rows().size(); ++i) {
            if (!list->rows()[i].header && list->rows()[i].tile.title == title)
                return i;
        }
        return -1;
    }
    BeginnerModeCard* dailyCard(BeginnerHomeView* view) const {
        return view->findChild<BeginnerModeCard*>(QStringLiteral("dailyModeCard"));
    }
    QString heroStatus(BeginnerHomeView* view) const {
        return view->hero()->view().pills.value(0).value;
    }
    // Brings a widget of the page into view, as a person scrolls to it.
    void reveal(BeginnerHomeView* view, QWidget* widget) {
        view->scrollArea()->ensureWidgetVisible(widget, 0, 40);
        drawFrames(10);
    }
};

TEST_F(BeginnerHomeAcceptanceTest, ANewUserGetsOnlineAndTheWatchReplacesADyingNode) {
    BeginnerHomeView* view = openHome(QSize(1000, 700));
    ASSERT_NE(view, nullptr);
    // No connectivity is reported here: the address is given as the machine would have it.
    rootContainer().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));

    // Fresh: three open steps and the idle hero.
    _OnboardingCard* onboarding = view->onboarding();
    ASSERT_TRUE(onboarding->isVisible());
    for (int step = 1; step <= 3; ++step)
        EXPECT_FALSE(onboarding->step(step)->isDone()) << step;
    EXPECT_EQ(view->hero()->view().title, QStringLiteral("轻点一个模式，让网络开始流动"));

    // Step 1: the subscription's address through the dialog.
    click(onboarding->step(1)->actionButton());
    InputDialog* dialog = nullptr;
    ASSERT_TRUE(settle([&] { return (dialog = find<InputDialog>()) != nullptr; }));
    drawFrames(20);
    dialog->field()->editor()->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                    server.url(QStringLiteral("/sub")));
    QApplication::sendEvent(dialog->field()->editor(), &typed);
    drawFrames(2);
    click(dialog->submitButton());
    // The profile action shows the profiles page while it adds the profile.
    ASSERT_TRUE(settle([&] {
        return rootContainer().read(currentPageLabelProvider) == PageLabel::profiles &&
               !rootContainer().read(profilesProvider).isEmpty();
    }));
    ASSERT_TRUE(settle([&] { return !rootContainer().read(groupsProvider).isEmpty(); }));
    ASSERT_TRUE(goTo(PageLabel::home));
    view = find<BeginnerHomeView>();
    ASSERT_NE(view, nullptr);
    onboarding = view->onboarding();
    EXPECT_TRUE(onboarding->step(1)->isDone());
    EXPECT_FALSE(onboarding->step(2)->isDone());

    // Step 2: HK-A1 by hand, then the smart watch over Hong Kong, then done.
    click(onboarding->step(2)->actionButton());
    TargetPicker* picker = nullptr;
    ASSERT_TRUE(settle([&] {
        picker = find<TargetPicker>();
        return picker && rowOf(picker->manualList(), QStringLiteral("HK-A1")) >= 0;
    }));
    drawFrames(20);
    tapRow(picker->manualList(), rowOf(picker->manualList(), QStringLiteral("HK-A1")));
    ASSERT_TRUE(settle([&] { return onboarding->step(2)->isDone(); }));
    QWidget* autoChip = picker->tabChips().value(1);
    ASSERT_NE(autoChip, nullptr);
    click(static_cast<SettingTextCard*>(autoChip)->card()->surface());
    ASSERT_TRUE(settle([&] {
        return picker->autoList()->isVisible() &&
               rowOf(picker->autoList(), QStringLiteral("🇭🇰 HK")) >= 0;
    }));
    tapRow(picker->autoList(), rowOf(picker->autoList(), QStringLiteral("🇭🇰 HK")));
    ASSERT_TRUE(settle([&] { return toasts.contains(QStringLiteral("已对HK开启智能护航")); }));
    click(picker->doneButton());
    ASSERT_TRUE(settle([&] { return find<TargetPicker>() == nullptr; }));

    // Step 3: the daily mode; the card, the hero and the card's leaving follow.
    click(onboarding->step(3)->actionButton());
    BeginnerModeCard* daily = dailyCard(view);
    ASSERT_NE(daily, nullptr);
    ASSERT_TRUE(settle(
        [&] { return daily->primaryAction()->label() == QStringLiteral("正在使用日常代理"); },
        30000));
    ASSERT_TRUE(settle([&] { return heroStatus(view) == QStringLiteral("已连接"); }));
    ASSERT_TRUE(settle(
        [&] { return view->hero()->view().pills.value(2).value == QStringLiteral("🇭🇰 HK"); }));
    ASSERT_TRUE(settle([&] { return !onboarding->isVisible(); }));
    ASSERT_TRUE(
        settle([&] { return rootContainer().read(beginnerHomeProvider).onboardingDismissed; }));
    drawFrames(20);
    shot(QStringLiteral("beginner_home_in_use_1000_light"));
    reveal(view, daily);
    shot(QStringLiteral("beginner_home_in_use_cards_1000_light"));

    // Two background passes: the node dies and the watch moves to a healthy one.
    for (int task = 0; task < 2; ++task) {
        const qsizetype before = tested().size();
        ASSERT_TRUE(settle([&] { return state().smartProxyProbeArmed(); })) << task;
        clock.advance(1800s);
        ASSERT_TRUE(settle([&] { return tested().size() >= before + 3; })) << task;
    }
    const QString notice = QStringLiteral("智能护航：已自动切到同国家更稳节点「HK-A2」");
    ASSERT_TRUE(settle([&] { return toasts.contains(notice); })) << toasts.join('|').toStdString();
    ASSERT_TRUE(settle([&] {
        return daily->targetLine()->text() == QStringLiteral("香港节点 · HK-A2") &&
               daily->delayLine()->text() == QStringLiteral("很快 · 60 ms");
    })) << daily->targetLine()->text().toStdString()
        << " / " << daily->delayLine()->text().toStdString();
    EXPECT_EQ(heroStatus(view), QStringLiteral("已连接"));
    reveal(view, daily);
    shot(QStringLiteral("beginner_home_in_use_failover_1000_light"));

    // The same page in use, narrow and in the dark.
    resize(QSize(500, 800));
    view = find<BeginnerHomeView>();
    ASSERT_NE(view, nullptr);
    shot(QStringLiteral("beginner_home_in_use_500_light"));
    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps props) {
        props.themeMode = ThemeMode::dark;
        return props;
    });
    drawFrames(30);
    shot(QStringLiteral("beginner_home_in_use_500_dark"));
    resize(QSize(1000, 800));
    view = find<BeginnerHomeView>();
    ASSERT_NE(view, nullptr);
    shot(QStringLiteral("beginner_home_in_use_1000_dark"));
}

}  // namespace
}  // namespace ostrune::test
