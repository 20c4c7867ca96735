// The beginner sheets in the real application under Xvfb, against the stand-in core and three
// profiles on disk: the target picker's choices, profiles, tabs and tests, the backup cards, the
// smart diagnosis and the lane node sheet, driven by mouse events; screenshots for people to
// look at land in <build>/screenshots/custom/.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app_fixture.h"
#include "common/async.h"
#include "custom/beginner/beginner_display.h"
#include "custom/beginner/beginner_failover_tests.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/profile_groups.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "custom/ui/sheets/candidate_list_view.h"
#include "custom/ui/sheets/failover_profile_section.h"
#include "custom/ui/sheets/lane_node_sheet.h"
#include "custom/ui/sheets/sheet_parts.h"
#include "custom/ui/sheets/smart_proxy_details_sheet.h"
#include "custom/ui/sheets/smart_proxy_recommendation_card.h"
#include "custom/ui/sheets/target_picker.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "models/config.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "screenshots.h"
#include "widgets/card/common_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/material/circular_progress.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune::test {
namespace {

// The current profile: Hong Kong, Japan and United States nodes, a quota pseudo-node, an
// automation group and a group with its own test URL.
const char* kVendorA = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: HK-A2, type: ss, server: a2.example, port: 1}
  - {name: JP-A1, type: ss, server: a3.example, port: 1}
  - {name: JP-A2, type: ss, server: a4.example, port: 1}
  - {name: US-A1, type: ss, server: a5.example, port: 1}
  - {name: "剩余流量：10GB", type: ss, server: a6.example, port: 1}
proxy-groups:
  - {name: 节点选择, type: select, proxies: [HK-A1, HK-A2, JP-A1, JP-A2, "剩余流量：10GB"]}
  - {name: 自动选择, type: url-test, proxies: [HK-A1, JP-A1]}
  - {name: 美国, type: select, proxies: [US-A1], url: "http://own.example/204"}
rules:
  - MATCH,节点选择
)";

// Builds the second profile with a single select group. Integer division splits the nodes: 13
// gives HK-B1 to HK-B6 and JP-B7 to JP-B13, and 4 gives HK-B1, HK-B2, JP-B3 and JP-B4. Tests name
// these nodes directly, so changing the split breaks their expected rows.
QByteArray vendorB(int nodes) {
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    QByteArray members;
    for (int i = 1; i <= nodes; ++i) {
        // Hong Kong first, Japan after: a Japanese main node reorders them.
        const QByteArray name = (i <= nodes / 2 ? "HK-B" : "JP-B") + QByteArray::number(i);
        // Name and server both carry the running number, so no two nodes share either.
        yaml += "  - {name: " + name + ", type: ss, server: b" + QByteArray::number(i) +
                ".example, port: 1}\n";
        // The separator goes in front of each member but the first, which keeps the flow list free
        // of a trailing comma.
        members += (members.isEmpty() ? "" : ", ") + name;
    }
    yaml += "proxy-groups:\n  - {name: B线路, type: select, proxies: [" + members + "]}\n";
    yaml += "rules:\n  - MATCH,B线路\n";
    return yaml;
}

// An empty profile means the current one: the picker stores its choices from Vendor A that way,
// while choices from Vendor B carry 2. The defaults describe a manual choice without a country or
// backups; tests fill in failoverTargets afterwards.
BeginnerProxyTarget sheetTarget(const QString& group, const QString& node,
                                std::optional<qint64> profile = std::nullopt,
                                BeginnerProxyTargetType type = BeginnerProxyTargetType::manual,
                                std::optional<QString> code = std::nullopt) {
    return BeginnerProxyTarget{.groupName = group,
                               .proxyName = node,
                               .type = type,
                               .countryCode = code,
                               .profileId = profile,
                               .failoverTargets = {}};
}

// Turns the end of a sheet into something a settle condition can poll. The outer optional stays
// empty while the sheet is open; once it closes, the inner one holds the choice, or nothing if
// none was made. The coroutine keeps a reference to out, so the variable must outlive the run.
template <typename T>
QCoro::Task<> keepResult(PopResult<T> task, std::optional<std::optional<T>>& out) {
    // The task was taken by value, so it lives in this coroutine's frame for as long as it is
    // awaited. Nothing is written to out before the task finishes.
    out = co_await std::move(task);
}

// Shared set-up and input helpers. A test stores the profiles first, then mounts the window, opens
// a sheet through its run and result pair, acts on it, waits for the outer result and lastly
// finishes the run with runTask.
class BeginnerSheetsTest : public AppFixture {
public:
    // Kept by the fixture: a sheet still open when a test stops is closed by the tear-down.
    std::optional<std::optional<BeginnerProxyTarget>> pickerResult;
    // Starts as a coroutine that has already finished, so the member holds a real task before the
    // first sheet is opened. The lambda captures nothing, so its going away leaves the coroutine
    // nothing to miss.
    QCoro::Task<> pickerRun = []() -> QCoro::Task<> { co_return; }();
    std::optional<std::optional<SmartProxyCandidate>> laneResult;
    QCoro::Task<> laneRun = []() -> QCoro::Task<> { co_return; }();

