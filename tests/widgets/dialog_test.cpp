/*
 * Opens dialogs on a test navigator, answers them with simulated clicks and keys, and checks what
 * the caller gets back. Calls go through showCommonDialog or the UI services, which find the
 * navigator through a static application root that the fixture sets and clears. A dialog is a
 * route on top of the home route, so a route count of 1 means that it has fully closed. Its result
 * reaches the test through an Outcome, whose resumed flag tells a finished call from one still
 * waiting. Most tests call finish() after opening or answering so that transitions are over before
 * they look, while the timing test steps the clock by hand.
 */
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "common/state_error.h"
#include "navigation_fixture.h"
#include "run_task.h"
#include "theme/app_theme.h"
#include "wait_until.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/navigator_ui_services.h"
#include "widgets/dialog/styled_text_view.h"
#include "widgets/motion/animation_controller.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The navigator's services with the rest of the set left out.
class DialogServices final : public NavigatorUiServices {
public:
    using NavigatorUiServices::NavigatorUiServices;
    void showNotifier(const QString&, const std::optional<MessageActionState>&) override {}
    bool isForeground() const override { return true; }
    Brightness platformBrightness() const override { return Brightness::light; }
};

// The helpers work on the route currently on top, so they are for use while a dialog is open.
struct DialogTest : NavigationTest {
    DialogServices services{container};

    DialogTest() {
        Navigator::setApplicationRoot(navigator);
        // The dialog frame takes its size from this provider, so a test can change the view by
        // setting it without touching the window.
        container.read(viewSizeProvider.notifier())->set(QSizeF(800, 600));
        window->resize(800, 600);
        showWindow();
    }
    // The root is static and would outlast this test. It is cleared here, before the base fixture
    // is torn down, so that it does not point at a navigator that is gone.
    ~DialogTest() override { Navigator::setApplicationRoot(nullptr); }

