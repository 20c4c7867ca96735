// Settings rows by delegate, the section builders and the card rows, with QTest input.
#include <gtest/gtest.h>

#include <QLabel>

#include "list_fixture.h"
#include "theme/num_ext_scale.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_check_box.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/list_header.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"
#include "widgets/material/check_box.h"
#include "widgets/material/divider.h"
#include "widgets/material/text_field.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/proxy_decorator_provider.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/transition/open_container.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Drives settings rows, section builders and card rows with real clicks and compares what their
// callbacks report with an expected log. A typical test builds a row whose callbacks append lines
// to a string list, places it in the fixture's home page, clicks, lets transitions finish and
// compares the whole list, so a missing, extra or misordered call fails. Dialogs and pages are
// reached through the fixture's navigator, and one remaining route means that everything opened
// was closed. The section tests need no window: they inspect the widgets the builders return and
// delete them afterwards.
QLabel* text(const char* s) {
    return new QLabel(QString::fromUtf8(s));
}

// An absent value is logged as "none", so a callback that ran with nothing can be told from one
// that didn't run, which leaves no line at all.
QString shown(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("none");
}

QString shown(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("none");
}

struct RowCase {
    const char* name;
    // Builds the row; what its callbacks get is written to calls.
    std::function<ListItem*(QStringList& calls)> make;
    // The user's part of the case: it gets the fixture for finding dialogs and the row that make
    // returned, already placed.
    std::function<void(ListFixture&, ListItem*)> act;
    // The complete log in order; an empty list means that no callback may run.
    QStringList expected;
};

// GoogleTest finds this by its argument type and prints the case's name in failures instead of the
// object's raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// The callback logs the value it is handed, not the one the row was built with, so a test can see
// whether the row negated it.
ListItem* switchRow(QStringList& calls, bool value) {
    return new ListItem(
        ListItemProps{.title = text("Allow LAN")},
        SwitchDelegate{.value = value, .onChanged = [&calls](bool v) {
                           calls << QStringLiteral("switch %1").arg(v ? "true" : "false");
                       }});
}

// The value and the reset value differ, so the log tells the buttons apart: Submit gives "input
// custom" and Reset gives "input default".
ListItem* inputRow(QStringList& calls) {
    return new ListItem(ListItemProps{.title = text("User agent")},
                        InputDelegate{.title = QStringLiteral("User agent"),
                                      .value = QStringLiteral("custom"),
                                      .onChanged =
                                          [&calls](std::optional<QString> v) {
                                              calls << QStringLiteral("input %1").arg(shown(v));
                                          },
                                      .resetValue = QStringLiteral("default")});
}

// The absent value is itself one of the options, so it can't also stand for a dismissed dialog.
// The callback's second argument separates "options none chosen" from "options none dismissed".
ListItem* optionsRow(QStringList& calls) {
    return new ListItem(ListItemProps{.title = text("Language")},
                        OptionsDelegate<int>{
                            .title = QStringLiteral("Language"),
                            .options = {std::nullopt, 1, 2},
                            .value = 1,
                            .textBuilder =
                                [](const std::optional<int>& v) {
                                    return v ? QString::number(*v) : QStringLiteral("Default");
                                },
                            .onChanged =
                                [&calls](std::optional<int> v, bool dismissed) {
                                    calls << QStringLiteral("options %1 %2")
                                                 .arg(shown(v), dismissed ? "dismissed" : "chosen");
                                }});
}

// Returns the first button whose text matches exactly, or null if there is none.
QPushButton* buttonNamed(QWidget* in, const QString& label) {
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == label)
            return b;
    return nullptr;
}

// Taps the row, then presses the dialog's button with that label.
std::function<void(ListFixture&, ListItem*)> tapThenButton(const char* label) {
    // The label is captured as a bare pointer, so it must outlive the returned function; the
    // callers pass string literals.
    return [label](ListFixture& t, ListItem* row) {
        ListFixture::click(row->tile()->title());
        // The dialog must be fully open before its button is looked up and clicked.
        t.finish();
        ModalRoute* route = t.dialogRoute();
        // A failed ASSERT leaves this function only. The calling test goes on and then fails on
        // its log as well.
        ASSERT_NE(route, nullptr);
        ListFixture::click(buttonNamed(route->content(), QString::fromUtf8(label)));
    };
}