    // Must run before mount(), so that the application finds the database, the files and the
    // config when it starts. Tests needing other nodes call this first and then overwrite
    // profiles/1.yaml, keeping the records and the config.
    void storeProfiles(int vendorBNodes = 13) {
        {
            // The inner scope ends this connection before the application opens the same database:
            // the database is closed, then its object destroyed.
            std::unique_ptr<Database> db = Database::atPath(home.file("database.sqlite"));
            // Profile 7 has an empty label on purpose: its backup card must then make its title
            // from the id, as "备用配置 7". Its id also leaves a gap after 2, so ids and chip
            // positions cannot be confused.
            for (const auto& [id, label] :
                 QList<std::pair<qint64, QString>>{{1, "Vendor A"}, {2, "Vendor B"}, {7, ""}}) {
                Profile profile;
                profile.id = id;
                profile.label = label;
                runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
            }
            runTask(db->close());
        }
        writeFile(QStringLiteral("profiles/1.yaml"), kVendorA);
        writeFile(QStringLiteral("profiles/2.yaml"), vendorB(vendorBNodes));
        // A damaged file: the core refuses it.
        writeFile(QStringLiteral("profiles/7.yaml"), "proxies: [unclosed\n  - {");
        // Vendor A is current, so 2 and 7 are the other profiles. The disclaimer is marked as
        // accepted in the stored config, before the window exists.
        Config config;
        config.currentProfileId = 1;
        config.appSettingProps.disclaimerAccepted = true;
        storeConfig(config.toJson());
    }

    // For tests that are content with the standard profiles; those that replace a file repeat
    // these steps by hand. Anything scripted for the start-up, such as slow answers, has to be set
    // before this call.
    void start(QSize size = {1000, 760}) {
        storeProfiles();
        ASSERT_TRUE(mount());
        ASSERT_TRUE(showAndWaitExposed(window));
        window->resize(size);
        // The groups arrive asynchronously after start-up. Waiting for both the init flag and a
        // non-empty group list keeps a sheet from being opened on an empty profile.
        ASSERT_TRUE(settle([&] {
            return rootContainer().read(initProvider) &&
                   !rootContainer().read(groupsProvider).isEmpty();
        }));
        drawFrames(10);
    }

    std::shared_ptr<BeginnerHomeController> controller() {
        return rootContainer().read(beginnerHomeControllerProvider);
    }
    // Reads the provider afresh on each call, so a settle condition built on it sees a choice as
    // soon as it is stored. Empty means no target is set for the mode.
    std::optional<BeginnerProxyTarget> stored(BeginnerHomeMode mode = BeginnerHomeMode::daily) {
        return rootContainer().read(beginnerTargetProvider(mode));
    }

