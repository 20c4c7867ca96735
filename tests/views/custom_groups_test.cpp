// The custom proxy groups list, the group editor in its nested sheet and the icon page, on the
// running application with a real database and the stand-in core's parse.
#include <gtest/gtest.h>

#include <QLabel>

#include "custom_groups_fixture.h"
#include "database/database.h"
#include "views/common/info_message_button.h"
#include "views/overwrite/groups/icon_edit_view.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/material_switch.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

// ---- The list ----

class CustomProxyGroupsViewTest : public CustomGroupsFixture {
public:
    // Maps each group id to its stored order key, read by SQL past the providers. The query joins
    // both into one text because rows() returns a single column, and the first space splits them
    // again: "12 a0" becomes 12 and "a0".
    QMap<qint64, QString> storedKeys() {
        QMap<qint64, QString> keys;
        for (const QString& row :
             rows(QStringLiteral("SELECT id || ' ' || \"order\" FROM proxy_groups WHERE "
                                 "profile_id = %1")
                      .arg(profile.id))) {
            keys.insert(row.section(u' ', 0, 0).toLongLong(), row.section(u' ', 1));
        }
        return keys;
    }
    // Presses at point of the list's viewport, holds past the long press, moves to the top and
    // lets go.
    void dragFrom(ReorderableList* list, QPoint point) {
        QWidget* target = list->viewport()->childAt(point);
        if (!target)
            target = list->viewport();
        // The widget under the press receives the whole drag, as Qt does once a press has grabbed
        // the mouse. The mapping is redone on each call, so a point stays right in the viewport
        // even if the target moves along with its row.
        const auto at = [&](QPoint p) { return target->mapFrom(list->viewport(), p); };
        QTest::mousePress(target, Qt::LeftButton, {}, at(point));
        // Virtual time past the long press, without moving.
        for (int i = 0; i < 40; ++i)
            drawFrames(1);
        // The move event is built by hand so that it carries the left button as held. It climbs 10
        // px at a time: from y = 45 it visits 45, 35 and so on down to 5, and the release then
        // lands at y = 1.
        for (int y = point.y(); y > 0; y -= 10) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at(QPoint(point.x(), y))),
                             QPointF(list->viewport()->mapToGlobal(QPoint(point.x(), y))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            drawFrames(2);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, at(QPoint(point.x(), 1)));
        drawFrames(40);
    }
};

TEST_F(CustomProxyGroupsViewTest, EmptyThenAddOpensANewSelectorAndSavesItLast) {
    ASSERT_TRUE(parsed());
    CustomProxyGroupsView* page = openGroups();
    EXPECT_TRUE(page->emptyView()->isVisible());
    EXPECT_EQ(page->emptyView()->label()->text(), AppLocalizations().proxyGroupEmpty());

    writeGroup(
        makeGroup(QStringLiteral("First"), {QStringLiteral("DIRECT")}, QStringLiteral("a0")));
    // The page follows its provider, so the row needs a moment to arrive before the list can
    // replace the empty notice.
    ASSERT_TRUE(settle([&] { return page->groups().size() == 1; }));
    EXPECT_TRUE(page->list()->isVisible());

    auto* add = find<QAbstractButton>(QStringLiteral("proxyGroupsAdd"));
    ASSERT_NE(add, nullptr);
    click(add);
    drawFrames(60);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->objectName(), QStringLiteral("AddOrEditProxyGroupNestedSheet"));
    // -1 marks a draft that has no row yet. Saving has to swap it for a real id, which is checked
    // at the end.
    EXPECT_EQ(editedGroup().id, -1);
    EXPECT_EQ(editedGroup().type, GroupType::Selector);
    EXPECT_TRUE(field(QStringLiteral("proxyGroupNameField"))->text().isEmpty());
    EXPECT_TRUE(topRouteTexts().contains(AppLocalizations().addProxyGroup()) ||
                sheet()->findChild<QWidget*>(QStringLiteral("EditProxyGroupView")));
    // A new group has nothing to delete.
    EXPECT_EQ(find<QWidget>(QStringLiteral("proxyGroupDeleteRow")), nullptr);

    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("Second"));
    // Return in the name field has to save just as the check button does.
    QTest::keyClick(field(QStringLiteral("proxyGroupNameField"))->editor(), Qt::Key_Return);
    ASSERT_TRUE(sheetClosed());
    ASSERT_TRUE(settle([&] { return page->groups().size() == 2; }));
    EXPECT_EQ(page->groups().last().name, QStringLiteral("Second"));
    EXPECT_NE(page->groups().last().id, -1);
    // Sorting by the stored key shows that the new group was given a key after "a0", not merely
    // appended to the list in memory.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM proxy_groups WHERE profile_id = %1 ORDER BY "
                                  "\"order\"")
                       .arg(profile.id)),
              (QStringList{"First", "Second"}));
}