    // Null when the top route is not modal.
    ModalRoute* dialogRoute() { return dynamic_cast<ModalRoute*>(navigator->topRoute()); }
    QPushButton* button(const QString& text) {
        for (QPushButton* b : dialogRoute()->content()->findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // The order is that in which the buttons were added to their parents, which lets a test
    // compare it with the order of the actions.
    QStringList buttonTexts() {
        QStringList texts;
        for (QPushButton* b : dialogRoute()->content()->findChildren<QPushButton*>())
            texts.append(b->text());
        return texts;
    }
    // Clicks near the corner of the route's view, away from the dialog's content, so that the
    // barrier receives it.
    void tapBarrier() {
        QTest::mouseClick(dialogRoute()->view(), Qt::LeftButton, {}, QPoint(5, 5));
    }
};

TEST_F(DialogTest, FadesAndGrowsIn150MsAndFadesOutIn75Ms) {
    Outcome<int> out;
    auto waiter =
        recordInto(showCommonDialog<int>([] { return new QLabel(QStringLiteral("hi")); }), out);
    auto* route = dynamic_cast<DialogRoute*>(navigator->topRoute());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->contentTransform().opacity, 0.0);
    EXPECT_DOUBLE_EQ(route->contentTransform().scale, 0.8);
    advance(32);
    // The fade in takes the first 45 of the 150 ms and is linear: 32 ms in, the opacity is 32 /
    // 45, about 0.71.
    EXPECT_NEAR(route->contentTransform().opacity, 32.0 / 45.0, 1e-9);
    advance(16);
    EXPECT_DOUBLE_EQ(route->contentTransform().opacity, 1.0) << "opaque from 45 ms on";
    EXPECT_LT(route->contentTransform().scale, 1.0);
    // 48 + 96 = 144 ms is just short of the end, and the next frame at 160 ms passes it.
    advance(96);
    EXPECT_FALSE(route->animation()->isCompleted());
    advance(16);
    EXPECT_TRUE(route->animation()->isCompleted()) << "150 ms";
    EXPECT_TRUE(route->contentTransform().isIdentity());
    // 38 % of 255 is 96.9, rounded to 97.
    EXPECT_EQ(route->barrierColor().rgba(), qRgba(0, 0, 0, 97)) << "black at 38 %";
    EXPECT_EQ(route->view()->accessibleName(), QStringLiteral("Dismiss"));

    navigator->pop(3);
    advance(32);
    // The way out is linear over its own 75 ms: after 32 ms the opacity is 1 - 32 / 75, about
    // 0.57.
    EXPECT_NEAR(route->contentTransform().opacity, 1.0 - 32.0 / 75.0, 1e-9);
    EXPECT_DOUBLE_EQ(route->contentTransform().scale, 1.0) << "no shrinking on the way out";
    // 32 + 48 = 80 ms, past the 75. The route can be removed from here on, so its pointer is not
    // used again.
    advance(48);
    settle();
    EXPECT_EQ(navigator->routes().size(), 1u) << "gone after 75 ms";
    EXPECT_EQ(out.value, 3);
}

TEST_F(DialogTest, TheBarrierBlursTheWindowOnlyWithFilter) {
    for (bool filter : {true, false}) {
        SCOPED_TRACE(filter);
        (void)showCommonDialog<int>([] { return new QLabel(QStringLiteral("hi")); }, true, filter);
        ModalRoute* route = dialogRoute();
        if (filter) {
            // The blurred picture is not there as soon as the dialog opens, so the test waits for
            // it.
            ASSERT_TRUE(waitUntil([&] { return !route->backdrop().isNull(); }));
            EXPECT_EQ(route->backdrop().size(), navigator->size());
        } else {
            // Gives a backdrop the chance to turn up, since checking at once would pass even if
            // one were on its way.
            settle();
            EXPECT_TRUE(route->backdrop().isNull());
        }
        // Closes this pass's dialog, so that the next one opens above the home route alone.
        navigator->pop();
        finish();
    }
}

// A view, the least height of the content, and the box the dialog should give it.
struct BoxCase {
    QSizeF view;
    int contentHeight;
    QSize box;
};

class CommonDialogSizeTest : public DialogTest, public ::testing::WithParamInterface<BoxCase> {};

// The box is as wide as the view less 40, up to 300, and as high as the content asks, up to the
// smaller of 500 and the view's height less 40. A view 1000 by 400 with content of 900 gives 300
// by 360. A view of 30 by 30 would come out at -10 and gives 0 instead.
TEST_P(CommonDialogSizeTest, TheContentBoxFollowsTheView) {
    const BoxCase c = GetParam();
    container.read(viewSizeProvider.notifier())->set(c.view);
    auto* content = new QWidget;
    content->setMinimumHeight(c.contentHeight);
    CommonDialog dialog(container, QStringLiteral("Title"), content);
    EXPECT_EQ(dialog.contentBox()->size(), c.box);
}

INSTANTIATE_TEST_SUITE_P(CommonDialog, CommonDialogSizeTest,
                         ::testing::Values(BoxCase{{300, 800}, 100, {260, 100}},
                                           BoxCase{{1000, 800}, 100, {300, 100}},
                                           BoxCase{{1000, 400}, 900, {300, 360}},
                                           BoxCase{{1000, 1000}, 900, {300, 500}},
                                           BoxCase{{30, 30}, 100, {0, 0}}));

TEST_F(DialogTest, TheFrameIsRebuiltWhenTheViewChanges) {
    auto* content = new QWidget;
    content->setMinimumHeight(900);
    CommonDialog dialog(container, QStringLiteral("Title"), content);
    EXPECT_EQ(dialog.contentBox()->size(), QSize(300, 500));
    // The open dialog has to follow the provider by itself: 250 - 40 = 210 and 300 - 40 = 260. The
    // box is asked for again afterwards instead of being kept, as the rebuild may replace it.
    container.read(viewSizeProvider.notifier())->set(QSizeF(250, 300));
    EXPECT_EQ(dialog.contentBox()->size(), QSize(210, 260));
}

// One way of answering a message. The answer receives the fixture because the cases are written
// outside it and need its helpers. A result of nullopt means that the dialog was closed without a
// choice.
struct MessageCase {
    const char* name;
    bool cancelable;
    QStringList buttons;
    std::function<void(DialogTest&)> answer;
    std::optional<bool> result;
};

// GoogleTest finds this by its name and argument type and prints the case's name. Without it a
// failure would show the parameter as raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

class ShowMessageTest : public DialogTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ShowMessageTest, GivesTheAnswer) {
    const MessageCase& c = GetParam();
    Outcome<bool> out;
    auto waiter =
        recordInto(services.showMessage(MessageRequest{
                       .message = styledText(QStringLiteral("Sure?")), .cancelable = c.cancelable}),
                   out);
    finish();
    auto* dialog = dynamic_cast<CommonDialog*>(dialogRoute()->content());
    ASSERT_NE(dialog, nullptr);
    // The request sets no title, so this is the default one.
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("tip"));
    EXPECT_EQ(buttonTexts(), c.buttons);
    auto* body = dialog->findChild<StyledTextView*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->width(), 300);
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    c.answer(*this);
    finish();
    // The dismissed cases expect nullopt, so this flag is what shows that the call has really
    // ended.
    EXPECT_TRUE(out.resumed);
    EXPECT_EQ(out.value, c.result);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