    // Gives the first visible match among the window's descendants, or null. Hidden widgets are
    // skipped, so a null result is normal while a sheet is still on its way; callers poll it
    // inside settle.
    template <typename W>
    W* shown() const {
        for (W* w : window->findChildren<W*>()) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    // The point is in the coordinates of the widget that finally receives the click. A null point,
    // which is also what (0, 0) is, means the centre. A null widget fails the assertion, which
    // covers lookups such as chipOf and checkAction that found nothing.
    void click(QWidget* widget, QPoint at = {}) {
        ASSERT_TRUE(widget);
        // A chip takes presses on its card's surface.
        if (auto* chip = qobject_cast<SettingTextCard*>(widget))
            widget = chip->card()->surface();
        // The rect is read here, after a chip was swapped for its surface, so the centre is that
        // of the surface.
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        drawFrames(5);
    }
    // Moves over and taps a row's action (or the row) of a list.
    void tapRow(CandidateListView* list, int row, bool onAction = true) {
        // The row must be a valid index into rows(): rowOf gives -1 for an unknown title, and that
        // may not be passed on.
        ASSERT_TRUE(list);
        // Scrolling comes before the rect is read, with frames drawn in between, because rowRect
        // depends on the scroll position and a row outside the viewport cannot be hit.
        list->scrollTo(list->model()->index(row, 0));
        drawFrames(2);
        const QRect rect = list->rowRect(row);
        // The row's own painter lays it out inside its rect in the viewport, so the areas for the
        // action and the text are already in viewport coordinates and follow any change of the
        // tile's design.
        const TileLayout layout = list->painterFor(list->rows()[row]).layout(QRectF(rect));
        const QPoint at =
            onAction ? layout.trailing.center().toPoint() : layout.text.center().toPoint();
        // The pointer moves first, so the row has seen a hover before the press, as with a real
        // mouse.
        QTest::mouseMove(list->viewport(), at);
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        drawFrames(5);
    }
    // Headers are skipped, so a group named like a node does not match. With a node listed twice
    // the first row wins; -1 means it is not there, which tests also use to wait for a node to
    // vanish.
    int rowOf(CandidateListView* list, const QString& title) {
        for (int i = 0; i < list->rows().size(); ++i) {
            if (!list->rows()[i].header && list->rows()[i].tile.title == title)
                return i;
        }
        return -1;
    }
    // Flattens the list for one comparison that covers order, grouping and content; the "# "
    // prefix tells a header from a node of the same text.
    QStringList titles(CandidateListView* list) {
        QStringList out;
        for (const CandidateListRow& row : list->rows())
            out << (row.header ? "# " + row.headerText : row.tile.title);
        return out;
    }
    // Relies on profileChipIds and profileChips having the same order. An unknown id gives null,
    // on which click then fails.
    SettingTextCard* chipOf(TargetPicker* picker, qint64 id) const {
        const qsizetype at = picker->profileChipIds().indexOf(id);
        return at < 0 ? nullptr : picker->profileChips().value(at);
    }
    // Found by its icon, as the button belongs to the sheet's frame and not to the picker's own
    // accessors. Visibility matters here too, since other check icons may exist hidden.
    IconButton* checkAction() const {
        for (IconButton* b : window->findChildren<IconButton*>()) {
            if (b->isVisible() && b->iconName() == QStringLiteral("check"))
                return b;
        }
        return nullptr;
    }
    // The caller must have emptied result before opening a second time, because it is written only
    // when the picker closes and an old value would look like a closed sheet. May return null when
    // no picker appears, so callers assert on it.
    TargetPicker* openPicker(std::optional<std::optional<BeginnerProxyTarget>>& result,
                             QCoro::Task<>& running,
                             BeginnerHomeMode mode = BeginnerHomeMode::daily) {
        // A picker closed before may still be leaving.
        settle([&] { return window->findChildren<TargetPicker*>().isEmpty(); });
        // The coroutine runs up to the open sheet and then waits, so control comes back here while
        // the picker is still up.
        running = keepResult(showBeginnerTargetPicker(navigator(), mode), result);
        TargetPicker* picker = nullptr;
        // The list fills after the sheet appears, so both are waited for; the frames after that
        // let the sheet's entry animation move on before clicks are aimed.
        settle([&] {
            picker = shown<TargetPicker>();
            return picker && !picker->manualList()->rows().isEmpty();
        });
        drawFrames(20);
        return picker;
    }
    // The first frames let animations run out, the wait covers the blur, and the last two put the
    // finished backdrop on screen before the grab. An empty path from the saving means failure.
    void shot(const QString& name) {
        drawFrames(30);
        // The blur behind a side sheet is made on a worker: waited for in real time, as frames
        // of the test clock take none.
        settle([&] {
            // The cast gives null when the top route is no modal; then, or when the modal has no
            // filter, there is no blur to wait for.
            const auto* modal = dynamic_cast<const ModalRoute*>(navigator()->topRoute());
            return !modal || !modal->options().filter || !modal->backdrop().isNull();
        });
        drawFrames(2);
        EXPECT_FALSE(
            saveScreenshot(QStringLiteral("custom"), name, grabFromScreen(window)).isEmpty())
            << name.toStdString();
    }
    // Goes through the settings notifier, as a user's change would, so the whole window is rebuilt
    // from the provider; the frames give the theme change time to show.
    void setDark(bool dark) {
        rootContainer().read(themeSettingProvider.notifier())->update([dark](ThemeProps t) {
            t.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return t;
        });
        drawFrames(30);
    }
    // Counts over the whole journal, including calls from start-up and earlier steps. Tests
    // therefore take the count before an action and compare the difference. Adding the comparison
    // works because true counts as 1.
    int journalCount(const std::string& method) const {
        int n = 0;
        for (const auto& r : coreFiles.journal())
            n += r.value("method", "") == method;
        return n;
    }
};

TEST_F(BeginnerSheetsTest, PickerStoresEachChoiceAtOnceKeepsBackupsAndClosesWithTheStoredTarget) {
    start();
    // Before any choice the check action gives none.
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    // The automation group, the url-test group and the quota node are not offered.
    EXPECT_EQ(titles(picker->manualList()),
              (QStringList{"# 节点选择 · 4 个节点", "HK-A1", "HK-A2", "JP-A1", "JP-A2",
                           "# 美国 · 1 个节点", "US-A1"}));
    // Five is the four nodes of the first group plus US-A1; the quota entry is left out of both
    // numbers, as it is out of the header's count of 4.
    EXPECT_EQ(picker->summaryText(), "Vendor A · 可用 5/5");
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    // The outer optional is set because the sheet closed, while the inner one is empty because no
    // target was stored.
    EXPECT_EQ(*result, std::nullopt);
    runTask(std::move(running));

    // With a backup stored, a new node keeps it; the sheet stays open.
    BeginnerProxyTarget withBackup = sheetTarget("节点选择", "HK-A1");
    withBackup.failoverTargets = {sheetTarget("B线路", "JP-B9", 2)};
    // Saved through the controller, not the picker, so the target is in place when the sheet is
    // next opened and its row starts out selected.
    controller()->saveTarget(BeginnerHomeMode::daily, withBackup);
    result.reset();
    picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    CandidateListView* list = picker->manualList();
    EXPECT_TRUE(list->rows()[rowOf(list, "HK-A1")].tile.selected);
    tapRow(list, rowOf(list, "JP-A2"));
    // The toast signals that the choice has gone through; the stored target is read only after it.
    ASSERT_TRUE(settle([&] { return toasts.contains("已选择JP-A2"); }));
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->proxyName, "JP-A2");
    EXPECT_EQ(stored()->countryCode, "JP");
    EXPECT_EQ(stored()->profileId, std::nullopt);
    EXPECT_EQ(stored()->failoverTargets, withBackup.failoverTargets);
    EXPECT_FALSE(result.has_value());
    // The mark follows the stored target with a delay, hence the wait. Rows are looked up again
    // each time instead of keeping a reference to one.
    ASSERT_TRUE(settle([&] { return list->rows()[rowOf(list, "JP-A2")].tile.selected; }));
    EXPECT_FALSE(list->rows()[rowOf(list, "HK-A1")].tile.selected);
    shot("beginner_picker_manual_1000_light");