// Drags the last row twice, first by a point off its handle and then by the handle, and compares
// the stored keys with those from before.
TEST_F(CustomProxyGroupsViewTest, OnlyTheHandleDragsAndAMoveKeysOnlyTheMovedGroup) {
    ASSERT_TRUE(parsed());
    const ProxyGroup a = writeGroup(makeGroup("A", {"DIRECT"}, QStringLiteral("a0")));
    const ProxyGroup b = writeGroup(makeGroup("B", {"DIRECT"}, QStringLiteral("a1")));
    const ProxyGroup c = writeGroup(makeGroup("C", {"DIRECT"}, QStringLiteral("a2")));
    CustomProxyGroupsView* page = openGroups();
    ASSERT_TRUE(settle([&] { return page->groups().size() == 3; }));
    const QMap<qint64, QString> before = storedKeys();
    ReorderableList* list = page->list();
    EXPECT_EQ(list->rowHeight(), CustomProxyGroupsView::itemHeight());

    // The middle of the last row is not its handle.
    const QRect last = list->rowRect(2);
    dragFrom(list, QPoint(last.left() + 80, last.center().y()));
    // Whatever the press did (it may open the editor), the order stays.
    if (sheet()) {
        // An editor left open would lie over the list and take the second drag, so it is closed
        // first.
        BuildContextExtension::safeNestedPop(find<QWidget>(QStringLiteral("EditProxyGroupView")));
        ASSERT_TRUE(sheetClosed());
    }
    EXPECT_EQ(storedKeys(), before);
    EXPECT_EQ(page->groups().last().id, c.id);

    QWidget* handle = list->rowWidget(2)->findChild<QWidget*>(QStringLiteral("dragHandle"));
    ASSERT_NE(handle, nullptr);
    // dragFrom() expects a point of the viewport, while the handle knows only its own coordinates.
    dragFrom(list, handle->mapTo(list->viewport(), handle->rect().center()));
    ASSERT_TRUE(settle([&] { return !groupList().isEmpty() && groupList().first().id == c.id; }));
    const QMap<qint64, QString> after = storedKeys();
    // A move writes one row. C gets a key that sorts before "a0" as text, while A and B keep "a0"
    // and "a1"; renumbering all three would fail the two checks that follow.
    EXPECT_LT(after.value(c.id), before.value(a.id));
    EXPECT_EQ(after.value(a.id), before.value(a.id));
    EXPECT_EQ(after.value(b.id), before.value(b.id));
}

TEST_F(CustomProxyGroupsViewTest, AVanishedMemberWarnsUntilACustomGroupOfThatNameExists) {
    ASSERT_TRUE(parsed());
    // One member of each kind: a built-in policy, a proxy from the profile and a name that neither
    // of them covers. Only the last may cause the warning.
    const ProxyGroup group =
        writeGroup(makeGroup("Mixed", {"DIRECT", "Tokyo 01", "Gone"}, QStringLiteral("a0")));
    CustomProxyGroupsView* page = openGroups();
    ASSERT_TRUE(settle([&] { return page->list()->rowWidget(0) != nullptr; }));
    // Looks the row up on every call instead of keeping a pointer, since the list may rebuild its
    // rows. Both the property and the info button have to be there for a row to count as invalid.
    const auto rowInvalid = [&] {
        QWidget* row = page->list()->rowWidget(0);
        return row && row->property("invalid").toBool() &&
               row->findChild<InfoMessageButton*>(QStringLiteral("proxyGroupInvalidInfo"));
    };
    EXPECT_TRUE(rowInvalid());
    auto* info = page->list()->rowWidget(0)->findChild<InfoMessageButton*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->message(), AppLocalizations().proxyGroupDetectedAbnormal());

    // Goes through the notifier this time, and without an order key. "Mixed" must still come first
    // afterwards and equal what was written: the warning is worked out from the names around it,
    // and lifting it leaves the row alone.
    EXPECT_TRUE(groups()->put(makeGroup("Gone", {"DIRECT"})));
    ASSERT_TRUE(settle([&] {
        QWidget* row = page->list()->rowWidget(0);
        return row && !row->property("invalid").toBool();
    }));
    EXPECT_EQ(page->list()->rowWidget(0)->findChild<InfoMessageButton*>(), nullptr);
    EXPECT_EQ(groupList().first(), group);
}

// ---- The editor ----