// The same opening steps, but the dialog is closed by a tap outside it, without any of its
// buttons.
void tapThenBarrier(ListFixture& t, ListItem* row) {
    ListFixture::click(row->tile()->title());
    t.finish();
    ASSERT_NE(t.dialogRoute(), nullptr);
    t.tapBarrier();
}

class RowTaps : public ListFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTaps, TheDelegateDecides) {
    const RowCase& c = GetParam();
    QStringList calls;
    ListItem* row = c.make(calls);
    // Placed before acting, because the clicks need a row that is laid out and shown.
    place(row);
    c.act(*this, row);
    // Lets the closing transitions end, so that late callbacks are in the log and closed dialogs
    // have left the route list.
    finish();
    EXPECT_EQ(calls, c.expected);
    // The one route left is the home page.
    EXPECT_EQ(navigator->routes().size(), 1u) << "every dialog closed";
}

// A tap on a switch row reports the opposite of its value, true to false, while a click on the
// switch itself reports the switch's new state, false to true. A dismissed input dialog still
// calls back, with an absent value.
INSTANTIATE_TEST_SUITE_P(
    ListItem, RowTaps,
    ::testing::Values(
        RowCase{"SwitchRowTapNegates",
                [](QStringList& c) { return switchRow(c, true); },
                [](ListFixture&, ListItem* row) { ListFixture::click(row->tile()->title()); },
                {"switch false"}},
        RowCase{"SwitchMovedReportsItsValue",
                [](QStringList& c) { return switchRow(c, false); },
                [](ListFixture&, ListItem* row) { ListFixture::click(row->control()); },
                {"switch true"}},
        RowCase{"InputReset", inputRow, tapThenButton("Reset"), {"input default"}},
        RowCase{"InputDismissed", inputRow, tapThenBarrier, {"input none"}},
        RowCase{"InputSubmitted", inputRow, tapThenButton("Submit"), {"input custom"}},
        RowCase{"OptionsDismissed", optionsRow, tapThenBarrier, {"options none dismissed"}},
        RowCase{"OptionsAbsentChosen",
                optionsRow,
                [](ListFixture& t, ListItem* row) {
                    ListFixture::click(row->tile()->title());
                    t.finish();
                    auto* d = t.dialog<OptionsDialog<int>>();
                    ASSERT_NE(d, nullptr);
                    // Row 0 is the absent option. Choosing it must be reported as chosen, although
                    // the value equals the one a dismissal gives.
                    ListFixture::click(d->rows()[0]->tile()->title());
                },
                {"options none chosen"}},
        RowCase{"OptionsChosen",
                optionsRow,
                [](ListFixture& t, ListItem* row) {
                    ListFixture::click(row->tile()->title());
                    t.finish();
                    // The rows follow the order of the options {none, 1, 2}, so index 2 is the
                    // value 2.
                    ListFixture::click(t.dialog<OptionsDialog<int>>()->rows()[2]->tile()->title());
                },
                {"options 2 chosen"}},
        RowCase{"PlainRowRunsItsCallback",
                [](QStringList& c) {
                    return new ListItem(ListItemProps{
                        .title = text("About"), .onTap = [&c] { c << QStringLiteral("tap"); }});
                },
                [](ListFixture&, ListItem* row) { ListFixture::click(row->tile()->title()); },
                {"tap"}},
        RowCase{"PlainRowWithoutCallbackIgnoresTaps",
                [](QStringList&) { return new ListItem(ListItemProps{.title = text("Version")}); },
                [](ListFixture&, ListItem* row) {
                    // Without a callback the row must neither offer a tap nor take keyboard focus;
                    // the click afterwards shows that nothing is logged either.
                    EXPECT_FALSE(row->tile()->isTappable());
                    EXPECT_EQ(row->tile()->focusPolicy(), Qt::NoFocus);
                    ListFixture::click(row->tile()->title());
                },
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cancel case of an input row whose value equals its reset value.
TEST_F(ListFixture, AnInputRowCancelledGivesNothing) {
    QStringList calls;
    place(new ListItem(
        ListItemProps{.title = text("Name")},
        InputDelegate{.title = QStringLiteral("Name"),
                      .value = QStringLiteral("x"),
                      .onChanged = [&calls](std::optional<QString> v) { calls << shown(v); }}));
    auto* row = home->findChild<ListItem*>();
    // The helper returns a function, which is called here directly with this fixture, outside any
    // table.
    tapThenButton("Cancel")(*this, row);
    finish();
    // Cancelling is reported too: the callback runs once with an absent value, which leaves "none"
    // instead of an empty log.
    EXPECT_EQ(calls, QStringList{"none"});
}

TEST_F(ListFixture, RadioRowsTakeTheEnclosingGroup) {
    QStringList calls;
    RadioGroup<int> group([&calls](std::optional<int> v) { calls << "group " + shown(v); });
    // The group starts at 2, so the second row must come up checked though neither row is told so.
    group.setValue(2);
    auto* column = new QWidget;
    // The rows are never handed the group. They find it through the column that encloses them, so
    // the scope is provided before they are added.
    RadioGroupScope<int>::provide(column, &group);
    auto* layout = new QVBoxLayout(column);
    QList<ListItem*> rows;
    for (int v : {1, 2}) {
        rows << new ListItem(ListItemProps{.title = new QLabel(QString::number(v))},
                             RadioDelegate<int>{.value = v, .onTap = [&calls, v] {
                                                    calls << QStringLiteral("row %1").arg(v);
                                                }});
        layout->addWidget(rows.back());
    }
    place(column);
    EXPECT_FALSE(rows[0]->control()->isChecked());
    EXPECT_TRUE(rows[1]->control()->isChecked());
    EXPECT_EQ(rows[0]->tile()->leading(), rows[0]->control()) << "the radio leads the row";
    click(rows[0]->tile()->title());
    click(rows[1]->control());
    click(rows[0]->control());
    // A tap on the row runs its own callback and leaves the group alone. A click on a radio goes
    // to the group alone: the checked one, 2, reports none, and the unchecked one reports 1.
    EXPECT_EQ(calls, (QStringList{"row 1", "group none", "group 1"}));
}

// A page that pops itself with 7 from its button.
QWidget* resultPage() {
    auto* page = new QWidget;
    // The wide view's test recognises the page by this name.
    page->setObjectName(QStringLiteral("opened"));
    auto* button = new QPushButton(QStringLiteral("Done"), page);
    // The page is the connection's context object, so the connection ends with the page. The route
    // is looked up from the page, which lets the same page close whichever kind of route shows it.
    QObject::connect(button, &QPushButton::clicked, page,
                     [page] { Navigator::popRouteOf(page, 7); });
    return page;
}

TEST_F(ListFixture, AnOpenRowGrowsIntoItsPageInTheNarrowView) {
    std::vector<std::optional<int>> results;
    place(new ListItem(
        ListItemProps{.title = text("Theme")},
        OpenDelegate{.page = resultPage, .onResult = [&results](std::optional<std::any> r) {
                         // The pointer form of any_cast gives null for another type instead of
                         // throwing, so a wrong type is recorded as an absent value and fails the
                         // comparison.
                         const int* v = r ? std::any_cast<int>(&*r) : nullptr;
                         results.push_back(v ? std::optional(*v) : std::nullopt);
                     }}));
    auto* row = home->findChild<ListItem*>();
    ASSERT_NE(row->container(), nullptr);
    // The same row is opened twice, closed first with a value and then without, which also shows
    // that a closed container can open again.
    for (bool withValue : {true, false}) {
        click(row->tile()->title());
        // Checked before the transition is finished, since the kind of route is settled by the tap
        // itself.
        auto* route = dynamic_cast<OpenContainerRoute*>(navigator->topRoute());
        ASSERT_NE(route, nullptr) << "the container transition, not a plain page";
        finish();
        ASSERT_TRUE(route->page()->isVisible());
        if (withValue)
            click(route->page()->findChild<QPushButton*>());
        else
            navigator->maybePop();
        finish();
    }
    // One entry per opening: the button's 7, then an absent value because maybePop was given none.
    EXPECT_EQ(results, (std::vector<std::optional<int>>{7, std::nullopt}));
}

TEST_F(ListFixture, AnOpenRowPushesAFullPageInTheWideView) {
    // Set before the row is placed and tapped, so the row meets the wide view from the start.
    setViewSize({1000, 600});
    std::vector<std::optional<int>> results;
    place(new ListItem(
        ListItemProps{.title = text("Theme")},
        OpenDelegate{
            .page = resultPage, .maxWidth = 400, .onResult = [&results](std::optional<std::any> r) {
                const int* v = r ? std::any_cast<int>(&*r) : nullptr;
                results.push_back(v ? std::optional(*v) : std::nullopt);
            }}));
    auto* row = home->findChild<ListItem*>();
    click(row->tile()->title());
    auto* route = dynamic_cast<PageRoute*>(navigator->topRoute());
    ASSERT_NE(route, nullptr) << "a page, not a side sheet nor the container";
    finish();
    ASSERT_EQ(route->page()->objectName(), QStringLiteral("opened"));
    // The page fills the navigator even though the delegate asks for a maximum width of 400.
    EXPECT_EQ(route->page()->width(), navigator->width()) << "the whole navigator";
    const SheetProvider* sheet = SheetProvider::of(route->page());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheetType, SheetType::page);
    click(route->page()->findChild<QPushButton*>());
    finish();
    EXPECT_EQ(results, (std::vector<std::optional<int>>{7}));
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// Sections.

QList<QWidget*> labels(int n) {
    // The labels have no parent. Whoever receives them must hand them to a section that takes them
    // over or delete them.
    QList<QWidget*> out;
    for (int i = 0; i < n; ++i)
        out << new QLabel(QString::number(i));
    return out;
}

// Flattens a section into text, such as "header General", "0", "divider", "1", so that order and
// kind are compared at once. It also deletes the widgets, so the list passed in can't be used
// afterwards.
QStringList kinds(const QList<QWidget*>& views) {
    QStringList out;
    for (QWidget* w : views) {
        if (auto* h = qobject_cast<ListHeader*>(w))
            out << "header " + h->titleLabel()->text();
        else if (qobject_cast<Divider*>(w))
            out << QStringLiteral("divider");
        else if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
    }
    qDeleteAll(views);
    return out;
}

TEST(Sections, GenerateSectionPutsDividersBetweenAndAHeaderOnlyWithItems) {
    // A title alone makes no header: without items the result is empty.
    EXPECT_TRUE(generateSection({}, false, QStringLiteral("Title")).isEmpty());
    // Three items give two dividers, between neighbours only, none after the header or at the end.
    EXPECT_EQ(kinds(generateSection(labels(3), false, QStringLiteral("General"))),
              (QStringList{"header General", "0", "divider", "1", "divider", "2"}));
    EXPECT_EQ(kinds(generateSection(labels(2))), (QStringList{"0", "divider", "1"}));

    const QList<QWidget*> first = generateSection(labels(1), true, QStringLiteral("T"));
    auto* header = qobject_cast<ListHeader*>(first.front());
    ASSERT_NE(header, nullptr);
    // With the second argument true the header's top padding becomes the scaled 8, while its left
    // padding stays that of the ordinary header.
    EXPECT_DOUBLE_EQ(header->padding().top(), NumExt::ap(8));
    EXPECT_EQ(header->padding().left(), listHeaderPadding().left());
    // The builder returns loose widgets without a parent, so nothing else would delete them.
    qDeleteAll(first);
}

TEST(Sections, V2AndV3KeepTheInnerColumnButNoHeaderWithoutItems) {
    // Both builders have the same signature, so one loop over their addresses holds them to the
    // same rule.
    for (auto* build : {&generateSectionV2, &generateSectionV3}) {
        std::unique_ptr<QWidget> section(build({}, QStringLiteral("Title")));
        EXPECT_EQ(section->findChildren<ListHeader*>().size(), 0);
        // Unlike generateSection, which returns an empty list, these return a widget even without
        // items, and its layout still holds the inner column.
        EXPECT_EQ(section->layout()->count(), 1) << "the inner column alone";
        std::unique_ptr<QWidget> full(build(labels(2), QStringLiteral("Title")));
        EXPECT_EQ(full->findChildren<ListHeader*>().size(), 1);
    }
}

TEST(Sections, V2PutsEachItemOnAFlatCard) {
    std::unique_ptr<QWidget> section(generateSectionV2(labels(3), QStringLiteral("T")));
    const QList<CommonCard*> cards = section->findChildren<CommonCard*>();
    ASSERT_EQ(cards.size(), 3);
    for (CommonCard* card : cards) {
        EXPECT_EQ(card->type(), CommonCardType::filled);
        // The card is only a background here; taps are left to the item lying on it.
        EXPECT_FALSE(card->isPressable());
        EXPECT_FALSE(card->isSelected());
    }
}

TEST(Sections, V3TellsEachItemItsPlace) {
    using P = std::optional<ItemPosition>;
    // A single item is both first and last. From three items on, those between the ends get no
    // position, which is expected as an absent value and not as middle.
    const std::vector<std::pair<int, std::vector<P>>> table = {
        {1, {ItemPosition::startAndEnd}},
        {2, {ItemPosition::start, ItemPosition::end}},
        {5, {ItemPosition::start, std::nullopt, std::nullopt, std::nullopt, ItemPosition::end}},
    };
    for (const auto& [count, expected] : table) {
        SCOPED_TRACE(count);
        const QList<QWidget*> items = labels(count);
        std::unique_ptr<QWidget> section(generateSectionV3(items, QStringLiteral("T")));
        std::vector<P> positions;
        // The positions are read back from the original item pointers after the section was built
        // around them, just as a row would look up its own place.
        for (QWidget* item : items)
            positions.push_back(ItemPositionProvider::of(item));
        EXPECT_EQ(positions, expected) << "middle items are left unwrapped";
    }
}

// Card rows.

struct DecorationCase {
    const char* name;
    // The position, danger and dragged fields set the row up. An absent position means that no
    // provider is installed, which is a different case from middle although both expect the same
    // look.
    std::optional<ItemPosition> position;
    bool danger;
    bool dragged;
    // From this field on the values are expectations, checked against the built row.
    bool divider;
    bool roundTop;
    bool roundBottom;
    bool pressable;
};

void PrintTo(const DecorationCase& c, std::ostream* os) {
    *os << c.name;
}

class DecorationRows : public ListFixture, public ::testing::WithParamInterface<DecorationCase> {};

TEST_P(DecorationRows, CornersDividerAndPressByPlace) {
    const DecorationCase& c = GetParam();
    int presses = 0;
    // A parent that carries the providers. They are installed before the row is created as its
    // child, so the row can find them from the start.
    auto* scope = new QWidget;
    if (c.position)
        ItemPositionProvider::provide(scope, *c.position);
    if (c.dragged)
        ProxyDecoratorProvider::provide(scope);
    auto* item = new DecorationListItem(
        DecorationListItemProps{
            .title = text("rule"), .onPressed = [&presses] { ++presses; }, .isDanger = c.danger},
        scope);
    (new QVBoxLayout(scope))->addWidget(item);
    place(scope);
    ASSERT_TRUE(item->isVisible());
    EXPECT_EQ(item->isDragged(), c.dragged);
    EXPECT_EQ(item->hasDivider(), c.divider);
    EXPECT_GE(item->tile()->height(), DecorationListItem::kMinHeight);
    // The corners are judged by the outline the card draws with, so no picture is needed. With a
    // radius of 12, for example, the point one unit in from both edges lies 15.6 from the arc's
    // centre and so falls outside.
    const QPainterPath shape = item->card()->surface()->shapePath();
    const QRectF box = shape.boundingRect();
    // A point just inside a corner lies outside a rounded one.
    EXPECT_EQ(!shape.contains(box.topLeft() + QPointF(1, 1)), c.roundTop);
    EXPECT_EQ(!shape.contains(box.topRight() + QPointF(-1, 1)), c.roundTop);
    EXPECT_EQ(!shape.contains(box.bottomLeft() + QPointF(1, -1)), c.roundBottom);
    // The click is made in every case; for a dragged row the count must stay at 0.
    click(item->tile());
    EXPECT_EQ(presses, c.pressable ? 1 : 0);
}

// The rows to compare: the last place loses its divider, danger removes the divider but keeps the
// rounded top, and dragging overrides startAndEnd, giving square corners, no divider and no press.
INSTANTIATE_TEST_SUITE_P(
    DecorationListItem, DecorationRows,
    ::testing::Values(
        DecorationCase{"NoPosition", std::nullopt, false, false, true, false, false, true},
        DecorationCase{"Start", ItemPosition::start, false, false, true, true, false, true},
        DecorationCase{"Middle", ItemPosition::middle, false, false, true, false, false, true},
        DecorationCase{"End", ItemPosition::end, false, false, false, false, true, true},
        DecorationCase{"StartAndEnd", ItemPosition::startAndEnd, false, false, false, true, true,
                       true},
        DecorationCase{"Danger", ItemPosition::start, true, false, false, true, false, true},
        DecorationCase{"Dragged", ItemPosition::startAndEnd, false, true, false, false, false,
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListFixture, ARowFollowsItsScopeWhenThePositionChanges) {
    auto* scope = new QWidget;
    ItemPositionProvider::provide(scope, ItemPosition::middle);
    auto* item = new DecorationListItem(DecorationListItemProps{.title = text("a")}, scope);
    (new QVBoxLayout(scope))->addWidget(item);
    place(scope);
    EXPECT_TRUE(item->hasDivider());
    // Providing again on the same widget replaces the position. The row must follow at once: no
    // event is processed and no row is rebuilt before the checks.
    ItemPositionProvider::provide(scope, ItemPosition::end);
    EXPECT_EQ(item->position(), ItemPosition::end);
    EXPECT_FALSE(item->hasDivider());
}

TEST_F(ListFixture, ASelectableRowSelectsOnPressOnlyWhileSelecting) {
    for (bool selecting : {true, false}) {
        SCOPED_TRACE(selecting);
        // A fresh log for each round, so the second comparison doesn't see the first round's
        // calls.
        QStringList calls;
        auto* row = new SelectedDecorationListItem(SelectedDecorationListItemProps{
            .isSelected = false,
            .isSelecting = selecting,
            .title = text("rule"),
            .onSelected =
                [&calls](bool v) {
                    calls << QStringLiteral("select %1").arg(v ? "true" : "false");
                },
            .onPressed = [&calls] { calls << QStringLiteral("press"); }});
        place(row);
        click(row->item()->tile()->title());
        click(row->checkBox()->box());
        // A press on the row selects only in selecting mode, while the check box selects in both.
        // While selecting, both clicks report true, because the row keeps the isSelected it was
        // given and doesn't flip itself.
        EXPECT_EQ(calls, (QStringList{selecting ? "select true" : "press", "select true"}));
        EXPECT_TRUE(row->checkBox()->box()->isCircular());
        // A widget can hold only one layout, so the old one goes before the next round places its
        // row. Deleting a layout doesn't delete the widgets in it, hence the separate delete of
        // the row.
        delete home->layout();
        delete row;
    }
}

}  // namespace