    click(picker->doneButton());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    // Two dereferences: the first reaches the sheet's result, the second the target in it.
    // Comparing with the stored value covers the backups as well.
    EXPECT_EQ(**result, *stored());
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, AnotherProfileLoadsFollowsItsRecordFailsPlainlyAndFallsBack) {
    start();
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->profileChips().size(), 3);

    click(chipOf(picker, 2));
    // The shown id alone is not enough, as it says nothing about the rows; JP-B13, the last node
    // of the file, shows that the groups have been read.
    ASSERT_TRUE(settle([&] {
        return picker->manualList()->isVisible() && picker->shownProfileId() == 2 &&
               rowOf(picker->manualList(), "JP-B13") >= 0;
    }));
    EXPECT_EQ(picker->summaryText(), "Vendor B · 可用 13/13");
    // A choice there names that profile.
    tapRow(picker->manualList(), rowOf(picker->manualList(), "HK-B2"));
    ASSERT_TRUE(settle([&] { return stored() && stored()->proxyName == "HK-B2"; }));
    // The explicit id matters because HK-B2 is not a node of the current profile and could not be
    // found there.
    EXPECT_EQ(stored()->profileId, 2);

    // The subscription changes: its record changes and the groups are read again.
    writeFile(QStringLiteral("profiles/2.yaml"), vendorB(4));
    // The file was written before the record: the record change is what makes the picker read
    // again, and it must find the new content. The label changes too, so the summary proves both
    // parts arrived.
    Profile renamed;
    renamed.id = 2;
    renamed.label = "Vendor B2";
    runTask(database().profiles.put(ProfilesCompanionExt::toCompanion(renamed)));
    // The new file has HK-B1, HK-B2, JP-B3 and JP-B4, hence 4/4 and no JP-B13.
    ASSERT_TRUE(settle([&] {
        return picker->summaryText() == "Vendor B2 · 可用 4/4" &&
               rowOf(picker->manualList(), "JP-B13") < 0;
    }));

    // A profile the core refuses.
    click(chipOf(picker, 7));
    ASSERT_TRUE(settle([&] { return picker->messageText() == "该厂商配置暂不可读取"; }))
        << picker->messageText().toStdString() << " " << picker->shownProfileId().value_or(-1);
    shot("beginner_picker_unreadable");

    // The chosen profile goes away: the current one again.
    click(chipOf(picker, 2));
    ASSERT_TRUE(settle([&] { return picker->shownProfileId() == 2; }));
    // Deleting the record while its chip is chosen must drop the chip, three becoming two, and
    // bring the picker back to profile 1.
    runTask(database().profilesDao.deleteProfile(2));
    ASSERT_TRUE(settle(
        [&] { return picker->shownProfileId() == 1 && picker->profileChips().size() == 2; }));
    EXPECT_EQ(picker->summaryText(), "Vendor A · 可用 5/5");
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, LockingACountryMovesANodeOfAnotherCountry) {
    start();
    // The stored node lies in another profile and in another country than the one about to be
    // locked, so the lock has to replace node, type, country and profile while leaving the backup
    // alone.
    BeginnerProxyTarget hk = sheetTarget("B线路", "HK-B2", 2);
    hk.failoverTargets = {sheetTarget("B线路", "JP-B9", 2)};
    controller()->saveTarget(BeginnerHomeMode::daily, hk);
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    click(picker->tabChips()[1]);
    ASSERT_TRUE(settle([&] {
        return picker->tab() == BeginnerTargetPickerTab::automatic &&
               picker->autoList()->isVisible();
    }));
    // The US row can only come from Vendor A, since Vendor B has no such node: the list covers the
    // current profile although the stored target names profile 2.
    QStringList codes = titles(picker->autoList());
    EXPECT_EQ(codes, (QStringList{"🇭🇰 HK", "🇯🇵 JP", "🇺🇸 US"}));
    shot("beginner_picker_auto_1000_light");
    tapRow(picker->autoList(), 1);
    ASSERT_TRUE(settle([&] { return toasts.contains("已对JP开启智能护航"); }));
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->type, BeginnerProxyTargetType::autoCountry);
    EXPECT_EQ(stored()->countryCode, "JP");
    // Only the prefix is checked, because either Japanese node of Vendor A may be picked; "JP-A"
    // still excludes those of Vendor B.
    EXPECT_TRUE(stored()->proxyName.startsWith("JP-A")) << stored()->proxyName.toStdString();
    EXPECT_EQ(stored()->profileId, std::nullopt);
    EXPECT_EQ(stored()->failoverTargets, hk.failoverTargets);
    ASSERT_TRUE(settle([&] { return picker->autoList()->rows()[1].tile.selected; }));
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, TestsOfTheCurrentAndAnotherProfileAndARefusedOne) {
    start();
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    const int tests = journalCount("asyncTestDelay");
    click(picker->testButton()->button());
    // Both conditions are needed: the toast tells that the test succeeded, the flag that the
    // button is ready for the next click.
    ASSERT_TRUE(settle([&] { return toasts.contains("测速完成") && !picker->isTesting(); }));
    // Every visible member once.
    EXPECT_EQ(journalCount("asyncTestDelay") - tests, 5);
    // Without this the next wait for the same text would be met at once by the old toast.
    toasts.clear();

    // Another profile: loaded for the test and back, its results in the failover store.
    click(chipOf(picker, 2));
    ASSERT_TRUE(settle([&] { return rowOf(picker->manualList(), "HK-B1") >= 0; }));
    const qint64 setups = journalCount("setupConfig");
    click(picker->testButton()->button());
    ASSERT_TRUE(settle([&] { return toasts.contains("测速完成") && !picker->isTesting(); }, 30000));
    // One setup loads profile 2 into the core and at least one more brings the current profile
    // back. The current profile id must still read 1 afterwards.
    EXPECT_GE(journalCount("setupConfig") - setups, 2);
    EXPECT_EQ(rootContainer().read(currentProfileIdProvider), 1);
    const auto store = rootContainer().read(failoverDelayStoreProvider);
    const QString url = beginner::defaultProbeUrl(rootContainer().read(appSettingProvider).testUrl);
    EXPECT_EQ(store.value(beginner::failoverDelayKey(2, "HK-B1", url)), 100);
    toasts.clear();

    // Refused while the home is busy: no "测速完成".
    rootContainer()
        .read(beginnerHomeOperationNotifier.notifier())
        ->set(BeginnerHomeOperation::closing());
    click(picker->testButton()->button());
    // Any toast will do, as this checks only that the user is told something. The frames that
    // follow give a late success toast time to show up before its absence is checked.
    ASSERT_TRUE(settle([&] { return !picker->isTesting() && !toasts.isEmpty(); }));
    drawFrames(20);
    EXPECT_FALSE(toasts.contains("测速完成"));
    rootContainer().read(beginnerHomeOperationNotifier.notifier())->set(std::nullopt);
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, BackupCards) {
    start();
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    click(picker->tabChips()[2]);
    // Three profiles minus the current one leave two cards, in the order 2 and 7.
    ASSERT_TRUE(settle([&] { return picker->failoverSections().size() == 2; }));
    FailoverProfileSection* b = picker->failoverSections()[0];
    FailoverProfileSection* broken = picker->failoverSections()[1];
    EXPECT_EQ(broken->title(), "备用配置 7");
    // The card shows six tiles although the profile has 13 nodes; targets() holds the full ordered
    // list.
    ASSERT_TRUE(settle([&] { return b->tiles().size() == 6 && b->isVisible(); }));
    // Without a main node nothing is reordered and nothing can be added.
    EXPECT_TRUE(b->tiles()[0]->data().subtitle.endsWith("跨国家兜底"));
    // The tile's painter lays out the tile's own rect, so the centre of its trailing area can be
    // passed on as a click position in the tile.
    click(
        b->tiles()[0],
        b->tiles()[0]->painter().layout(QRectF(b->tiles()[0]->rect())).trailing.center().toPoint());
    ASSERT_TRUE(settle([&] { return toasts.contains("请先设置主线路，再添加故障转移备用"); }));
    EXPECT_FALSE(stored());
    ASSERT_TRUE(settle([&] {
        return b->findChildren<QLabel*>().size() > 0 && broken->findChild<QLabel*>() && [&] {
            for (QLabel* l : broken->findChildren<QLabel*>())
                if (l->text() == "备用配置 7 配置暂不可读取")
                    return true;
            return false;
        }();
    }));

    // A Japanese main node: Japan first.
    controller()->saveTarget(BeginnerHomeMode::daily, sheetTarget("节点选择", "JP-A1"));
    // Saving the main node reorders the card later, so the first tile's subtitle is polled. JP-B7
    // leads because it is the first Japanese node of the file, 13 / 2 giving six Hong Kong nodes
    // before it.
    ASSERT_TRUE(settle([&] {
        return b->tiles().size() == 6 && b->tiles()[0]->data().subtitle == "B线路 · 同国家优先";
    }));
    EXPECT_TRUE(b->tiles()[0]->data().title.endsWith("JP-B7"));
    EXPECT_EQ(b->targets().size(), 13);
    shot("beginner_picker_failover_1000_light");
    TargetCandidateTile* first = b->tiles()[0];
    click(first, first->painter().layout(QRectF(first->rect())).trailing.center().toPoint());
    ASSERT_TRUE(settle([&] { return toasts.contains("已加入备用线路"); }));
    ASSERT_TRUE(stored());
    ASSERT_EQ(stored()->failoverTargets.size(), 1);
    EXPECT_EQ(stored()->failoverTargets[0].proxyName, "JP-B7");
    EXPECT_EQ(stored()->failoverTargets[0].profileId, 2);
    // Tiles are fetched from the card anew after a change, as here and before the next click,
    // since the card may have rebuilt them.
    ASSERT_TRUE(settle([&] { return b->tiles().size() == 6 && b->tiles()[0]->data().selected; }));
    // A selected tile takes no tap.
    first = b->tiles()[0];
    click(first, first->painter().layout(QRectF(first->rect())).trailing.center().toPoint());
    drawFrames(10);
    EXPECT_EQ(stored()->failoverTargets.size(), 1);

    // The test covers the first 12 of the ordered 13.
    const int tests = journalCount("asyncTestDelay");
    click(b->testButton()->button());
    ASSERT_TRUE(
        settle([&] { return toasts.contains("备用线路检测完成") && !b->isTesting(); }, 30000));
    EXPECT_EQ(journalCount("asyncTestDelay") - tests, 12);
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, DetailsSheetListsTestsAndSwitches) {
    // The node in use fails its tests: the advice is to switch.
    coreFiles.setScript({{"delays", {{"JP-1", -1}}}});
    storeProfiles();
    // Twelve Japanese nodes in the current profile.
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    QByteArray members;
    for (int i = 1; i <= 12; ++i) {
        const QByteArray name = "JP-" + QByteArray::number(i);
        yaml += "  - {name: " + name + ", type: ss, server: j" + QByteArray::number(i) +
                ".example, port: 1}\n";
        members += (members.isEmpty() ? "" : ", ") + name;
    }
    yaml += "proxy-groups:\n  - {name: 日本, type: select, proxies: [" + members + "]}\n";
    yaml += "rules:\n  - MATCH,日本\n";
    writeFile(QStringLiteral("profiles/1.yaml"), yaml);
    ASSERT_TRUE(mount());
    ASSERT_TRUE(showAndWaitExposed(window));
    window->resize(1000, 760);
    ASSERT_TRUE(settle([&] {
        return rootContainer().read(initProvider) &&
               !rootContainer().read(groupsProvider).isEmpty();
    }));
    BeginnerProxyTarget target = sheetTarget("日本", "JP-1");
    target.failoverTargets = {sheetTarget("B线路", "JP-B9", 2)};
    controller()->saveTarget(BeginnerHomeMode::daily, target);
    // JP-2 failed, JP-3 untested.
    const QString url = rootContainer().read(appSettingProvider).testUrl;
    // The group has no test URL of its own, so a result filed under the URL from the settings is
    // the one that counts for JP-2.
    rootContainer()
        .read(delayDataSourceProvider.notifier())
        ->setDelay(Delay{.name = "JP-2", .url = url, .value = -1});

    bool done = false;
    // A coroutine lambda must not capture here: the lambda is a temporary and dies after the call,
    // while its coroutine goes on. Parameters are kept in the coroutine's frame instead; the flag
    // is a reference, so the local must outlive the run.
    auto showing = [](QWidget* c, bool& d) -> QCoro::Task<> {
        co_await showSmartProxyDetails(c, BeginnerHomeMode::daily);
        d = true;
    }(navigator(), done);
    SmartProxyDetailsSheet* sheet = nullptr;
    ASSERT_TRUE(settle([&] {
        sheet = shown<SmartProxyDetailsSheet>();
        return sheet && !sheet->tiles().isEmpty();
    }));
    EXPECT_EQ(sheet->candidates().size(), 12);
    // The first eight candidates are JP-1 to JP-8; JP-2 drops out, which leaves seven, and JP-9
    // does not move up to fill the gap.
    QStringList rows;
    for (TargetCandidateTile* t : sheet->tiles())
        rows << t->data().title;
    // Eight rows at most; the failed node without a score takes none.
    EXPECT_EQ(rows, (QStringList{"JP-1", "JP-3", "JP-4", "JP-5", "JP-6", "JP-7", "JP-8"}));
    EXPECT_EQ(sheet->tiles()[1]->data().grade, SmartProxyGrade::c);
    EXPECT_TRUE(sheet->tiles()[1]->data().subtitle.endsWith("未测试"));
    EXPECT_TRUE(sheet->tiles()[0]->data().selected);
    bool countryLine = false;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        countryLine = countryLine || l->text() == "国家 JP · 候选 12 个";
    EXPECT_TRUE(countryLine);

    const int tests = journalCount("asyncTestDelay");
    click(sheet->testButton()->button());
    ASSERT_TRUE(settle([&] { return toasts.contains("测速完成") && !sheet->isTesting(); }, 30000));
    // The test covers the 12 candidates, not just the seven that have a row.
    EXPECT_EQ(journalCount("asyncTestDelay") - tests, 12);
    // The advice now offers a switch to another node.
    ASSERT_TRUE(settle([&] { return sheet->recommendationCard()->switchTarget().has_value(); }));
    EXPECT_NE(sheet->recommendationCard()->switchTarget()->proxyName, "JP-1");
    drawFrames(20);
    shot("beginner_details_sheet");

    // Switching: stored with the backups, the sheet closes, the mode is applied through the
    // controller.
    bool applying = false;
    // The pending state may switch on and off again between two polls, so a listener remembers
    // that it was on at any time.
    auto watchApply = rootContainer().listen(beginnerApplyPendingProvider,
                                             [&](bool on) { applying = applying || on; });
    TargetCandidateTile* row = sheet->tiles()[2];
    // The name is copied before the click, because the sheet and its tiles go away as a result of
    // it.
    const QString node = row->data().title;
    click(row, row->painter().layout(QRectF(row->rect())).trailing.center().toPoint());
    ASSERT_TRUE(settle([&] { return done && applying; }));
    ASSERT_TRUE(stored());
    EXPECT_EQ(stored()->proxyName, node);
    EXPECT_EQ(stored()->type, BeginnerProxyTargetType::manual);
    // A switch from this sheet leaves the country empty, whereas a manual choice in the picker
    // records it.
    EXPECT_EQ(stored()->countryCode, std::nullopt);
    EXPECT_EQ(stored()->failoverTargets, target.failoverTargets);
    EXPECT_TRUE(settle([&] { return !shown<SmartProxyDetailsSheet>(); }));
    // The test waits for the apply to finish before it ends, so the teardown does not start in the
    // middle of it.
    ASSERT_TRUE(settle([&] { return !rootContainer().read(beginnerApplyPendingProvider); }, 30000));
    runTask(std::move(showing));
}