class ProxyGroupEditorTest : public CustomGroupsFixture {
public:
    CustomProxyGroupsView* page = nullptr;

    void SetUp() override {
        CustomGroupsFixture::SetUp();
        // Waited for before the page opens, so the names of proxies and providers are known by the
        // time a test looks for warnings.
        ASSERT_TRUE(parsed());
        page = openGroups();
    }
    // Drops whatever was edited. Popping from the form closes the sheet without the question that
    // a tap outside asks after a change, so it also serves tests that leave a draft behind.
    void closeSheet() {
        if (!sheet())
            return;
        BuildContextExtension::safeNestedPop(find<QWidget>(QStringLiteral("EditProxyGroupView")));
        ASSERT_TRUE(sheetClosed());
    }
    // Writes of group rows fail from now on.
    void failGroupWrites() {
        // A SQLite trigger answers to one event, hence one each for INSERT and UPDATE, with the
        // event in its name to keep the two apart. TEMP ties them to the connection, so the schema
        // itself stays as it is. The RAISE text is what the failed statement reports, and the test
        // looks for it in the dialog.
        for (const char* op : {"INSERT", "UPDATE"}) {
            runTask(db().customStatement(std::string("CREATE TEMP TRIGGER fail_groups_") + op +
                                         " BEFORE " + op +
                                         " ON proxy_groups BEGIN SELECT RAISE(ABORT, 'disk "
                                         "refused the group'); END"));
        }
    }
};

TEST_F(ProxyGroupEditorTest, SavesThatAreRefusedSayWhyAndKeepTheSheet) {
    const ProxyGroup taken = writeGroup(makeGroup("Taken", {"DIRECT"}, QStringLiteral("a0")));
    const ProxyGroup mine = writeGroup(makeGroup("Mine", {"DIRECT"}, QStringLiteral("a1")));
    const Profile other = storeProfile(QStringLiteral("Other"), QString(), QByteArray(kGroupsYaml));
    // The second profile has its own group provider, which needs a listener just like that of the
    // first.
    keepFor(other.id);
    struct Case {
        const char* name;
        std::optional<ProxyGroup> opened;
        QString typed;
        QString message;
    };
    // An empty opened value starts a new group. The third case opens "Mine", so the duplicate
    // check has to look at other groups and not only at new ones.
    const QList<Case> cases = {
        {"empty name", std::nullopt, QString(), AppLocalizations().proxyGroupNameEmpty()},
        {"new group, taken name", std::nullopt, "Taken",
         AppLocalizations().proxyGroupNameDuplicate()},
        {"rename onto a taken name", mine, "Taken", AppLocalizations().proxyGroupNameDuplicate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openEditor(page, c.opened), nullptr);
        // An opened group brings its name along; without this the third case would hold "Mine"
        // besides the typed text.
        clear(QStringLiteral("proxyGroupNameField"));
        if (!c.typed.isEmpty())
            type(QStringLiteral("proxyGroupNameField"), c.typed);
        pressSave();
        ASSERT_TRUE(settle([&] { return dialogSays(c.message); }));
        // This only closes the message. The sheet and the refused name must both survive it, so
        // that the person can correct the name and try again.
        answer(Answer::confirm);
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(editedGroup().name, c.typed);
        closeSheet();
    }
    // Just the two seeded names: none of the three refused saves reached the table.
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM proxy_groups WHERE profile_id = %1 ORDER BY "
                                  "\"order\"")
                       .arg(profile.id)),
              (QStringList{"Taken", "Mine"}));
    EXPECT_EQ(taken.name, QStringLiteral("Taken"));

    // The same name in another profile is its own.
    auto* otherPage = push(new CustomProxyGroupsView(other.id));
    drawFrames(20);
    // "Taken" exists in the first profile only, so this save has to pass: names are compared
    // within one profile.
    ASSERT_NE(openEditor(otherPage, std::nullopt), nullptr);
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("Taken"));
    pressSave();
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(
        rows(QStringLiteral("SELECT name FROM proxy_groups WHERE profile_id = %1").arg(other.id)),
        (QStringList{"Taken"}));

    // A write that fails: its message, and the sheet keeps the edit.
    navigator()->maybePop();
    drawFrames(30);
    // Armed this late because the triggers stop group writes of every profile until the test ends,
    // and the save into the other profile had to go through first.
    failGroupWrites();
    ASSERT_NE(openEditor(page, std::nullopt), nullptr);
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("Kept"));
    pressSave();
    ASSERT_TRUE(settle([&] { return dialogSays(QStringLiteral("disk refused the group")); }));
    answer(Answer::confirm);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(editedGroup().name, QStringLiteral("Kept"));
    EXPECT_EQ(field(QStringLiteral("proxyGroupNameField"))->text(), QStringLiteral("Kept"));
    // Back to "Taken" and "Mine": the group whose write failed must not linger in the provider's
    // list. The wait allows for a list that is corrected a little after the error shows.
    EXPECT_TRUE(settle([&] { return groupList().size() == 2; }));
}

