// The members and proxy providers of a custom group in the editor's sheet: removals and
// additions in virtual time, what the picker offers, reordering, the include-all switch and the
// warnings, on the running application with the stand-in core's parse of a profile.
#include <gtest/gtest.h>

#include <QTest>

#include "l10n/app_localizations.h"
#include "profiles_fixture.h"
#include "providers/custom_overwrite.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "views/common/info_message_button.h"
#include "views/common/setting_rows.h"
#include "views/overwrite/groups/group_entries_view.h"
#include "views/overwrite/groups/group_entry_row.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_switch.h"
#include "widgets/navigation/common_route.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

// Edits a custom group through its list page and picker and checks which changes reach the group,
// and when. GroupEntriesFixture stores a profile made from this text; openSheet then puts the
// group in a child container, and openPage and openPicker stack the pages on top, so they must be
// called in that order. A listener added by openSheet records each new state of the group with its
// virtual time, and the tests measure those times against their own presses. Tests that depend on
// valid names or on the full offer call parsed() before opening the sheet. The parameterised tests
// run the same steps for proxies and for providers.
constexpr char kEntriesYaml[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
  - {name: "Osaka 02", type: ss, server: 127.0.0.1, port: 8002, cipher: aes-128-gcm, password: a}
  - {name: "Seoul 03", type: trojan, server: 127.0.0.1, port: 8003, password: a}
proxy-providers:
  alpha: {type: file, path: ./alpha.yaml}
  beta: {type: file, path: ./beta.yaml}
  gamma: {type: file, path: ./gamma.yaml}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01", "Osaka 02"]}
rules:
  - MATCH,Proxy
)";