// The scores are alike in everything but the node, so a difference in the card's behaviour can
// come only from the decision and the node names.
SmartProxyScore sheetScore(const QString& node) {
    return SmartProxyScore{.candidate = SmartProxyCandidate{"1", "日本", node, "JP", std::nullopt},
                           .score = 90,
                           .medianDelayMs = 80,
                           .failureRate = 0,
                           .consecutiveFailures = 0,
                           .stability = SmartProxyStabilityLevel::excellent,
                           .reasons = {}};
}

TEST(BeginnerSheetsRecommendationCard, OffersASwitchOnlyToAnotherNodeAndKeepsItThroughARefresh) {
    using Value = SmartProxyRecommendationCard::Value;
    std::optional<SmartProxyCandidate> switched;
    SmartProxyRecommendationCard card([&](SmartProxyCandidate c) { switched = c; });
    // Current and recommended node are the same here, so there is nothing to switch to and the
    // card offers neither target nor button.
    card.setValue(Value::data(SmartProxyRecommendation{
        SmartProxyDecisionType::keepCurrent, sheetScore("JP-1"), sheetScore("JP-1"), "稳"}));
    EXPECT_FALSE(card.switchTarget());
    EXPECT_FALSE(card.switchButton());

    const SmartProxyRecommendation better{SmartProxyDecisionType::recommendSwitch,
                                          sheetScore("JP-1"), sheetScore("JP-2"), "换"};
    card.setValue(Value::data(better));
    ASSERT_TRUE(card.switchButton());
    card.switchButton()->click();
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->proxyName, "JP-2");

    // A refresh after a test keeps the advice until the new value arrives; a first load does not.
    card.expectRefresh();
    // Loading with the previous value keeps the switch on offer, since a refresh was announced.
    // Below, the value is first set to none and loading comes without a previous one, so nothing
    // is left to keep.
    card.setValue(Value::loading().withPrevious(Value::data(better)));
    EXPECT_TRUE(card.switchTarget());
    card.setValue(Value::data(std::nullopt));
    card.setValue(Value::loading());
    EXPECT_FALSE(card.switchTarget());
}