TEST_F(ProxyGroupEditorTest, NumberFieldsTakeDigitsAndStoreWhatFits) {
    ASSERT_NE(openEditor(page, std::nullopt), nullptr);
    struct Case {
        const char* typed;
        QString shown;
        std::optional<qint64> stored;
    };
    // What is shown and what is stored can differ. "007" keeps its zeros on screen but stores 7,
    // and "1a2-" loses the letter and the dash while typing. The 20-digit number is past the
    // largest 64-bit value, 9223372036854775807, so it stays visible and stores nothing; the last
    // case is exactly that largest value and still fits.
    const QList<Case> cases = {
        {"007", "007", 7},
        {"1a2-", "12", 12},
        {"", "", std::nullopt},
        {"12345678901234567890", "12345678901234567890", std::nullopt},
        {"9223372036854775807", "9223372036854775807", 9223372036854775807LL},
    };
    for (const char* name : {"maxFailedTimesRowField", "testIntervalRowField"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.typed);
            // Cases share one open sheet, so digits would pile up without this. The empty case
            // rests on it alone: nothing is typed, and the 12 stored by the case before has to go.
            clear(QString::fromLatin1(name));
            type(QString::fromLatin1(name), QString::fromLatin1(c.typed));
            EXPECT_EQ(field(QString::fromLatin1(name))->text(), c.shown);
            const ProxyGroup g = editedGroup();
            // The prefix of the field name picks the member to compare: "max" reads
            // maxFailedTimes, the other field reads interval.
            EXPECT_EQ(QString::fromLatin1(name).startsWith("max") ? g.maxFailedTimes : g.interval,
                      c.stored);
        }
    }
}

TEST_F(ProxyGroupEditorTest, ARenameCarriesIntoRulesAndOtherGroups) {
    const ProxyGroup old = writeGroup(makeGroup("Old", {"DIRECT"}, QStringLiteral("a0")));
    // "Older" begins with "Old" but is another name, so it shows that a rename matches whole
    // members and not parts of them.
    writeGroup(makeGroup("Holder", {"Old", "Tokyo 01", "Older"}, QStringLiteral("a1")));
    Rule rule;
    rule.ruleAction = RuleAction::DOMAIN;
    rule.content = QStringLiteral("a.example");
    rule.ruleTarget = QStringLiteral("Old");
    rootContainer().read(profileCustomRulesProvider(profile.id).notifier())->put(rule);
    // Lets the rule reach its table before the rename looks for rules that point at "Old".
    drain();
    ASSERT_NE(openEditor(page, old), nullptr);
    clear(QStringLiteral("proxyGroupNameField"));
    // The quotes are there to test escaping: the rule target is stored as plain text, whereas the
    // member list is stored as JSON.
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral(R"(New "one")"));
    pressSave();
    ASSERT_TRUE(sheetClosed());
    // The profile of a rule is found through the mapping table, hence the join.
    EXPECT_EQ(rows(QStringLiteral("SELECT r.rule_target FROM rules r JOIN profile_rule_mapping m "
                                  "ON m.rule_id = r.id WHERE m.profile_id = %1")
                       .arg(profile.id)),
              (QStringList{R"(New "one")"}));
    // In the JSON list each quote of the name gains a backslash, and "Tokyo 01" and "Older" keep
    // both their text and their place.
    EXPECT_EQ(rows(QStringLiteral("SELECT proxies FROM proxy_groups WHERE name = 'Holder'")),
              (QStringList{R"(["New \"one\"","Tokyo 01","Older"])"}));
}