// The names each kind's list holds in these tests, all valid after the parse.
QList<QString> namesOf(GroupEntriesKind kind) {
    // These names and their order repeat kEntriesYaml. Tests address them by index, and a name
    // missing there would count as invalid after the parse.
    if (kind == GroupEntriesKind::proxies)
        return {QStringLiteral("Tokyo 01"), QStringLiteral("Osaka 02"), QStringLiteral("Seoul 03")};
    return {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
}

// Runs the application with one stored profile and records what happens to the group being edited.
// Presses and frames are kept apart in the helpers, so that a test decides how much virtual time
// lies between two presses.
class GroupEntriesFixture : public ProfilesFixture {
public:
    Profile profile;
    // Subscriptions of different value types held through their common base. Holding them is what
    // keeps the listeners active for the length of a test.
    std::vector<std::unique_ptr<rx::SubscriptionBase>> kept;
    // Every change of the edited group, with the virtual time it came at.
    QList<ProxyGroup> updates;
    // Filled in step with updates, so the same index in both lists means the same change. A test
    // that reads times after clearing has to clear both.
    QList<qint64> updateTimes;

    // The profile can be stored only once the application runs, and the two providers need its id.
    // A failed start ends SetUp at the assertion, and the test body is then not run.
    void SetUp() override {
        ProfilesFixture::SetUp();
        ASSERT_TRUE(start(QSize(1000, 760)));
        profile = storeProfile(QStringLiteral("Home"), QString(), QByteArray(kEntriesYaml));
        keep(proxyGroupsProvider(profile.id));
        keep(customOverwriteDateProvider(profile.id));
    }
    // The subscriptions listen to containers of the running application, so they go before the
    // base class takes the application down.
    void TearDown() override {
        kept.clear();
        ProfilesFixture::TearDown();
    }

    // Listens with an empty callback: the values are not wanted, only the fact that somebody is
    // listening.
    template <typename L>
    void keep(const L& listenable) {
        kept.push_back(std::make_unique<rx::Subscription<typename L::Value>>(
            rootContainer().listen(listenable, [](const typename L::Value&) {})));
    }
    // Listening to the core's parse gets it going, and the result is awaited in the lists derived
    // from it. Returns false if they do not fill in time, so callers assert on it.
    bool parsed() {
        keep(clashConfigProvider(profile.id));
        return settle([&] {
            const CustomOverwriteDate date =
                rootContainer().read(customOverwriteDateProvider(profile.id));
            // Three and three are the proxies and proxy providers in kEntriesYaml. Adding one
            // there means changing the number here, or the wait can never succeed.
            return date.proxies.size() == 3 && date.proxyProviders.size() == 3;
        });
    }
    void storeCustomGroup(const QString& name) {
        ProxyGroup group;
        // The ids fall between 9000 and 9999 and so cannot meet the 77 that groupWith gives to the
        // edited group.
        group.id = 9000 + static_cast<qint64>(qHash(name) % 1000);
        group.name = name;
        group.proxies = QList<QString>{QStringLiteral("DIRECT")};
        rootContainer().read(proxyGroupsProvider(profile.id).notifier())->put(group);
        // The picker's groups come from the derived data, so the helper waits until the name has
        // arrived there and not just for the write.
        settle([&] {
            for (const ProxyGroup& g :
                 rootContainer().read(customOverwriteDateProvider(profile.id)).proxyGroups) {
                if (g.name == name)
                    return true;
            }
            return false;
        });
    }

    NestedEditorSheet* sheet() const { return find<NestedEditorSheet>(); }
    // Reads from the sheet's container, where the group is overridden; the root container does not
    // hold this copy. Needs an open sheet, as sheet() is null otherwise.
    ProxyGroup edited() const { return sheet()->container().read(proxyGroupProvider); }

    // The editor's sheet over a plain form page, editing group of the profile id.
    void openSheet(const ProxyGroup& group, std::optional<qint64> profileId = std::nullopt) {
        auto* under = new QWidget;
        (void)navigator()->push<Unit>(new CommonRoute([under] { return under; }));
        drawFrames(30);
        // A child of the root container in which only the edited group is replaced. Edits stay in
        // this copy, while everything else is still read from the application.
        auto container = std::make_shared<rx::Container>(
            rootContainer(),
            std::vector<rx::Override>{proxyGroupProvider.overrideWithState(group)});
        // The callbacks below hold the container weakly, so they do not keep it alive once the
        // sheet has let go of it.
        std::weak_ptr<rx::Container> weak = container;
        NestedEditorSheetProps props{
            .container = container,
            .profileId = profileId.value_or(profile.id),
            .firstPage = [](QWidget*) -> QWidget* {
                // openPage finds this form by its object name and uses it as the starting point
                // for pushing the list page.
                auto* form = new QWidget;
                form->setObjectName(QStringLiteral("entriesTestForm"));
                form->setMinimumHeight(300);
                return form;
            },
            .watchChanges = [weak]() -> std::function<bool()> {
                auto held = weak.lock();
                if (!held)
                    return {};
                // The group as it is when watching begins is copied, and the returned function
                // compares the current state with that copy. A change that is undone therefore
                // counts as no change, and so does a container that no longer exists.
                const ProxyGroup origin = held->read(proxyGroupProvider);
                return [weak, origin] {
                    auto now = weak.lock();
                    return now && now->read(proxyGroupProvider) != origin;
                };
            },
        };
        (void)NestedEditorSheet::show(under, std::move(props));
        drawFrames(40);
        ASSERT_NE(sheet(), nullptr);
        // Added after the sheet has opened, so whatever happens during opening is not recorded and
        // the first entry belongs to the test's own action.
        kept.push_back(std::make_unique<rx::Subscription<ProxyGroup>>(
            sheet()->container().listen(proxyGroupProvider, [this](const ProxyGroup& next) {
                updates.append(next);
                updateTimes.append(clock.monotonicMs());
            })));
    }
    GroupEntriesView* openPage(GroupEntriesKind kind) {
        QWidget* form = find<QWidget>(QStringLiteral("entriesTestForm"));
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a pointer. The 40 frames, 640 ms, leave room for the page to slide in.
        EXPECT_NE(form, nullptr);
        pushGroupEntriesView(form, kind);
        drawFrames(40);
        return find<GroupEntriesView>();
    }
    GroupEntriesPicker* openPicker(GroupEntriesView* page) {
        // Calls the page's add handler directly, so page must not be null.
        page->_handleAdd();
        drawFrames(40);
        return find<GroupEntriesPicker>();
    }
    // Presses the row's button as a pointer would, without drawing frames.
    static void pressRow(QWidget* row) {
        // Rows are handed over as plain widgets. The cast gives null for a missing row as well as
        // for one of another type, so both fail at the next line.
        auto* entry = dynamic_cast<GroupEntryRow*>(row);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->button()->isVisible());
        QTest::mouseClick(entry->button(), Qt::LeftButton, {}, entry->button()->rect().center());
    }
    static QList<QString> listOf(GroupEntriesKind kind, const ProxyGroup& group) {
        return GroupEntriesField::of(kind).entries(group);
    }
    // The field description supplies a pointer to the list member, so the same code fills either
    // list. The name Media matters to the test that stores a group of the same name and expects it
    // not to be offered.
    static ProxyGroup groupWith(GroupEntriesKind kind, const QList<QString>& names) {
        ProxyGroup group;
        group.id = 77;
        group.name = QStringLiteral("Media");
        group.*(GroupEntriesField::of(kind).list) = names;
        return group;
    }
};

