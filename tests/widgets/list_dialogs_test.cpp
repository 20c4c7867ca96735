// The text, add and options dialogs on the root navigator, driven with QTest input.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include "list_fixture.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/text_field.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// Drives the text, add and options dialogs with simulated keys and clicks, and checks what each
// one answers and when it stays open. A test starts a coroutine that waits for the dialog's
// answer, calls finish(), then fetches the dialog from the top route with dialog<T>(). It acts on
// the dialog, calls finish() again, and only then reads the recorded answer. That record and the
// waiting task are locals of the test, since the answer arrives after the opening call has
// returned. Tables of cases feed the parameterised tests.
std::optional<QString> rejectAll(const QString&) {
    return QStringLiteral("never valid");
}

// Needs at least one character that is not a space, and allows nothing but digits and spaces. " 78
// 90 " passes; "7a" fails on the letter, and three spaces fail because nothing is left after
// trimming.
std::optional<QString> needsDigits(const QString& text) {
    if (text.trimmed().isEmpty() || text.contains(QRegularExpression(QStringLiteral("[^0-9 ]"))))
        return QStringLiteral("digits only");
    return std::nullopt;
}

struct ListDialogsTest : ListFixture {
    // The coroutine fills out after this function has returned, so out and waiter belong to the
    // caller and must live until the dialog has answered. T is the type the answer is read as,
    // which must suit the dialog that build creates.
    template <typename T>
    void open(Outcome<T>& out, std::function<QWidget*()> build,
              std::optional<QCoro::Task<>>& waiter) {
        waiter = recordInto(showCommonDialog<T>(std::move(build)), out);
        finish();
    }
    // Keys go to the inner editor, as a user's would, and nothing is cleared first: a test that
    // needs fresh text calls setText() before it.
    static void type(TextField* field, const QString& text) {
        QTest::keyClicks(field->editor(), text);
    }
    static void enter(TextField* field) { QTest::keyClick(field->editor(), Qt::Key_Return); }
};

// An empty result means the dialog closed without a value, which is what Cancel gives. firstButton
// is the label expected both before and after typing.
struct InputButtonCase {
    const char* name;
    QString initial;
    std::optional<QString> reset;
    QString firstButton;
    std::optional<QString> result;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside the struct.
// Failures then show the case name instead of the raw bytes.
void PrintTo(const InputButtonCase& c, std::ostream* os) {
    *os << c.name;
}

class InputDialogButtons : public ListDialogsTest,
                           public ::testing::WithParamInterface<InputButtonCase> {};

// The first button is decided when the dialog is built; typing leaves it as it is, and Reset
// skips the validator.
TEST_P(InputDialogButtons, FirstButtonAndWhatItGives) {
    const InputButtonCase& c = GetParam();
    Outcome<QString> out;
    std::optional<QCoro::Task<>> waiter;
    open(
        out,
        [&c] {
            return new InputDialog(InputDialogProps{.title = QStringLiteral("Name"),
                                                    .value = c.initial,
                                                    .resetValue = c.reset,
                                                    .validator = rejectAll});
        },
        waiter);
    auto* input = dialog<InputDialog>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->firstButton()->text(), c.firstButton);
    EXPECT_EQ(input->submitButton()->text(), QStringLiteral("Submit"));
    // The equal-reset case gives this step its point: the field starts at "b", the same as the
    // reset value, and no longer matches it after the "x". A label worked out again on each key
    // would turn from Cancel to Reset.
    type(input->field(), QStringLiteral("x"));
    EXPECT_EQ(input->firstButton()->text(), c.firstButton) << "not re-decided while typing";
    click(input->firstButton());
    finish();
    // No value is a proper answer here, so the value alone could not tell a cancelled dialog from
    // one still open.
    EXPECT_TRUE(out.resumed);
    EXPECT_EQ(out.value, c.result);
}