TEST_F(ProxyGroupEditorTest, DeleteTakesTheOpenedGroupNotItsNamesake) {
    // The editor refuses a duplicate name, so the twins are written straight into the table. Only
    // the id tells them apart, and a delete by name would take both.
    const ProxyGroup first = writeGroup(makeGroup("Twin", {"DIRECT"}, QStringLiteral("a0")));
    const ProxyGroup second = writeGroup(makeGroup("Twin", {"REJECT"}, QStringLiteral("a1")));
    ASSERT_TRUE(settle([&] { return page->groups().size() == 2; }));
    ASSERT_NE(openEditor(page, second), nullptr);
    // A name typed since does not matter.
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("x"));
    auto* remove = find<DecorationListItem>(QStringLiteral("proxyGroupDeleteRow"));
    ASSERT_NE(remove, nullptr);
    tapSheetRow(QStringLiteral("proxyGroupDeleteRow"));
    ASSERT_TRUE(dialogSays(AppLocalizations().confirmDeleteProxyGroup()));
    answer(Answer::confirm);
    ASSERT_TRUE(sheetClosed());
    // The id is cast because rows() reads its column as text. The one left over must be the twin
    // that was not opened.
    EXPECT_EQ(rows(QStringLiteral("SELECT CAST(id AS TEXT) FROM proxy_groups WHERE profile_id = %1")
                       .arg(profile.id)),
              (QStringList{QString::number(first.id)}));
    ASSERT_TRUE(settle([&] { return page->groups().size() == 1; }));
    EXPECT_EQ(page->groups().first().id, first.id);
}

TEST_F(ProxyGroupEditorTest, LeavingAsksOnlyAfterAChangeAndTheTypeComesFromTheDialog) {
    const ProxyGroup stored = writeGroup(makeGroup("Stored", {"DIRECT"}, QStringLiteral("a0")));
    // Unchanged, and a character typed and taken back: no question.
    ASSERT_NE(openEditor(page, stored), nullptr);
    type(QStringLiteral("proxyGroupNameField"), QStringLiteral("x"));
    // The draft is then equal to the opened group again. Asking depends on that comparison, not on
    // whether a key was ever pressed, so the tap outside has to close the sheet at once.
    QTest::keyClick(field(QStringLiteral("proxyGroupNameField"))->editor(), Qt::Key_Backspace);
    drawFrames(5);
    tapOutsideSheet();
    ASSERT_TRUE(sheetClosed());

    ASSERT_NE(openEditor(page, stored), nullptr);
    tapSheetRow(QStringLiteral("proxyGroupTypeRow"));
    ASSERT_TRUE(dialogSays(AppLocalizations().proxyType()) || dialogRoute() != nullptr);
    // Dismissed: the type stays.
    answer(Answer::dismiss);
    drawFrames(20);
    EXPECT_EQ(editedGroup().type, GroupType::Selector);
    tapSheetRow(QStringLiteral("proxyGroupTypeRow"));
    QWidget* fallback = nullptr;
    // The option is found by its visible text and clicked on the label itself, so the press has to
    // carry through to the choice behind it.
    for (QLabel* label : dialogRoute()->view()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Fallback"))
            fallback = label;
    }
    ASSERT_NE(fallback, nullptr);
    QTest::mouseClick(fallback, Qt::LeftButton, {}, fallback->rect().center());
    drawFrames(40);
    EXPECT_EQ(editedGroup().type, GroupType::Fallback);

    tapOutsideSheet();
    ASSERT_TRUE(dialogSays(AppLocalizations().dataChangedSave()));
    // Cancel answers the question about saving, not the wish to leave: the sheet closes and the
    // edit is lost.
    answer(Answer::cancel);
    ASSERT_TRUE(sheetClosed());
    // Gives a write that should not have happened the time to land, so that the check on the
    // stored type means something.
    drain();
    EXPECT_EQ(groupList().first().type, GroupType::Selector);

    // Confirmed with an emptied name: its message, and the sheet stays.
    ASSERT_NE(openEditor(page, stored), nullptr);
    clear(QStringLiteral("proxyGroupNameField"));
    tapOutsideSheet();
    ASSERT_TRUE(dialogSays(AppLocalizations().dataChangedSave()));
    // Confirming saves through the same name check as the button. The second confirm below only
    // closes the message that this check raises.
    answer(Answer::confirm);
    ASSERT_TRUE(settle([&] { return dialogSays(AppLocalizations().proxyGroupNameEmpty()); }));
    answer(Answer::confirm);
    EXPECT_NE(sheet(), nullptr);

    // The close button drops the edits at once.
    auto* close = find<QAbstractButton>(QStringLiteral("sheetClose"));
    ASSERT_NE(close, nullptr);
    // The name is still empty here, so the draft differs from the stored group, and yet no
    // question may come up.
    click(close);
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM proxy_groups WHERE id = %1").arg(stored.id)),
              (QStringList{"Stored"}));
}