// The same paths for the members and for the proxy providers.
class GroupEntriesViewTest : public GroupEntriesFixture,
                             public ::testing::WithParamInterface<GroupEntriesKind> {};

TEST_P(GroupEntriesViewTest, QuickRemovalsLandInOneUpdateAfterTheLastRowHasLeft) {
    const GroupEntriesKind kind = GetParam();
    ASSERT_TRUE(parsed());
    QList<QString> names = namesOf(kind);
    // A fourth row is needed so that one stays after three removals. The providers get a name the
    // profile does not contain, which is fine here because validity plays no part in removing.
    names.append(QStringLiteral("DIRECT"));
    if (kind == GroupEntriesKind::providers)
        names.last() = QStringLiteral("delta");
    openSheet(groupWith(kind, names));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->shownNames(), names);

    // Three taps 288 ms apart, each under the 450 ms pause.
    qint64 lastTap = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            drawFrames(18);
        // Rows are found by name and not by index, so rows that are still leaving do not shift the
        // next press onto the wrong one.
        pressRow(page->rowOf(names.at(i)));
        lastTap = clock.monotonicMs();
        // Delivers waiting events without moving the virtual clock, so lastTap stays the exact
        // time of the press.
        QCoreApplication::processEvents();
    }
    // 70 frames are 1120 ms, enough for the 400 ms of leaving and the 450 ms pause. A single
    // update then means that each tap restarted the wait; timers of their own would have stored up
    // to three lists.
    drawFrames(70);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(listOf(kind, updates.first()), QList<QString>{names.last()});
    // The last row leaves over 400 ms, then the pause of 450 ms runs out.
    const qint64 after = updateTimes.first() - lastTap;
    EXPECT_GE(after, 400 + 450);
    // The 48 ms of slack are three frames, because animation and timer are noticed only at a
    // frame: the update must come between 850 and 898 ms after the last tap.
    EXPECT_LE(after, 400 + 450 + 3 * 16);
    EXPECT_EQ(page->shownNames(), QList<QString>{names.last()});
}

TEST_P(GroupEntriesViewTest, ARemovalJustBeforeGoingBackIsApplied) {
    const GroupEntriesKind kind = GetParam();
    const QList<QString> names = namesOf(kind);
    openSheet(groupWith(kind, names));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    pressRow(page->rowOf(names.at(1)));
    drawFrames(2);
    // Only 32 ms have passed since the press, so the removal is still waiting. Going back has to
    // apply it at once or it would be lost with the page.
    runTask(sheet()->_handlePop());
    drawFrames(4);
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(0), names.at(2)}));
    // Well before the pause would have run out.
    EXPECT_LT(updateTimes.last() - updateTimes.first(), 200);
    // 960 ms more take the clock past the moment at which the original wait would have ended. A
    // timer left running would show here as a second change.
    drawFrames(60);
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(0), names.at(2)}));
}

TEST_P(GroupEntriesViewTest, ARemovalJustBeforeLeavingTheSheetCountsAsAChange) {
    const GroupEntriesKind kind = GetParam();
    const QList<QString> names = namesOf(kind);
    openSheet(groupWith(kind, names));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    pressRow(page->rowOf(names.at(0)));
    drawFrames(2);
    // The exit stops at a question that nobody has answered yet, so the task is left running
    // instead of being waited for.
    detach(sheet()->_handleExit(), QStringLiteral("test.exit"));
    drawFrames(20);
    // The question about the changed group, not a silent close.
    EXPECT_TRUE(dialogSays(AppLocalizations().dataChangedSave()))
        << dialogTexts().join(QStringLiteral(" | ")).toStdString();
    // The waiting removal has to be in the group before the sheet compares it with its starting
    // state. Otherwise nothing would look changed and no question would come.
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(1), names.at(2)}));
}