// Reset is offered only when a reset value exists and differs from the initial text: none gives
// Cancel, "b" over "a" gives Reset, "b" over "b" gives Cancel. The last argument makes the test
// name from the case name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    InputDialog, InputDialogButtons,
    ::testing::Values(InputButtonCase{"NoResetCancels", "a", std::nullopt, "Cancel", std::nullopt},
                      InputButtonCase{"DifferentResetGivesItDespiteValidator", "a",
                                      QStringLiteral("b"), "Reset", QStringLiteral("b")},
                      InputButtonCase{"EqualResetStaysCancel", "b", QStringLiteral("b"), "Cancel",
                                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListDialogsTest, EnterSubmitsOnlyValidTextAndGivesItUntrimmed) {
    Outcome<QString> out;
    std::optional<QCoro::Task<>> waiter;
    open(
        out,
        [] {
            return new InputDialog(
                InputDialogProps{.title = QStringLiteral("Port"),
                                 .value = QString(),
                                 .validator = needsDigits,
                                 .validationMode = AutovalidateMode::onUserInteraction,
                                 .maxLength = 8});
        },
        waiter);
    auto* input = dialog<InputDialog>();
    ASSERT_NE(input, nullptr);
    // The empty start value would already fail needsDigits, so the missing error shows that
    // validation waits for the user.
    EXPECT_FALSE(input->field()->hasError()) << "quiet before the first interaction";
    // The props above set no input kind, so this is the dialog's default.
    EXPECT_EQ(input->field()->inputKind(), TextInputKind::url);
    type(input->field(), QStringLiteral("7a"));
    EXPECT_EQ(input->field()->errorText(), QStringLiteral("digits only")) << "checked as typed";
    enter(input->field());
    finish();
    EXPECT_FALSE(out.resumed);
    EXPECT_EQ(dialog<InputDialog>(), input) << "invalid text keeps it open";

    // The refused "7a" is still in the field and would spoil the next entry. The new text has 7
    // characters, which fits the limit of 8 only once the old two are gone.
    input->field()->setText(QString());
    type(input->field(), QStringLiteral(" 78 90 "));
    EXPECT_FALSE(input->field()->hasError());
    enter(input->field());
    finish();
    EXPECT_EQ(out.value, QStringLiteral(" 78 90 ")) << "as typed, spaces kept";
}

TEST_F(ListDialogsTest, AnInputDialogDismissedByTheBarrierGivesNothing) {
    Outcome<QString> out;
    std::optional<QCoro::Task<>> waiter;
    open(
        out, [] { return new InputDialog(InputDialogProps{.value = QStringLiteral("a")}); },
        waiter);
    // The click lands near the view's corner, which must lie outside the dialog's box. The field
    // holds "a", so an empty answer shows that dismissal does not submit the current text.
    tapBarrier();
    finish();
    EXPECT_TRUE(out.resumed);
    EXPECT_EQ(out.value, std::nullopt);
}

struct AddCase {
    const char* name;
    // When false, the dialog is built without a key field and the key below is not used.
    bool withKey;
    QString key;
    QString value;
    // Errors shown after Confirm, key then value; none closes.
    std::optional<std::pair<QString, QString>> errors;
};

void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class AddDialogCases : public ListDialogsTest, public ::testing::WithParamInterface<AddCase> {};

// Refuses empty text too, with a message unlike the dialog's own "Value cannot be empty", so a
// case can tell which check spoke.
std::optional<QString> noSlash(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1Char('/')))
        return QStringLiteral("no slashes here");
    return std::nullopt;
}

TEST_P(AddDialogCases, ConfirmGivesTheEntryOrShowsWhy) {
    const AddCase& c = GetParam();
    // The answer's type depends on the form: a KeyValue with a key field, a plain QString without
    // one. std::any takes either, and the end of the test checks which it was.
    Outcome<std::any> out;
    std::optional<QCoro::Task<>> waiter;
    open(
        out,
        [&c] {
            std::optional<Field> key;
            if (c.withKey)
                key = Field{.label = QStringLiteral("Domain"), .value = {}, .validator = noSlash};
            // The value field gets no validator, so the error expected for an empty value has to
            // come from the dialog itself.
            return new AddDialog(QStringLiteral("Add"), key,
                                 Field{.label = QStringLiteral("Server"), .value = {}});
        },
        waiter);
    auto* add = dialog<AddDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->confirmButton()->text(), QStringLiteral("Confirm"));
    EXPECT_EQ(add->findChildren<QPushButton*>().size(), 1) << "no cancel button";
    if (add->keyInput())
        type(add->keyInput(), c.key);
    type(add->valueInput(), c.value);
    click(add->confirmButton());
    finish();
    if (c.errors) {
        EXPECT_FALSE(out.resumed);
        if (add->keyInput())
            EXPECT_EQ(add->keyInput()->errorText(), c.errors->first);
        EXPECT_EQ(add->valueInput()->errorText(), c.errors->second);
        // A refused Confirm leaves the dialog open. Dismissing it lets the waiting coroutine end
        // while out still exists.
        tapBarrier();
        finish();
        return;
    }
    ASSERT_TRUE(out.value.has_value());
    if (c.withKey) {
        // Given a pointer, any_cast returns null for a wrong type instead of throwing, so the next
        // line can report it as a test failure.
        const auto* entry = std::any_cast<KeyValue>(&*out.value);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(*entry, KeyValue(c.key, c.value));
    } else {
        const auto* text = std::any_cast<QString>(&*out.value);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, c.value);
    }
}