TEST_F(ProxyGroupEditorTest, SummariesSwitchesAndIconPageReturns) {
    ProxyGroup group = makeGroup("Sum", {"DIRECT", "Tokyo 01"}, QStringLiteral("a0"));
    group.use = QList<QString>{QStringLiteral("subA")};
    ASSERT_NE(openEditor(page, writeGroup(group)), nullptr);
    // -1 stands for a row or card that is not there, which keeps it apart from a real count of 0.
    const auto countOf = [&](const QString& row) -> qsizetype {
        auto* item = find<QWidget>(row);
        auto* card = item ? item->findChild<ProxyGroupNumberCard*>() : nullptr;
        return card ? card->number() : -1;
    };
    EXPECT_EQ(countOf(QStringLiteral("selectProxiesRow")), 2);
    EXPECT_EQ(countOf(QStringLiteral("selectProxyProvidersRow")), 1);
    // With all proxies included a count says little, so the row has to show a check icon.
    edit([](ProxyGroup& g) { g.includeAllProxies = true; });
    EXPECT_NE(find<QWidget>(QStringLiteral("selectProxiesRow"))->findChild<ProxyGroupCheckIcon*>(),
              nullptr);
    // A missing member outranks the flag.
    edit([](ProxyGroup& g) { g.proxies->append(QStringLiteral("Gone")); });
    EXPECT_NE(find<InfoMessageButton>(QStringLiteral("selectProxiesRowInfo")), nullptr);
    // The profile knows subA and subB only, so "nope" needs its own warning in the providers row.
    edit([](ProxyGroup& g) { g.use = QList<QString>{QStringLiteral("nope")}; });
    EXPECT_NE(find<InfoMessageButton>(QStringLiteral("selectProxyProvidersRowInfo")), nullptr);

    // Switches: the row and the switch both flip from what is shown.
    tapSheetRow(QStringLiteral("hideFromListRow"));
    EXPECT_EQ(editedGroup().hidden, true);
    // Clicks the switch itself this time, while the rows before and after are tapped. A tap
    // handled twice, by the row and again by its switch, would end where it began and fail these
    // checks.
    click(find<MaterialSwitch>(QStringLiteral("disableUDPRowSwitch")));
    drawFrames(10);
    EXPECT_EQ(editedGroup().disableUDP, true);
    tapSheetRow(QStringLiteral("testWhenUsedRow"));
    EXPECT_EQ(editedGroup().lazy, true);

    // The icon page: the sheet's back key returns nothing, the page's back returns its text.
    EXPECT_FALSE(editedGroup().icon.has_value());
    tapSheetRow(QStringLiteral("proxyGroupIconRow"));
    ASSERT_NE(find<IconEditView>(), nullptr);
    // Escape leaves the page without a result, so the icon stays unset and does not turn into an
    // empty text.
    pressBack();
    ASSERT_TRUE(settle([&] { return find<IconEditView>() == nullptr; }));
    EXPECT_FALSE(editedGroup().icon.has_value());
    tapSheetRow(QStringLiteral("proxyGroupIconRow"));
    ASSERT_NE(find<IconEditView>(), nullptr);
    click(find<QAbstractButton>(QStringLiteral("sheetBack")));
    ASSERT_TRUE(settle([&] { return editedGroup().icon.has_value(); }));
    // Set but empty, unlike the unset icon after the back key. The summary treats such a text as
    // no icon and shows the hint for an optional field.
    EXPECT_EQ(editedGroup().icon, QString());
    drawFrames(40);
    auto* iconText = find<QLabel>(QStringLiteral("proxyGroupIconText"));
    ASSERT_NE(iconText, nullptr);
    EXPECT_EQ(iconText->text(), AppLocalizations().optional());
}

TEST_F(ProxyGroupEditorTest, ASideSheetIs400WideAndABottomSheetForm65PercentHigh) {
    const ProxyGroup stored = writeGroup(makeGroup("Sized", {"DIRECT"}, QStringLiteral("a0")));
    ASSERT_NE(openEditor(page, stored), nullptr);
    // The start size is 1000 by 760, wide enough for the sheet to stand at the side.
    EXPECT_EQ(sheet()->sheetType(), SheetType::sideSheet);
    EXPECT_EQ(sheet()->width(), NestedEditorSheet::kSideSheetWidth);
    closeSheet();

    // Resized while no sheet is open, so the second opening chooses its form from the new width of
    // 500.
    resize({500, 760});
    ASSERT_NE(openEditor(page, stored), nullptr);
    EXPECT_EQ(sheet()->sheetType(), SheetType::bottomSheet);
    auto* form = find<QWidget>(QStringLiteral("EditProxyGroupViewPage"));
    ASSERT_NE(form, nullptr);
    const double viewHeight = rootContainer().read(viewSizeProvider).height();
    // A view 760 high would give 760 * 0.65 = 494. The height comes from the provider because the
    // view need not be as high as the window, and 2 px are left for rounding.
    EXPECT_NEAR(form->height(), viewHeight * 0.65, 2.0);
    EXPECT_EQ(sheet()->width(), window->centralWidget()->width());
}