// Not being cancelable takes away the Cancel button, but a tap on the barrier still closes the
// message with no answer. The Escape case sends its key to whatever has the focus, so it also
// depends on the open dialog having taken it.
INSTANTIATE_TEST_SUITE_P(
    NavigatorUiServices, ShowMessageTest,
    ::testing::Values(
        MessageCase{"Confirm",
                    true,
                    {"Cancel", "Confirm"},
                    [](DialogTest& t) { QTest::mouseClick(t.button("Confirm"), Qt::LeftButton); },
                    true},
        MessageCase{"Cancel",
                    true,
                    {"Cancel", "Confirm"},
                    [](DialogTest& t) { QTest::mouseClick(t.button("Cancel"), Qt::LeftButton); },
                    false},
        MessageCase{"Barrier",
                    true,
                    {"Cancel", "Confirm"},
                    [](DialogTest& t) { t.tapBarrier(); },
                    std::nullopt},
        MessageCase{"NotCancelableBarrier",
                    false,
                    {"Confirm"},
                    [](DialogTest& t) { t.tapBarrier(); },
                    std::nullopt},
        MessageCase{
            "EscapeDismisses",
            true,
            {"Cancel", "Confirm"},
            [](DialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
            std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, AMessageBeforeTheRootNavigatorExistsFails) {
    Navigator::setApplicationRoot(nullptr);
    EXPECT_FALSE(services.hasNavigator());
    // The failure comes out when the task is run, as an exception, and no route is pushed.
    auto task = services.showMessage(MessageRequest{.message = styledText(QStringLiteral("x"))});
    EXPECT_THROW(runTask(std::move(task)), StateError);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(DialogTest, ALongMessageScrollsInsideTwoHundred) {
    (void)services.showMessage(
        MessageRequest{.message = styledText(QStringLiteral("line\n").repeated(60))});
    finish();
    auto* body = dialogRoute()->content()->findChild<StyledTextView*>();
    EXPECT_EQ(body->height(), 200);
    // A range above 0 means that the lines beyond the 200 can be reached by scrolling and are not
    // just cut off.
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
}

TEST_F(DialogTest, ShowDialogGivesThePressedActionsIndex) {
    Outcome<int> out;
    auto waiter = recordInto(
        services.showDialog(DialogRequest{
            .title = QStringLiteral("Update"),
            .body = QList<DialogRow>{{QStringLiteral("1.2"), QStringLiteral("Fixes")}},
            .actions = {QStringLiteral("Later"), QStringLiteral("Skip"), QStringLiteral("Get")}}),
        out);
    finish();
    EXPECT_EQ(buttonTexts(), (QStringList{"Later", "Skip", "Get"}));
    // Fetched before the first click, because button() searches whichever route is on top and the
    // click below pops this one.
    QPushButton* get = button("Get");
    QTest::mouseClick(button("Skip"), Qt::LeftButton);
    // A second click while the dialog leaves pops nothing more.
    QTest::mouseClick(get, Qt::LeftButton);
    finish();
    // Later is 0, Skip 1 and Get 2, so the first click's answer stands.
    EXPECT_EQ(out.value, 1);
    EXPECT_EQ(navigator->routes().size(), 1u);
}

TEST_F(DialogTest, ANonDismissibleDialogIgnoresTheBarrier) {
    Outcome<int> out;
    auto waiter = recordInto(services.showDialog(DialogRequest{
                                 .title = QStringLiteral("Disclaimer"),
                                 .body = styledText(QStringLiteral("Terms")),
                                 .actions = {QStringLiteral("Exit"), QStringLiteral("Agree")},
                                 .dismissible = false}),
                             out);
    finish();
    tapBarrier();
    // Lets a dismissal play out if the tap had caused one, so that the check below would notice
    // it.
    finish();
    EXPECT_FALSE(out.resumed);
    QTest::mouseClick(button("Agree"), Qt::LeftButton);
    finish();
    // Getting an answer now also shows that the ignored tap left the dialog working.
    EXPECT_EQ(out.value, 1);
}

TEST_F(DialogTest, MarkupInAMessageShowsAsItsCharacters) {
    // Holds tags, a link, an entity and an image, which would all look different if the text were
    // read as HTML.
    const QString hostile = QStringLiteral("<b>bold</b> <a href=\"x\">link</a> &amp; <img src=x>");
    (void)services.showDialog(
        DialogRequest{.title = QStringLiteral("<i>title</i>"),
                      .body = StyledText{{hostile, TextRole::bodyMedium},
                                         {QStringLiteral(" https://example.test/x?a=<b>"),
                                          TextRole::primaryUnderlined}},
                      .actions = {QStringLiteral("OK")}});
    finish();
    auto* dialog = dynamic_cast<CommonDialog*>(dialogRoute()->content());
    // A QLabel left at its default format guesses from the text and would take these tags as rich
    // text.
    EXPECT_EQ(dialog->titleLabel()->textFormat(), Qt::PlainText);
    auto* body = dialog->findChild<StyledTextView*>();
    // Had the body been parsed, the tags would be missing here and the entity would be a single
    // ampersand.
    EXPECT_EQ(body->toPlainText(), hostile + QStringLiteral(" https://example.test/x?a=<b>"));
    // Each piece in its role's format: the URL in the primary colour, underlined; nothing bold
    // from the markup.
    const QTextBlock block = body->document()->firstBlock();
    const QColor primary = AppTheme::of(body).colorScheme.color(&ColorRoles::primary);
    // Guards the loop: if no range held the URL, its checks would be skipped and the test would
    // pass without having tested them.
    bool sawUrl = false;
    for (const QTextLayout::FormatRange& range : block.textFormats()) {
        const QString text = block.text().mid(range.start, range.length);
        if (text.contains(QStringLiteral("example.test"))) {
            sawUrl = true;
            EXPECT_TRUE(range.format.fontUnderline());
            EXPECT_EQ(range.format.foreground().color(), primary);
        } else {
            // A link made from the markup would normally be underlined, and the b tag would make
            // its text bold.
            EXPECT_FALSE(range.format.fontUnderline());
            EXPECT_LT(range.format.fontWeight(), QFont::Bold);
        }
    }
    EXPECT_TRUE(sawUrl);
}

TEST_F(DialogTest, PopToFirstRouteClosesEverythingAboveTheHome) {
    (void)navigator->push<int>(plainPage(makePage(Qt::red)));
    (void)services.showMessage(MessageRequest{.message = styledText(QStringLiteral("x"))});
    finish();
    // The home, the pushed page and the message, so the call below has two routes to close, one of
    // them not a dialog.
    EXPECT_EQ(navigator->routes().size(), 3u);
    services.popToFirstRoute();
    finish();
    EXPECT_EQ(navigator->routes().size(), 1u);
    bool ran = false;
    services.afterNextFrame([&] { ran = true; });
    // The callback must not run inside the call itself, but one frame of 16 ms later.
    EXPECT_FALSE(ran);
    advance(16);
    EXPECT_TRUE(ran);
}

}  // namespace