TEST_F(BeginnerSheetsTest, LaneNodeSheetOrdersReadsGroupURLsAndDismisses) {
    // Slow answers, so a test is seen running.
    coreFiles.setScript({{"defaultDelay", 100},
                         {"delays",
                          {{"US-A1", {{"value", 200}, {"afterMs", 1500}}},
                           {"JP-A2", {{"value", 300}, {"afterMs", 1500}}}}}});
    start({900, 700});
    const QString settingUrl = rootContainer().read(appSettingProvider).testUrl;
    auto delays = rootContainer().read(delayDataSourceProvider.notifier());
    // The results are set out of order on purpose, 80 before 40, and HK-A1 and JP-A2 get none, so
    // the sheet has to sort by delay and put untested nodes behind.
    delays->setDelay(Delay{.name = "JP-A1", .url = settingUrl, .value = 80});
    delays->setDelay(Delay{.name = "HK-A2", .url = settingUrl, .value = 40});
    // The US node's group has its own URL: its result is read there.
    delays->setDelay(Delay{.name = "US-A1", .url = "http://own.example/204", .value = 200});
    delays->setDelay(Delay{.name = "US-A1", .url = settingUrl, .value = 5});

    auto& result = laneResult;
    auto& running = laneRun;
    // Unlike the picker, this sheet also lists members of the url-test group, which is why JP-A1
    // turns up twice below.
    running = keepResult(showLaneNodeSheet(navigator()), result);
    LaneNodeSheet* sheet = nullptr;
    ASSERT_TRUE(settle([&] {
        sheet = shown<LaneNodeSheet>();
        return sheet && !sheet->rows().isEmpty();
    }));
    drawFrames(30);
    QStringList order;
    for (const beginner::LaneRow& r : sheet->rows())
        order << r.candidate.proxyName + "=" + (r.delay ? QString::number(*r.delay) : "-");
    // JP-A1 is listed in two groups; the US node's own URL gives 200, not 5.
    EXPECT_EQ(order.mid(0, 4), (QStringList{"HK-A2=40", "JP-A1=80", "JP-A1=80", "US-A1=200"}));
    EXPECT_EQ(order.last(), "JP-A2=-");
    // The extra pixel allows for the cast, which cuts the fraction off.
    EXPECT_TRUE(sheet->height() <= int(window->height() * LaneNodeSheet::kMaxHeightShare) + 1);

    // A test: the spinner shows while it runs.
    click(sheet->testButton()->button());
    // Read without waiting, as the flag must be set by the click itself. The scripted 1500 ms
    // answers keep the test running long enough for the frames and the screenshot.
    EXPECT_TRUE(sheet->isTesting());
    EXPECT_TRUE(sheet->testButton()->spinner()->isVisible());
    drawFrames(10);
    shot("beginner_lane_sheet_testing");
    ASSERT_TRUE(settle([&] { return !sheet->isTesting(); }, 30000));

    // A tap chooses; the JP row carries no flag.
    const int jp = [&] {
        for (int i = 0; i < sheet->rows().size(); ++i)
            if (sheet->rows()[i].candidate.proxyName == "JP-A2")
                return i;
        return -1;
    }();
    ASSERT_GE(jp, 0);
    // The row's rect is in viewport coordinates, so its centre can go straight to the viewport.
    click(sheet->list()->viewport(), sheet->rowRect(jp).center());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->proxyName, "JP-A2");
    EXPECT_EQ((*result)->countryCode, "JP");
    runTask(std::move(running));

    // Dismissed: none.
    result.reset();
    // The result was emptied first: it still held JP-A2, and the wait for the dismissal would have
    // passed at once.
    running = keepResult(showLaneNodeSheet(navigator()), result);
    ASSERT_TRUE(settle([&] { return shown<LaneNodeSheet>(); }));
    drawFrames(30);
    // Popping the route without a value ends the task with an empty inner result, as when a user
    // dismisses the sheet.
    navigator()->pop();
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, LaneNodeSheetWithoutKnownCountries) {
    storeProfiles();
    // Replaces Vendor A before the mount with a single node whose name points to no country, so
    // the sheet has no row to show.
    writeFile(QStringLiteral("profiles/1.yaml"), R"(mixed-port: 7890
proxies:
  - {name: alpha, type: ss, server: x.example, port: 1}
proxy-groups:
  - {name: Proxy, type: select, proxies: [alpha]}
rules:
  - MATCH,Proxy
)");
    ASSERT_TRUE(mount());
    ASSERT_TRUE(showAndWaitExposed(window));
    window->resize(900, 700);
    ASSERT_TRUE(settle([&] { return !rootContainer().read(groupsProvider).isEmpty(); }));
    auto& result = laneResult;
    auto& running = laneRun;
    running = keepResult(showLaneNodeSheet(navigator()), result);
    LaneNodeSheet* sheet = nullptr;
    ASSERT_TRUE(settle([&] { return (sheet = shown<LaneNodeSheet>()) != nullptr; }));
    drawFrames(30);
    bool hint = false;
    // Visibility is checked with the text, as a label may hold the hint while it is hidden.
    for (QLabel* l : sheet->findChildren<QLabel*>())
        hint = hint || (l->isVisible() &&
                        l->text() == "暂无可识别国家的节点，请先在「日常代理」里测速或检查订阅");
    EXPECT_TRUE(hint);
    // The button is offered anyway and only flips the flag.
    click(sheet->testButton()->button());
    ASSERT_TRUE(settle([&] { return !sheet->isTesting(); }));
    navigator()->pop();
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, BackupCardsWhileLoadingFailedAndFilled) {
    // Other profiles' configurations come slowly.
    coreFiles.setScript({{"methods", {{"getConfig", {{"delayMs", 2500}}}}}});
    start();
    controller()->saveTarget(BeginnerHomeMode::daily, sheetTarget("节点选择", "JP-A1"));
    auto& result = pickerResult;
    auto& running = pickerRun;
    TargetPicker* picker = openPicker(result, running);
    ASSERT_TRUE(picker);
    click(picker->tabChips()[2]);
    ASSERT_TRUE(settle([&] { return picker->failoverSections().size() == 2; }));
    FailoverProfileSection* b = picker->failoverSections()[0];
    // The cards exist at once, while their content is still being read: a spinner and no tiles.
    EXPECT_TRUE(b->findChild<CommonCircleLoading*>());
    EXPECT_TRUE(b->tiles().isEmpty());
    shot("beginner_failover_loading");
    ASSERT_TRUE(settle([&] { return b->tiles().size() == 6; }, 30000));
    // The refused profile is waited for on its own, as its answer is slowed as well and may come
    // after the other card has filled.
    ASSERT_TRUE(settle(
        [&] {
            for (QLabel* l : picker->failoverSections()[1]->findChildren<QLabel*>())
                if (l->text() == "备用配置 7 配置暂不可读取")
                    return true;
            return false;
        },
        30000));
    shot("beginner_failover_failed_and_filled");
    click(checkAction());
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    runTask(std::move(running));
}