// ---- The icon page ----

class IconEditViewTest : public CustomGroupsFixture {
public:
    CustomProxyGroupsView* page = nullptr;

    void SetUp() override {
        CustomGroupsFixture::SetUp();
        // Opened without waiting for the parse, as no check on the icon page depends on the
        // profile's proxies.
        page = openGroups();
    }
    // Writes a new row under a new id on every call, so a test that calls it in a loop has to
    // clear the table between turns. Null means that the sheet or the icon page did not open.
    IconEditView* openIcon(const QString& icon) {
        ProxyGroup group = makeGroup("Iconic", {"DIRECT"}, QStringLiteral("a0"));
        group.icon = icon;
        if (!openEditor(page, writeGroup(group)))
            return nullptr;
        tapSheetRow(QStringLiteral("proxyGroupIconRow"));
        return find<IconEditView>();
    }
    QStringList shownRecords(IconEditView* view) {
        QStringList urls;
        for (const IconRecord& r : view->records())
            urls << r.url;
        return urls;
    }
};

TEST_F(IconEditViewTest, RecordsFollowTheTextOnlyAfterTheLastKeystroke) {
    for (const char* url :
         {"http://127.0.0.1/a.png", "http://127.0.0.1/b.png", "http://127.0.0.1/ab.svg"}) {
        // The clock moves 5 ms between writes so that no two records share a time and "newest
        // first" has one answer. ab.svg is written last and so heads the list.
        runTask(db().iconRecordsDao.put(QString::fromLatin1(url)));
        clock.advance(std::chrono::milliseconds(5));
    }
    IconEditView* view = openIcon(QString());
    ASSERT_NE(view, nullptr);
    // Opening searches at once: every record, newest first.
    ASSERT_TRUE(settle([&] { return view->records().size() == 3; }));
    EXPECT_EQ(shownRecords(view).first(), QStringLiteral("http://127.0.0.1/ab.svg"));

    view->field()->editor()->setFocus();
    QTest::keyClicks(view->field()->editor(), QStringLiteral("a"));
    // The second key comes 400 ms after the first and has to restart the wait. Had the first key's
    // wait run on, a search for "a" would have dropped b.png by the check below, and three records
    // would no longer be there.
    clock.advance(std::chrono::milliseconds(400));
    QTest::keyClicks(view->field()->editor(), QStringLiteral("b"));
    clock.advance(std::chrono::milliseconds(590));
    // Events are run on both sides of drain(), so a search that had started too early would also
    // have delivered its result before the count is checked.
    QCoreApplication::processEvents();
    drain();
    QCoreApplication::processEvents();
    // 990 ms after the first key, 590 after the last: nothing ran yet.
    EXPECT_EQ(view->records().size(), 3);
    // Now 610 ms after the last key. Together with the check at 590 this pins the start of the
    // search to a window of 20 ms.
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(settle([&] { return view->records().size() == 1; }));
    EXPECT_EQ(shownRecords(view), (QStringList{"http://127.0.0.1/ab.svg"}));

    // A tapped record is the result; the list builds its rows after the records change.
    DecorationListItem* record = nullptr;
    ASSERT_TRUE(settle([&] {
        record = find<DecorationListItem>(QStringLiteral("iconRecord_0"));
        return record != nullptr;
    }));
    clickCard(record->card());
    ASSERT_TRUE(settle([&] { return find<IconEditView>() == nullptr; }));
    EXPECT_EQ(editedGroup().icon, QStringLiteral("http://127.0.0.1/ab.svg"));
}