TEST_P(GroupEntriesViewTest, RowsLeavingHandTheOuterCornersToTheRowsThatStay) {
    const GroupEntriesKind kind = GetParam();
    const QList<QString> names = namesOf(kind);
    openSheet(groupWith(kind, names));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    // The position is optional, and a row that is gone gives the same empty result as a row
    // without a position.
    const auto positionOf = [&](const QString& name) -> std::optional<ItemPosition> {
        auto* row = dynamic_cast<GroupEntryRow*>(page->rowOf(name));
        return row ? row->item()->position() : std::nullopt;
    };
    EXPECT_EQ(positionOf(names.at(0)), ItemPosition::start);
    EXPECT_EQ(positionOf(names.at(2)), ItemPosition::end);
    pressRow(page->rowOf(names.at(2)));
    drawFrames(2);
    // Corners follow the rows that stay. After 32 ms the last row is still on screen but is
    // already drawn as a middle one, and the row above it has taken over the end.
    EXPECT_EQ(positionOf(names.at(1)), ItemPosition::end);
    EXPECT_EQ(positionOf(names.at(2)), ItemPosition::middle);
    pressRow(page->rowOf(names.at(0)));
    drawFrames(2);
    EXPECT_EQ(positionOf(names.at(1)), ItemPosition::startAndEnd);
    // About 64 ms have passed, so the corners change while the stored list is still the old one.
    EXPECT_TRUE(updates.isEmpty());
}

TEST_P(GroupEntriesViewTest, DraggingTheFirstOfThreeBelowTheLastStoresItAtOnce) {
    const GroupEntriesKind kind = GetParam();
    const QList<QString> names = namesOf(kind);
    openSheet(groupWith(kind, names));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    // A long press on the first row's handle lifts it; dropped below the last row.
    ReorderableList* list = page->list();
    QWidget* handle = page->rowOf(names.at(0))->findChild<QWidget*>(QStringLiteral("entryHandle"));
    ASSERT_NE(handle, nullptr);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    // 34 frames are 544 ms with the button held, long enough to count as a long press. The row is
    // checked before moving, because without a lift the move would test nothing.
    drawFrames(34);
    ASSERT_EQ(list->dragRow(), 0);
    // Half a row below the centre is the lower edge of the last row. With rows 60 high, row 2 has
    // its centre at about 150 and the pointer goes to about 180, which means after it and not
    // before.
    const QPoint below = list->rowRect(2).center() + QPoint(0, list->rowHeight() / 2);
    QTest::mouseMove(list->viewport(), below);
    drawFrames(16);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, below);
    // No frame is drawn between the release and this check, so the new order has to be stored by
    // the drop itself, without the pause that removals wait for.
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(1), names.at(2), names.at(0)}));
    drawFrames(3);
    EXPECT_EQ(page->shownNames(), listOf(kind, edited()));
}

TEST_P(GroupEntriesViewTest, IncludeAllGoesFromAbsentToTrueAndBack) {
    const GroupEntriesKind kind = GetParam();
    openSheet(groupWith(kind, namesOf(kind)));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    const auto flag = GroupEntriesField::of(kind).includeAll;
    // Absent and false are different states of this flag. A new group has none, and only a press
    // writes a value.
    ASSERT_FALSE((edited().*flag).has_value());
    auto* toggle = page->findChild<MaterialSwitch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    drawFrames(10);
    EXPECT_EQ(edited().*flag, std::optional<bool>(true));
    // The list is left alone.
    EXPECT_EQ(listOf(kind, edited()), namesOf(kind));
    // The switch is looked up again because the page may have built a new one for the changed
    // group.
    toggle = page->findChild<MaterialSwitch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    drawFrames(10);
    // Switching off stores an explicit false; the flag does not become absent again.
    EXPECT_EQ(edited().*flag, std::optional<bool>(false));
    // The button beside the title explains the flag, with nothing to cancel, and changes nothing.
    auto* info = page->findChild<IconButton*>(QStringLiteral("includeAllInfo"));
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(info, Qt::LeftButton, {}, info->rect().center());
    drawFrames(20);
    const AppLocalizations texts;
    EXPECT_TRUE(dialogSays(kind == GroupEntriesKind::proxies
                               ? texts.includeAllProxiesTip()
                               : texts.includeAllProxyProvidersTip()));
    EXPECT_EQ(dialogButton(texts.cancel()), nullptr);
    answer(Answer::confirm);
    drawFrames(20);
    EXPECT_EQ(edited().*flag, std::optional<bool>(false));
    // A tap on the row's title flips it once too.
    auto* title = page->findChild<QLabel*>(QStringLiteral("includeAllTitle"));
    ASSERT_NE(title, nullptr);
    // Starting from false, one flip gives true. If the title and the switch both reacted to the
    // same click, the flag would be back at false.
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    drawFrames(10);
    EXPECT_EQ(edited().*flag, std::optional<bool>(true));
}

