/*
 * Opens the list and map editor pages on a navigator, edits their entries and checks both the
 * page's state and the value it closes with. The fixture joins the pieces: open() pushes a page
 * and records its result, submit() answers the add dialog, back() leaves, and step() moves virtual
 * time and then flushes Qt's events. Edits reach a page through its buttons, through simulated
 * mouse events or by calling its handlers directly. Confirmation questions go to a fake that
 * answers from a queue, so an answer has to be queued before the click that asks.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <any>
#include <memory>

#include "actions/global_state.h"
#include "fake_ui_services.h"
#include "l10n/app_localizations.h"
#include "motion_fixture.h"
#include "navigation_fixture.h"
#include "rx/container.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/editor/map_input_page.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_route.h"
#include "widgets/status/null_status.h"

namespace ostrune {
namespace {

// A window whose root navigator is the application's, a container whose dialogs of the state
// layer go to a recording fake, and virtual time.
struct EditorPageTest : test::MotionTest {
    // Declared before the container, which keeps its address in an override; members are destroyed
    // in reverse order, so the fake outlives the container.
    test::FakeUiServices ui;
    rx::Container container{{uiServicesProvider.overrideWithValue(&ui)}};
    // Created without a parent; adding it to the window's layout hands it to the window, which
    // then deletes it.
    Navigator* navigator = new Navigator;
    // What the pages close with; they outlive the window, whose end closes open pages too.
    test::Outcome<QStringList> result;
    test::Outcome<OrderedTextMap> mapResult;

    // The container is made global before any page exists, and a plain white page is pushed first
    // so that the page under test has something beneath it to go back to.
    EditorPageTest() {
        globalState().setContainer(&container);
        Navigator::setApplicationRoot(navigator);
        layout->addWidget(navigator);
        window->resize(480, 640);
        (void)navigator->push<int>(test::plainPage(test::makePage(Qt::white)));
        window->show();
        settle();
    }
    // The window belongs to the base fixture and would otherwise be destroyed after this struct's
    // members. Resetting it here closes open pages while the outcomes, the fake and the container
    // are still alive; the global pointers are cleared only after the remaining events have run.
    ~EditorPageTest() override {
        window.reset();
        settle();
        Navigator::setApplicationRoot(nullptr);
        globalState().setContainer(nullptr);
    }
    // Deferred deletions are sent explicitly because processEvents() does not reliably deliver
    // them outside a running event loop. Several rounds are made since handling one event may post
    // another.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The default of 400 ms gives page and dialog transitions time to play before events are
    // flushed.
    void step(int ms = 400) {
        advance(ms);
        settle();
    }
    // Opens page and records what it closes with.
    template <typename T>
    void open(QWidget* page, test::Outcome<T>& outcome) {
        // The push completes only when the page closes, so it is detached and the outcome is
        // filled in later; until then its resumed flag stays false.
        detach(test::recordInto(navigator->push<T>(test::plainPage(page)), outcome),
               QStringLiteral("open"));
        step();
    }
    void back() {
        Navigator::back(window.get());
        step();
    }
    // Gives null when no dialog is in the window, which the tests use to tell whether one is open.
    AddDialog* dialog() const { return window->findChild<AddDialog*>(); }
    // Types into the open dialog and confirms; false when the dialog stays open.
    bool submit(const QString& value, std::optional<QString> key = std::nullopt) {
        // A missing dialog also yields false, so a false result alone does not prove that the
        // input was refused; the tests look at the error text as well.
        AddDialog* d = dialog();
        if (!d)
            return false;
        if (key)
            d->keyInput()->setText(*key);
        d->valueInput()->setText(value);
        d->confirmButton()->click();
        step();
        // The step before this lets an accepted dialog close and be deleted, so finding none means
        // the input was taken.
        return dialog() == nullptr;
    }
};

// Both pages hand back their entries on leaving even when nothing was edited, and the map keeps
// its order of keys.
TEST_F(EditorPageTest, LeavingUnchangedGivesTheSameEntries) {
    open(new ListInputPage("Bypass", {"localhost", "*.lan"}, container), result);
    back();
    ASSERT_TRUE(result.resumed);
    EXPECT_EQ(result.value, (QStringList{"localhost", "*.lan"}));

    const OrderedTextMap hosts{{"a.test", "127.0.0.1"}, {"b.test", "10.0.0.1"}};
    open(new MapInputPage("Hosts", hosts, container), mapResult);
    back();
    ASSERT_TRUE(mapResult.resumed);
    EXPECT_EQ(mapResult.value, hosts);
}

// With a selection present, going back is used up by clearing it and the page stays open. The
// second back finds no selection and closes the page with its entries intact.
TEST_F(EditorPageTest, TheFirstBackOnlyClearsTheSelection) {
    auto* page = new ListInputPage("Bypass", {"a", "b", "c"}, container);
    open(page, result);
    page->_handleSelected(QStringLiteral("b"));
    EXPECT_EQ(page->selection(), (QList<QVariant>{"b"}));
    back();
    EXPECT_FALSE(result.resumed);
    EXPECT_TRUE(page->selection().isEmpty());
    back();
    ASSERT_TRUE(result.resumed);
    EXPECT_EQ(result.value, (QStringList{"a", "b", "c"}));
}

TEST_F(EditorPageTest, SelectAllTogglesAndDeleteRemovesExactlyTheSelection) {
    auto* page = new ListInputPage("Bypass", {"a", "b", "c"}, container);
    open(page, result);
    EXPECT_EQ(page->mainAction()->text(), AppLocalizations().add());
    page->_handleSelected(QStringLiteral("c"));
    EXPECT_EQ(page->mainAction()->text(), AppLocalizations().selectAll());
    // With one of three entries selected, this call completes the selection; the next call finds
    // everything selected and clears it.
    page->_handleSelectAll();
    EXPECT_EQ(page->selection(), (QList<QVariant>{"a", "b", "c"}));
    page->_handleSelectAll();
    EXPECT_TRUE(page->selection().isEmpty());
    // Selected in the opposite order to the list, c before a, to show that deletion does not
    // depend on the order of selection.
    page->_handleSelected(QStringLiteral("c"));
    page->_handleSelected(QStringLiteral("a"));
    page->editAction()->click();
    EXPECT_EQ(page->items(), (QStringList{"b"}));
    EXPECT_TRUE(page->selection().isEmpty());
}

TEST_F(EditorPageTest, AnEntryMayKeepItsOwnTextButNotTakeAnothers) {
    auto* page = new ListInputPage("Bypass", {"a", "b"}, container);
    open(page, result);
    // The edit waits for the dialog's answer, so it is detached and the test goes on to fill in
    // that dialog.
    detach(page->_handleAddOrEdit(QStringLiteral("a")), "edit");
    step();
    ASSERT_NE(dialog(), nullptr);
    // The text b belongs to the other entry, so the dialog stays open with an error. Submitting a,
    // the entry's own text, is accepted and leaves the list equal to its start, hence unchanged.
    EXPECT_FALSE(submit("b"));
    EXPECT_EQ(dialog()->valueInput()->errorText(),
              AppLocalizations().existsTip(AppLocalizations().value()));
    EXPECT_TRUE(submit("a"));
    EXPECT_EQ(page->items(), (QStringList{"a", "b"}));
    EXPECT_FALSE(page->isChanged());

    page->mainAction()->click();
    step();
    EXPECT_FALSE(submit("b")) << "adding a text that is there";
    EXPECT_TRUE(submit("c"));
    EXPECT_EQ(page->items(), (QStringList{"a", "b", "c"}));
    ASSERT_NE(page->editAction(), nullptr) << "changed: reset is offered";
}

TEST_F(EditorPageTest, MapValuesMayRepeatKeysMayNotAndAnEditCountsAsAChange) {
    auto* page = new MapInputPage("Hosts", {{"a.test", "1.1.1.1"}}, container);
    open(page, mapResult);
    EXPECT_EQ(page->editAction(), nullptr);
    page->mainAction()->click();
    step();
    EXPECT_FALSE(submit("9.9.9.9", QStringLiteral("a.test")));
    EXPECT_EQ(dialog()->keyInput()->errorText(),
              AppLocalizations().existsTip(AppLocalizations().key()));
    EXPECT_TRUE(submit("1.1.1.1", QStringLiteral("b.test")));
    EXPECT_EQ(page->map(), (OrderedTextMap{{"a.test", "1.1.1.1"}, {"b.test", "1.1.1.1"}}));

    // Back to where it began, then the first entry edited to the same texts.
    page->_handleSelected(QStringLiteral("b.test"));
    page->_handleDelete();
    EXPECT_FALSE(page->isChanged());
    EXPECT_EQ(page->editAction(), nullptr);
    // Confirming the same key and value still marks the map page as changed, although its map
    // equals the initial one. The list page differs here: confirming an entry's own text leaves it
    // unchanged.
    detach(page->_handleAddOrEdit(page->entries().first()), "edit");
    step();
    EXPECT_TRUE(submit("1.1.1.1", QStringLiteral("a.test")));
    EXPECT_TRUE(page->isChanged());
    EXPECT_NE(page->editAction(), nullptr);
    back();
    ASSERT_TRUE(mapResult.resumed);
    EXPECT_EQ(mapResult.value, (OrderedTextMap{{"a.test", "1.1.1.1"}}));
}

TEST_F(EditorPageTest, ADownwardReorderLandsWhereDropped) {
    auto* page = new ListInputPage("Bypass", {"a", "b", "c", "d"}, container);
    open(page, result);
    ReorderableList* list = page->list();
    QWidget* row = list->rowWidget(0);
    ASSERT_NE(row, nullptr);
    // The press is held for 520 ms of virtual time without moving, which lifts the row; dragRow()
    // confirms it before the test goes on.
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    step(520);
    ASSERT_EQ(list->dragRow(), 0);
    // Once the row is lifted, move and release are sent to the viewport, in whose coordinates
    // rowRect() gives its rectangles.
    QTest::mouseMove(list->viewport(), list->rowRect(2).center());
    step(250);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->rowRect(2).center());
    step();
    // Entry a leaves index 0 and is dropped on the row of c, so it ends at index 2 with b and c
    // moved up by one.
    EXPECT_EQ(page->items(), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(dialog(), nullptr) << "the press that lifted the row opened nothing";
}

TEST_F(EditorPageTest, ResetAsksAndDecliningKeepsTheEntries) {
    auto* page = new ListInputPage("Bypass", {"a", "b"}, container);
    open(page, result);
    // The target 2 is one past the last index of this two-entry list, and a ends up last. The page
    // now differs from its start, so the edit action offers reset.
    page->_handleReorder(0, 2);
    ASSERT_EQ(page->items(), (QStringList{"b", "a"}));
    // An explicit no and an absent answer are both tried, and neither may reset the entries.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        ui.scriptedMessageAnswers.push_back(answer);
        page->editAction()->click();
        step();
        EXPECT_EQ(page->items(), (QStringList{"b", "a"}));
    }
    // Two questions have been asked so far, which shows that the entries stayed because of the
    // answers and not because the button did nothing.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(plainTextOf(ui.messages[0].message), AppLocalizations().resetPageChangesTip());
    ui.scriptedMessageAnswers.push_back(true);
    page->editAction()->click();
    step();
    EXPECT_EQ(page->items(), (QStringList{"a", "b"}));
    // After the confirmed reset the entries equal the initial ones again, so there is no edit
    // action left to offer.
    EXPECT_EQ(page->editAction(), nullptr);
}

TEST_F(EditorPageTest, AnEmptyListShowsNoDataAndOnlyAdd) {
    auto* page = new ListInputPage("Bypass", {}, container);
    open(page, result);
    // The placeholder is looked up by type and must also be visible, since merely existing in the
    // page would not show that it is displayed.
    auto* empty = page->findChild<NullStatus*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->label()->text(), AppLocalizations().noData());
    EXPECT_EQ(page->editAction(), nullptr);
    EXPECT_EQ(page->mainAction()->text(), AppLocalizations().add());
}

}  // namespace
}  // namespace ostrune