TEST_F(BeginnerSheetsTest, PickerScreenshotsAtTwoWidthsInBothThemes) {
    start({500, 760});
    controller()->saveTarget(BeginnerHomeMode::daily, sheetTarget("节点选择", "HK-A1"));
    // Two themes, two widths and three tabs make 12 pictures, named by tab, width and theme, such
    // as beginner_picker_tab_auto_500_dark.
    for (const bool dark : {false, true}) {
        setDark(dark);
        for (const QSize size : {QSize(500, 760), QSize(1000, 760)}) {
            // The window gets its size before the picker opens, so each picture shows the sheet as
            // laid out for that width from the start.
            window->resize(size);
            drawFrames(20);
            auto& result = pickerResult;
            auto& running = pickerRun;
            // The pair is reused in each round, so the last round's value has to go before the
            // picker is opened again.
            result.reset();
            TargetPicker* picker = openPicker(result, running);
            ASSERT_TRUE(picker);
            const QString suffix =
                QStringLiteral("_%1_%2").arg(size.width()).arg(dark ? "dark" : "light");
            shot("beginner_picker_tab_manual" + suffix);
            click(picker->tabChips()[1]);
            ASSERT_TRUE(
                settle([&] { return picker->autoList() && picker->autoList()->isVisible(); }));
            shot("beginner_picker_tab_auto" + suffix);
            click(picker->tabChips()[2]);
            ASSERT_TRUE(settle([&] { return picker->failoverSections().size() == 2; }));
            // Not asserted: this wait only gives the tiles time to fill, and the picture is taken
            // either way.
            settle([&] { return picker->failoverSections()[0]->tiles().size() == 6; });
            shot("beginner_picker_tab_failover" + suffix);
            // Each round closes its picker and finishes the run before the next one reuses the
            // task; the frames at the end let the sheet leave before the window is resized.
            click(checkAction());
            ASSERT_TRUE(settle([&] { return result.has_value(); }));
            runTask(std::move(running));
            drawFrames(20);
        }
    }
}

}  // namespace
}  // namespace ostrune::test