// Three spaces count as a value, so the emptiness check does not trim. In the last case only the
// key is wrong, and the value's error must stay empty.
INSTANTIATE_TEST_SUITE_P(
    AddDialog, AddDialogCases,
    ::testing::Values(AddCase{"ValueOnly", false, {}, QStringLiteral("1.1.1.1"), std::nullopt},
                      AddCase{"SpacesAreNotEmpty", false, {}, QStringLiteral("   "), std::nullopt},
                      AddCase{"KeyAndValue", true, QStringLiteral("a.com"),
                              QStringLiteral("8.8.8.8"), std::nullopt},
                      AddCase{"EmptyValue",
                              true,
                              QStringLiteral("a.com"),
                              {},
                              std::pair{QString(), QStringLiteral("Value cannot be empty")}},
                      AddCase{"KeyRefusedByItsOwnValidator",
                              true,
                              {},
                              QStringLiteral("v"),
                              std::pair{QStringLiteral("no slashes here"), QString()}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListDialogsTest, EnterSubmitsFromTheValueFieldOnly) {
    Outcome<KeyValue> out;
    std::optional<QCoro::Task<>> waiter;
    open(
        out,
        [] {
            return new AddDialog(QStringLiteral("Add"), Field{.label = QStringLiteral("Key")},
                                 Field{.label = QStringLiteral("Value")});
        },
        waiter);
    auto* add = dialog<AddDialog>();
    type(add->keyInput(), QStringLiteral("k"));
    type(add->valueInput(), QStringLiteral("v"));
    enter(add->keyInput());
    finish();
    EXPECT_FALSE(out.resumed) << "Enter in the key field does not submit";
    // Sets the key again so that the final comparison does not depend on what Return did to the
    // field's text.
    add->keyInput()->setText(QStringLiteral("k"));
    enter(add->valueInput());
    finish();
    EXPECT_EQ(out.value, KeyValue(QStringLiteral("k"), QStringLiteral("v")));
}

// Options: a "Default" entry stands for the absent value.
QString optionText(const std::optional<int>& v) {
    return v ? QStringLiteral("Option %1").arg(*v) : QStringLiteral("Default");
}

// Without the default entry, option n sits in row n. With it, each option moves down one row and
// the absent value takes row 0.
QList<std::optional<int>> manyOptions(bool withDefault) {
    QList<std::optional<int>> options;
    if (withDefault)
        options.append(std::nullopt);
    for (int i = 0; i < 30; ++i)
        options.append(i);
    return options;
}

struct OptionsSelectionCase {
    const char* name;
    bool withDefault;
    std::optional<int> current;
    // The index of the checked row, none for none; whether the list scrolled to it.
    std::optional<int> checkedRow;
    // When true, checkedRow must hold a value, because the test dereferences it to find the row.
    bool scrolls;
};

void PrintTo(const OptionsSelectionCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsDialogSelection : public ListDialogsTest,
                               public ::testing::WithParamInterface<OptionsSelectionCase> {};

// The answer is dropped, as only the freshly opened dialog matters here. A QCoro task starts
// running without being awaited, so the dialog still opens.
TEST_P(OptionsDialogSelection, SelectsAndScrollsToTheCurrentOption) {
    const OptionsSelectionCase& c = GetParam();
    (void)showOptionsDialog<int>(QStringLiteral("Pick"), manyOptions(c.withDefault), c.current,
                                 optionText);
    finish();
    auto* options = dialog<OptionsDialog<int>>();
    ASSERT_NE(options, nullptr);
    std::optional<int> checked;
    // Goes through every row even after a match, so that a second checked row is caught.
    for (int i = 0; i < options->rows().size(); ++i) {
        if (options->rows()[i]->control()->isChecked()) {
            EXPECT_FALSE(checked) << "one checked row at most";
            checked = i;
        }
    }
    EXPECT_EQ(checked, c.checkedRow);
    QScrollBar* bar = options->frame()->contentBox()->verticalScrollBar();
    // Without overflow the bar could only stand at 0, and the scrolling checks would mean nothing.
    ASSERT_GT(bar->maximum(), 0) << "thirty rows overflow the box";
    if (!c.scrolls) {
        EXPECT_EQ(bar->value(), 0);
        return;
    }
    QWidget* row = options->rows()[*c.checkedRow];
    // The row's top within the scrolled content is the bar value that brings it to the top of the
    // box, capped by the bar's maximum. With a maximum of 900, a row at 480 gives 480, and a row
    // at 1160 gives 900.
    const int rowTop = row->mapTo(options->frame()->contentBox()->widget(), QPoint()).y();
    EXPECT_EQ(bar->value(), std::min(rowTop, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
}

// 99 lies outside the options 0 to 29, and an absent value matches only when the default entry is
// there. That entry is row 0, so it is checked without any scrolling.
INSTANTIATE_TEST_SUITE_P(
    OptionsDialog, OptionsDialogSelection,
    ::testing::Values(
        OptionsSelectionCase{"CurrentNotAmongOptions", false, 99, std::nullopt, false},
        OptionsSelectionCase{"AbsentWithoutDefaultEntry", false, std::nullopt, std::nullopt, false},
        OptionsSelectionCase{"AbsentSelectsTheDefaultEntry", true, std::nullopt, 0, false},
        OptionsSelectionCase{"MiddleOptionScrolledToTop", false, 12, 12, true},
        OptionsSelectionCase{"LastOptionScrollsAsFarAsItCan", false, 29, 29, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct OptionsAnswerCase {
    const char* name;
    std::function<void(ListFixture&, OptionsDialog<int>&)> act;
    // The first member tells a dismissal from a choice: the barrier gives {true, nullopt}, while
    // picking the absent option gives {false, nullopt}.
    DialogChoice<int> expected;
};

void PrintTo(const OptionsAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsDialogAnswers : public ListDialogsTest,
                             public ::testing::WithParamInterface<OptionsAnswerCase> {};

// Takes the task by value so that it lives in the coroutine's own frame while waiting. out is a
// reference written only once the answer comes, so it must outlive the wait, and it stays empty
// until then.
QCoro::Task<> recordChoice(QCoro::Task<DialogChoice<int>> task,
                           std::optional<DialogChoice<int>>& out) {
    out = co_await std::move(task);
}

TEST_P(OptionsDialogAnswers, GivesTheChoice) {
    const OptionsAnswerCase& c = GetParam();
    std::optional<DialogChoice<int>> out;
    auto waiter = recordChoice(
        showOptionsDialog<int>(QStringLiteral("Pick"), {std::nullopt, 1, 2}, 1, optionText), out);
    // Row 0 is the absent option, row 1 holds 1 and is the current one, and row 2 holds 2; the
    // cases click by these indexes.
    finish();
    auto* options = dialog<OptionsDialog<int>>();
    ASSERT_NE(options, nullptr);
    c.act(*this, *options);
    finish();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.expected);
    // The dialog's route has gone, leaving a single route on the navigator.
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// A click on the title always picks that row, even the selected one, while a click on the selected
// radio clears the choice. On an unselected row both give the same answer.
INSTANTIATE_TEST_SUITE_P(
    OptionsDialog, OptionsDialogAnswers,
    ::testing::Values(OptionsAnswerCase{"AnotherRow",
                                        [](ListFixture&, OptionsDialog<int>& d) {
                                            ListFixture::click(d.rows()[2]->tile()->title());
                                        },
                                        {false, 2}},
                      OptionsAnswerCase{"TheSelectedRow",
                                        [](ListFixture&, OptionsDialog<int>& d) {
                                            ListFixture::click(d.rows()[1]->tile()->title());
                                        },
                                        {false, 1}},
                      OptionsAnswerCase{"TheSelectedRadioTogglesOff",
                                        [](ListFixture&, OptionsDialog<int>& d) {
                                            ListFixture::click(d.rows()[1]->control());
                                        },
                                        {false, std::nullopt}},
                      OptionsAnswerCase{"AnotherRadio",
                                        [](ListFixture&, OptionsDialog<int>& d) {
                                            ListFixture::click(d.rows()[2]->control());
                                        },
                                        {false, 2}},
                      OptionsAnswerCase{"TheAbsentOption",
                                        [](ListFixture&, OptionsDialog<int>& d) {
                                            ListFixture::click(d.rows()[0]->tile()->title());
                                        },
                                        {false, std::nullopt}},
                      OptionsAnswerCase{"Barrier",
                                        [](ListFixture& t, OptionsDialog<int>&) { t.tapBarrier(); },
                                        {true, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