TEST_F(IconEditViewTest, ThePreviewOpensRoomThenFadesAndGrowsIn) {
    IconEditView* view = openIcon(QString());
    ASSERT_NE(view, nullptr);
    IconEditStateNotifier* state = view->state();
    EXPECT_EQ(state->layoutFactor(), 0.0);
    // The checks read only the notifier's numbers, so the path need not name a real file.
    state->setValue(QStringLiteral("/nowhere.png"));
    // Bounds for one moment of the run. The room opens first: layoutFactor reaches 1 at about 360
    // ms while opacity is still near 0. Opacity then climbs, may go past 1 up to 1.3, and has to
    // rest at exactly 1 by 640 ms.
    struct Step {
        int atMs;
        double layoutLow, layoutHigh, opacityLow, opacityHigh;
    };
    // One frame of slack either way; the overshoot lies above 1 until the run ends.
    const Step steps[] = {
        {0, 0.0, 0.02, 0.0, 0.0},
        {180, 0.4, 0.6, 0.0, 0.0},
        {360, 0.99, 1.0, 0.0, 0.05},
        {480, 1.0, 1.0, 1.0, 1.3},
        {600, 1.0, 1.0, 0.97, 1.3},
        // Settled on the frame after the end.
        {640, 1.0, 1.0, 1.0, 1.0},
    };
    int now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        // atMs counts from the start of the run, so the clock moves by the difference: from 360 to
        // 480 it advances 120.
        clock.advance(std::chrono::milliseconds(step.atMs - now));
        QCoreApplication::processEvents();
        now = step.atMs;
        EXPECT_GE(state->layoutFactor(), step.layoutLow);
        EXPECT_LE(state->layoutFactor(), step.layoutHigh);
        EXPECT_GE(state->opacity(), step.opacityLow);
        EXPECT_LE(state->opacity(), step.opacityHigh);
        EXPECT_EQ(state->scale(), state->opacity());
    }
    // Hidden: runs back and drops the file at its end, unless a newer one overtakes it.
    state->setValue(std::nullopt);
    clock.advance(std::chrono::milliseconds(300));
    QCoreApplication::processEvents();
    // Halfway through hiding, the file must still be there, or the preview would go blank before
    // it has closed.
    EXPECT_TRUE(state->file().has_value());
    state->setValue(QStringLiteral("/newer.png"));
    // Longer than the whole run above, so the hiding that was cut short would have ended by now.
    // Its end must not drop the newer file.
    clock.advance(std::chrono::milliseconds(700));
    QCoreApplication::processEvents();
    EXPECT_EQ(state->file(), QStringLiteral("/newer.png"));
    EXPECT_EQ(state->layoutFactor(), 1.0);
    state->setValue(std::nullopt);
    // The same hiding left alone: now the file goes and the room closes fully.
    clock.advance(std::chrono::milliseconds(700));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->file().has_value());
    EXPECT_EQ(state->layoutFactor(), 0.0);
}

TEST_F(IconEditViewTest, SvgPreviewsOnlyWithTheLowerCaseEnding) {
    const QByteArray svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#2a7"/></svg>)";
    LoopbackHttpServer server;
    // Each path gets the same SVG bytes and content type, so the ending of the address is the only
    // thing that can change the result.
    server.answer(CannedReply{200, {{"content-type", "image/svg+xml"}}, svg});
    struct Case {
        const char* path;
        bool svg;
        bool shown;
    };
    // The upper-case ending still yields a preview, just not through the SVG path. Text that is no
    // address yields none.
    for (const Case& c : {Case{"/icon.svg", true, true}, Case{"/icon.SVG", false, true},
                          Case{"not a url", false, false}}) {
        SCOPED_TRACE(c.path);
        // A leading slash marks a path to put behind the local server's address; other text goes
        // into the field as it stands.
        const QString text = c.path[0] == '/' ? server.url(QString::fromLatin1(c.path))
                                              : QString::fromLatin1(c.path);
        IconEditView* view = openIcon(text);
        ASSERT_NE(view, nullptr);
        if (c.shown) {
            ASSERT_TRUE(settle([&] { return view->state()->file().has_value(); }));
            // The width grows with the opening animation, so that has to be over before the width
            // is measured.
            clock.advance(std::chrono::milliseconds(700));
            drawFrames(5);
            EXPECT_EQ(view->previewIsSvg(), c.svg);
            EXPECT_GT(view->preview()->width(), 0);
        } else {
            // This wait is expected to run out, so its result is ignored. It gives a file that
            // should not come the time to show up before the width is checked.
            settle([&] { return view->state()->file().has_value(); }, 1500);
            clock.advance(std::chrono::milliseconds(700));
            drawFrames(5);
            EXPECT_EQ(view->preview()->width(), 0);
        }
        click(find<QAbstractButton>(QStringLiteral("sheetBack")));
        ASSERT_TRUE(settle([&] { return find<IconEditView>() == nullptr; }));
        // Going back returns the text as typed, whether or not a preview could be made from it.
        EXPECT_EQ(editedGroup().icon, text);
        BuildContextExtension::safeNestedPop(find<QWidget>(QStringLiteral("EditProxyGroupView")));
        ASSERT_TRUE(sheetClosed());
        // openIcon() adds another "Iconic" row on each turn, so the table is emptied for the next
        // case.
        runTask(db().customStatement("DELETE FROM proxy_groups"));
        drawFrames(10);
    }
}

}  // namespace
}  // namespace ostrune::test