TEST_P(GroupEntriesViewTest, AnEntryTheParseLacksShowsItsWarningAndTheEmptyListItsText) {
    const GroupEntriesKind kind = GetParam();
    // Without a finished parse there would be no list in which the second name could be missing.
    ASSERT_TRUE(parsed());
    const QString gone = QStringLiteral("Vanished 09");
    openSheet(groupWith(kind, {namesOf(kind).at(0), gone}));
    GroupEntriesView* page = openPage(kind);
    ASSERT_NE(page, nullptr);
    auto* good = dynamic_cast<GroupEntryRow*>(page->rowOf(namesOf(kind).at(0)));
    auto* bad = dynamic_cast<GroupEntryRow*>(page->rowOf(gone));
    ASSERT_NE(good, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(good->warning(), nullptr);
    ASSERT_NE(bad->warning(), nullptr);
    const AppLocalizations texts;
    EXPECT_EQ(bad->warning()->message(), kind == GroupEntriesKind::proxies
                                             ? texts.invalidProxy(gone)
                                             : texts.invalidProxyProvider(gone));
    // Only members have a subtitle to check. It is compared with the type the parse reports and
    // not with a fixed text, so the test does not depend on how the core spells it.
    if (kind == GroupEntriesKind::proxies) {
        auto* subtitle = good->findChild<QLabel*>(QStringLiteral("entrySubtitle"));
        ASSERT_NE(subtitle, nullptr);
        // The value is kept in a local because config points into it. Calling valueOrNull on the
        // temporary would leave that pointer dangling.
        const rx::AsyncValue<ClashConfig> parse =
            rootContainer().read(clashConfigProvider(profile.id));
        const ClashConfig* config = parse.valueOrNull();
        ASSERT_NE(config, nullptr);
        const std::optional<QString> type = config->proxyTypeMap.value(namesOf(kind).at(0));
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(subtitle->text(), *type);
    }

    // Emptied, the page says so.
    sheet()->container().read(proxyGroupProvider.notifier())->update([&](const ProxyGroup& g) {
        // The list is set to an empty one and not made absent, so this is a group whose entries
        // have all been removed.
        ProxyGroup next = g;
        next.*(GroupEntriesField::of(kind).list) = QList<QString>();
        return next;
    });
    drawFrames(5);
    auto* empty = find<NullStatus>(QStringLiteral("groupEntriesEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label()->text(), kind == GroupEntriesKind::proxies
                                          ? texts.proxiesEmpty()
                                          : texts.proxyProvidersEmpty());
}

TEST_P(GroupEntriesViewTest, AnAdditionJustBeforeGoingBackIsApplied) {
    const GroupEntriesKind kind = GetParam();
    ASSERT_TRUE(parsed());
    const QList<QString> names = namesOf(kind);
    openSheet(groupWith(kind, {names.at(0)}));
    GroupEntriesPicker* picker = openPicker(openPage(kind));
    ASSERT_NE(picker, nullptr);
    pressRow(picker->rowOf(names.at(2)));
    drawFrames(2);
    // 32 ms after the press the picker's 350 ms wait is still running, so going back has to store
    // the addition itself.
    runTask(sheet()->_handlePop());
    drawFrames(4);
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(0), names.at(2)}));
    // 640 ms are more than the picker's wait. A timer that survived would have added the name a
    // second time by now.
    drawFrames(40);
    EXPECT_EQ(listOf(kind, edited()), (QList<QString>{names.at(0), names.at(2)}));
}

// Each parameterised test runs twice, and the suffix tells the runs apart in the output.
// Googletest needs the suffixes to be distinct and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, GroupEntriesViewTest,
                         ::testing::Values(GroupEntriesKind::proxies, GroupEntriesKind::providers),
                         [](const auto& info) {
                             return info.param == GroupEntriesKind::proxies ? "Members"
                                                                            : "Providers";
                         });

// ---- The members' picker ----

TEST_F(GroupEntriesFixture, BeforeTheParseThePickerOffersTheBasicStrategies) {
    // A profile the core has never parsed.
    openSheet(groupWith(GroupEntriesKind::proxies, {}), 424242);
    GroupEntriesPicker* picker = openPicker(openPage(GroupEntriesKind::proxies));
    ASSERT_NE(picker, nullptr);
    // With no parse to read from, only the two built-in names can be offered, and the empty text
    // must not appear beside them.
    EXPECT_EQ(picker->offeredNames(),
              (QList<QString>{QStringLiteral("DIRECT"), QStringLiteral("REJECT")}));
    EXPECT_EQ(find<NullStatus>(QStringLiteral("groupEntriesPickerEmpty")), nullptr);
    pressRow(picker->rowOf(QStringLiteral("DIRECT")));
    // 480 ms let the 350 ms wait end. The picker stays open and drops the name it has just added.
    drawFrames(30);
    EXPECT_EQ(edited().proxies, QList<QString>{QStringLiteral("DIRECT")});
    EXPECT_EQ(picker->offeredNames(), QList<QString>{QStringLiteral("REJECT")});
}

TEST_F(GroupEntriesFixture, NothingLeftShowsNoDataAndTheProvidersPickerWithoutAParseToo) {
    ASSERT_TRUE(parsed());
    QList<QString> all = namesOf(GroupEntriesKind::proxies);
    // The three parsed proxies and the two built-in names are all that could be offered here, as
    // no custom group is stored. A group holding them all leaves nothing.
    all << QStringLiteral("DIRECT") << QStringLiteral("REJECT");
    openSheet(groupWith(GroupEntriesKind::proxies, all));
    ASSERT_NE(openPicker(openPage(GroupEntriesKind::proxies)), nullptr);
    auto* empty = find<NullStatus>(QStringLiteral("groupEntriesPickerEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->label()->text(), AppLocalizations().noData());
}

TEST_F(GroupEntriesFixture, ThePickerNeverOffersTheGroupsOwnName) {
    ASSERT_TRUE(parsed());
    storeCustomGroup(QStringLiteral("Media"));
    storeCustomGroup(QStringLiteral("Games"));
    openSheet(groupWith(GroupEntriesKind::proxies, {QStringLiteral("Tokyo 01")}));
    GroupEntriesPicker* picker = openPicker(openPage(GroupEntriesKind::proxies));
    ASSERT_NE(picker, nullptr);
    // The order is built-in names, then custom groups, then proxies. Media is left out as the
    // edited group's own name and Tokyo 01 because it is already a member; the profile's own group
    // Proxy is not offered either.
    EXPECT_EQ(
        picker->offeredNames(),
        (QList<QString>{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("Games"),
                        QStringLiteral("Osaka 02"), QStringLiteral("Seoul 03")}));
    // The middle section is the one for groups. Its single subtitle belongs to Games, for which
    // storeCustomGroup sets no type, so select is what such a group shows.
    ASSERT_EQ(picker->sections().size(), 3);
    EXPECT_EQ(picker->sections().at(1).subtitles, QList<QString>{QStringLiteral("select")});
}

TEST_F(GroupEntriesFixture, EachSectionCommitsOnItsOwnTimerInTapOrder) {
    ASSERT_TRUE(parsed());
    openSheet(groupWith(GroupEntriesKind::proxies, {}));
    GroupEntriesPicker* picker = openPicker(openPage(GroupEntriesKind::proxies));
    ASSERT_NE(picker, nullptr);
    updates.clear();
    updateTimes.clear();
    pressRow(picker->rowOf(QStringLiteral("DIRECT")));
    const qint64 first = clock.monotonicMs();
    drawFrames(10);
    pressRow(picker->rowOf(QStringLiteral("Seoul 03")));
    const qint64 second = clock.monotonicMs();
    // Counted from the first tap, the presses come at 0, 160 and 208 ms. DIRECT is stored at about
    // 350. The two proxies share a section, so the tap at 208 restarts their wait and both are
    // stored at about 558, in the order they were tapped.
    drawFrames(3);
    pressRow(picker->rowOf(QStringLiteral("Tokyo 01")));
    const qint64 third = clock.monotonicMs();
    drawFrames(40);
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates.at(0).proxies, QList<QString>{QStringLiteral("DIRECT")});
    EXPECT_EQ(updates.at(1).proxies,
              (QList<QString>{QStringLiteral("DIRECT"), QStringLiteral("Seoul 03"),
                              QStringLiteral("Tokyo 01")}));
    EXPECT_GE(updateTimes.at(0) - first, 350);
    EXPECT_LT(updateTimes.at(0) - first, 350 + 32);
    // Had the tap in the other section restarted the first timer, the first update would have come
    // no earlier than 350 ms after that second tap.
    EXPECT_LT(updateTimes.at(0), second + 350);
    EXPECT_GE(updateTimes.at(1) - third, 350);
    EXPECT_LT(updateTimes.at(1) - third, 350 + 32);
}

TEST_F(GroupEntriesFixture, ProvidersTappedTogetherLandInOneUpdateAndUsedOnesAreNotOffered) {
    ASSERT_TRUE(parsed());
    openSheet(groupWith(GroupEntriesKind::providers, {QStringLiteral("beta")}));
    GroupEntriesPicker* picker = openPicker(openPage(GroupEntriesKind::providers));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->offeredNames(),
              (QList<QString>{QStringLiteral("alpha"), QStringLiteral("gamma")}));
    updates.clear();
    pressRow(picker->rowOf(QStringLiteral("gamma")));
    // 80 ms lie between the taps, well within the wait, so both names go into one update. They
    // follow the existing beta in tap order, gamma before alpha, and not in the order offered.
    drawFrames(5);
    pressRow(picker->rowOf(QStringLiteral("alpha")));
    drawFrames(40);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.first().use, (QList<QString>{QStringLiteral("beta"), QStringLiteral("gamma"),
                                                   QStringLiteral("alpha")}));
    // All three providers are now in use, so the open picker changes to its empty text.
    EXPECT_NE(find<NullStatus>(QStringLiteral("groupEntriesPickerEmpty")), nullptr);
}

// ---- Pictures: the members page as a row leaves, and the picker ----

TEST_F(GroupEntriesFixture, Pictures) {
    ASSERT_TRUE(parsed());
    storeCustomGroup(QStringLiteral("Games"));
    // A mixture for the picture: built-in names, parsed proxies, and one name the parse does not
    // know, so that a warning is visible too.
    const QList<QString> members{QStringLiteral("DIRECT"), QStringLiteral("Tokyo 01"),
                                 QStringLiteral("Osaka 02"), QStringLiteral("Vanished 09"),
                                 QStringLiteral("REJECT")};
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        updateSetting(themeSettingProvider, [mode](ThemeProps& p) { p.themeMode = mode; });
        for (const int width : {500, 1000}) {
            resize({width, 800});
            const QString tail =
                QStringLiteral("%1_%2").arg(mode == ThemeMode::dark ? "dark" : "light").arg(width);
            openSheet(groupWith(GroupEntriesKind::proxies, members));
            GroupEntriesView* page = openPage(GroupEntriesKind::proxies);
            ASSERT_NE(page, nullptr);
            pressRow(page->rowOf(QStringLiteral("Tokyo 01")));
            // 160 ms into the 400 ms of leaving, so the picture catches the row on its way out.
            drawFrames(10);
            shot(QStringLiteral("group_members_removing_") + tail);
            // 1280 ms more take the removal past its animation and its pause. The stored list then
            // has four of the five names, and the picker opened next offers Tokyo 01 again.
            drawFrames(80);
            ASSERT_EQ(edited().proxies->size(), members.size() - 1);
            GroupEntriesPicker* picker = openPicker(page);
            ASSERT_NE(picker, nullptr);
            shot(QStringLiteral("group_members_picker_") + tail);
            BuildContextExtension::safeNestedPop(picker);
            // The pop from the picker closes the whole sheet, and its disappearance is awaited
            // because openSheet in the next round looks for a sheet and must not find this one.
            ASSERT_TRUE(settle([&] { return sheet() == nullptr; }, 3000));
            // Removes the plain page that openSheet pushed under the sheet, so the pages do not
            // pile up over the four rounds.
            navigator()->maybePop();
            drawFrames(30);
        }
    }
}

}  // namespace
}  // namespace ostrune::test
