// The toast queue on virtual time, and the toast as the user handles it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "log_capture.h"
#include "navigation_fixture.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/navigation/overlay_layer.h"
#include "widgets/toast/status_manager.h"
#include "widgets/toast/status_manager_state.h"
#include "widgets/toast/status_notifier.h"
#include "widgets/toast/status_toast.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Delivers straight to the target, without Qt choosing a widget from the position, and returns
// once the event is handled. The buttons argument is the state after the event, so a release
// passes none although the left button caused it.
void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Members are built in the order written, since the manager's initialiser needs the container and
// the page. Destruction goes the other way, so the manager is gone before the container it was
// given and before the clock.
struct ToastTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::LogCapture log;
    // A wide view on version 14 is the starting point; the placement test narrows only the view
    // size to bring in the other offset.
    rx::Container container{{versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(1200, 800))}};
    QWidget* page = new QWidget;
    std::unique_ptr<StatusManager> manager = std::make_unique<StatusManager>(container, page);

    ToastTest() {
        manager->resize(800, 600);
        manager->show();
    }
    StatusManagerState& state() { return manager->state(); }
    // Holds only the messages on show. Waiting ones are in queue(), so a text that was sent but
    // has not had its turn is missing here.
    QStringList visible() {
        QStringList texts;
        for (const CommonMessage& m : state().messages())
            texts << m.text;
        return texts;
    }
    StatusToast* toast() { return manager->toastLayer()->currentToast(); }
    // Drags the toast's card sideways by dx, taking ms between press and release.
    void swipe(double dx, int ms = 200) {
        QWidget* card = toast()->card();
        const QPointF start(card->width() / 2.0, card->height() / 2.0);
        sendMouse(card, QEvent::MouseButtonPress, start, Qt::LeftButton);
        // The pause sets the speed of the gesture, as the card travels dx in this time: 150 pixels
        // in 400 ms make 375 per second.
        clock.advance(std::chrono::milliseconds(ms));
        sendMouse(card, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
        sendMouse(card, QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
    }
};

}  // namespace

TEST_F(ToastTest, ThreeMessagesShowThreeSecondsEachInOrder) {
    state().message(QStringLiteral("first"));
    state().message(QStringLiteral("second"));
    state().message(QStringLiteral("third"));
    EXPECT_EQ(log.at(LogLevel::info),
              QStringList({"message: first", "message: second", "message: third"}));
    EXPECT_EQ(visible(), QStringList({"first"}));
    EXPECT_EQ(state().queue().size(), 2);
    EXPECT_EQ(state().queue().first().text, QStringLiteral("second"));
    EXPECT_EQ(toast()->message().text, QStringLiteral("first"));

    // The fourth, empty entry is what the last round reads as order[i + 1], when nothing follows
    // the third message.
    const QStringList order[] = {{"first"}, {"second"}, {"third"}, {}};
    for (int i = 0; i < 3; ++i) {
        // 2999 plus 1 pins the change to the exact millisecond. Each message's time starts when it
        // appears, so the third one goes at 9000 ms.
        clock.advance(2999ms);
        EXPECT_EQ(visible(), order[i]) << i;
        clock.advance(1ms);
        EXPECT_EQ(visible(), order[i + 1]) << i;
    }
    EXPECT_FALSE(state().isShowing());
    EXPECT_EQ(state().timerCount(), 0);
    // Every message had an id of its own.
    EXPECT_TRUE(state().queue().isEmpty());
}

TEST_F(ToastTest, SwipePastFortyPercentOrAFlingDismissesAShortDragSettlesBack) {
    state().message(QStringLiteral("first"));
    state().message(QStringLiteral("second"));
    state().message(QStringLiteral("third"));
    // The first toast is 1900 ms old when the second swipe ends (1000 + 400 + 300 + 200), below
    // its 3000, so its removal comes from the swipe and not from its timer.
    clock.advance(1000ms);
    const int width = toast()->cardRect().width();

    // 30 % slowly: the card comes back and stays.
    swipe(0.3 * width, 400);
    EXPECT_EQ(visible(), QStringList({"first"}));
    clock.advance(300ms);
    EXPECT_DOUBLE_EQ(toast()->dragOffset(), 0.0);

    // Past 40 % to the left: the next one shows at once, with its full time.
    swipe(-0.45 * width);
    EXPECT_EQ(visible(), QStringList({"second"}));
    // A leftover timer of the first toast would end the second one early; 2999 ms later it must
    // still be there.
    clock.advance(2999ms);
    EXPECT_EQ(visible(), QStringList({"second"}));

    // A short quick flick: 30 px in 10 ms is 3000 px/s.
    clock.advance(1ms);
    ASSERT_EQ(visible(), QStringList({"third"}));
    // 30 of 500 pixels is 6 %, far below the distance limit, so only the speed can dismiss this
    // one.
    swipe(30, 10);
    EXPECT_TRUE(visible().isEmpty());
}

// The action looks at the shown messages while it runs, the one moment that tells removal before
// the action from removal after it.
TEST_F(ToastTest, ActionButtonDismissesFirstThenRunsTheAction) {
    bool ranAfterRemoval = false;
    int runs = 0;
    state().message(QStringLiteral("saved"),
                    MessageActionState{QStringLiteral("Undo"), [&] {
                                           ++runs;
                                           ranAfterRemoval =
                                               !visible().contains(QStringLiteral("saved"));
                                       }});
    state().message(QStringLiteral("plain"));
    MaterialButton* button = toast()->actionButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Undo"));
    EXPECT_TRUE(button->isCompact());
    button->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranAfterRemoval);
    // The next one took its place, without a button.
    EXPECT_EQ(visible(), QStringList({"plain"}));
    EXPECT_EQ(toast()->actionButton(), nullptr);
}

// The width is the window's less 24, at most 500 and at least 0: 524 gives 500, 523 gives 499, 400
// gives 376, while 20 would give -4 and ends at 0.
TEST_F(ToastTest, CardWidthAndPlaceFollowTheWindow) {
    struct Case {
        int windowWidth;
        int cardWidth;
    };
    state().message(QStringLiteral("hello"));
    for (const Case& c :
         {Case{800, 500}, Case{524, 500}, Case{523, 499}, Case{400, 376}, Case{20, 0}}) {
        manager->resize(c.windowWidth, 600);
        EXPECT_EQ(toast()->cardRect().width(), c.cardWidth) << c.windowWidth;
    }
    manager->resize(800, 600);
    clock.advance(200ms);
    StatusToastLayer* layer = manager->toastLayer();
    // The toolbar's 56 plus 8, 12 from the left; at least 54 high.
    EXPECT_EQ(layer->cardOrigin(), QPoint(12, 64));
    const QRect card(toast()->card()->mapTo(manager.get(), QPoint()), toast()->card()->size());
    EXPECT_EQ(card.topLeft(), QPoint(12, 64));
    EXPECT_GE(card.height(), StatusToast::kMinHeight);

    // The narrow layout on a newer system adds the header's 28.
    container.read(viewSizeProvider.notifier())->set(QSizeF(400, 800));
    EXPECT_EQ(layer->cardOrigin(), QPoint(12, 92));
}

TEST_F(ToastTest, LongAndMarkedUpTextsShowAsPlainTextOnThreeLinesAtMost) {
    const QString markup = QStringLiteral("<b>bold</b> & <i>not</i>");
    state().message(markup);
    const int oneLine = toast()->cardRect().height();
    // Each message is cancelled before the next is sent; otherwise the new one would wait in the
    // queue and the old toast would be measured again.
    state()._cancelMessage(state().messages().first().id);
    state().message(QString(QStringLiteral("word ")).repeated(400));
    const int capped = toast()->cardRect().height();
    EXPECT_GT(capped, oneLine);
    state()._cancelMessage(state().messages().first().id);
    // Ten times the text at the same height shows that the limit holds, not just that the shorter
    // text happens to fit.
    state().message(QString(QStringLiteral("word ")).repeated(4000));
    EXPECT_EQ(toast()->cardRect().height(), capped);
    EXPECT_EQ(log.at(LogLevel::info).first(), QStringLiteral("message: ") + markup);
}

TEST_F(ToastTest, RemovingTheManagerCancelsEveryTimer) {
    state().message(QStringLiteral("first"));
    state().message(QStringLiteral("second"));
    QPointer<StatusToastLayer> layer = manager->toastLayer();
    manager.reset();
    EXPECT_TRUE(layer.isNull());
    EXPECT_EQ(clock.pendingCount(), 0);
    // Passing the time of both messages shows that no late callback reaches the destroyed manager.
    clock.advance(10s);
}

TEST_F(ToastTest, ShowNotifierReachesTheNearestQueueOnly) {
    auto* inside = new QWidget(page);
    BuildContextExtension::showNotifier(inside, QStringLiteral("from inside"));
    EXPECT_EQ(visible(), QStringList({"from inside"}));

    // Without a parent there is no queue above this widget. The message is dropped, neither queued
    // nor logged, so the log keeps its one line.
    QWidget outside;
    BuildContextExtension::showNotifier(&outside, QStringLiteral("lost"));
    EXPECT_EQ(state().queue().size(), 0);
    EXPECT_EQ(log.at(LogLevel::info).size(), 1);
}

TEST(ToastThemeTest, ToastsTakeTheThemeOfThePagesBelow) {
    test::VirtualScheduler clock;
    rx::Container container{{versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(1200, 800))}};
    // The pages' theme lies below the manager, as the theme manager does in the application.
    auto* themed = new QWidget;
    auto* pageInside = new QWidget(themed);
    (void)pageInside;
    StatusManager manager(container, themed);
    manager.resize(600, 400);
    for (const Brightness brightness : {Brightness::dark, Brightness::light}) {
        const ColorScheme scheme =
            ColorScheme::fromSeed(0xFF00696B, brightness, DynamicSchemeVariant::tonalSpot);
        // The second round replaces the theme under a manager already in use, so its toast has to
        // take the new colours and not keep the first ones.
        AppTheme::provideScope(themed, AppTheme::fromScheme(scheme));
        if (!manager.isVisible())
            manager.show();
        manager.state().message(QStringLiteral("hello"));
        StatusToast* toast = manager.toastLayer()->currentToast();
        ASSERT_NE(toast, nullptr);
        clock.advance(400ms);
        const QImage image = toast->grab().toImage();
        const QRect card = toast->cardRect();
        EXPECT_EQ(image.pixelColor(card.left() + 4, card.center().y()).rgb(),
                  scheme.roles.surfaceContainerHigh)
            << (brightness == Brightness::dark ? "dark" : "light");
        // Clears the way for the next round, whose message would otherwise be queued behind this
        // one.
        manager.state()._cancelMessage(manager.state().messages().first().id);
    }
}

namespace {

// A window of a toast queue around a root navigator with one page, as the application stacks
// them, with virtual time.
struct ToastOverDialogTest : ::testing::Test {
    test::VirtualScheduler clock;
    rx::Container container{{versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(1200, 800))}};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator;
    StatusManager* manager = new StatusManager(container, navigator);
    ColorScheme scheme =
        ColorScheme::fromSeed(0xFF6750A4, Brightness::light, DynamicSchemeVariant::tonalSpot);

    ToastOverDialogTest() {
        globalState().setContainer(&container);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(manager);
        window->resize(600, 400);
        (void)navigator->push<int>(test::plainPage(test::makePage(Qt::white)));
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
    }
    // The order matters: the root pointer is cleared while the navigator still exists, the widgets
    // and their deferred deletions go next, and only then is the global container withdrawn, so it
    // is still set while they are being destroyed.
    ~ToastOverDialogTest() override {
        Navigator::setApplicationRoot(nullptr);
        window.reset();
        settle();
        globalState().setContainer(nullptr);
    }
    // processEvents() leaves deleteLater() requests made outside an event loop waiting, so they
    // are sent by hand. Three rounds give events and deletions that post further ones a chance to
    // finish too.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void finish() {
        clock.advance(1000ms);
        settle();
    }
};

}  // namespace

TEST_F(ToastOverDialogTest, ToastLiesAboveAnOpenDialogAndTakesInput) {
    auto* dialogButton = new QPushButton(QStringLiteral("dialog"));
    (void)navigator->push<int>(test::plainModal(dialogButton));
    finish();
    int undone = 0;
    manager->state().message(QStringLiteral("Deleted"),
                             MessageActionState{QStringLiteral("Undo"), [&] { ++undone; }});
    clock.advance(500ms);
    StatusToastLayer* layer = manager->toastLayer();
    // The layer hangs on the window's overlay and not on the manager, whose contents the dialog's
    // route belongs to.
    EXPECT_EQ(layer->parentWidget(), OverlayLayer::of(window.get()));
    StatusToast* toast = layer->currentToast();
    ASSERT_NE(toast, nullptr);
    // Not dimmed by the dialog's barrier: the toast's own colour.
    const QImage image = window->grab().toImage();
    // The point is looked up in a grab of the whole window, where a barrier drawn over the toast
    // would darken it.
    const QPoint inside =
        toast->card()->mapTo(window.get(), QPoint(4, toast->card()->height() / 2));
    EXPECT_EQ(image.pixelColor(inside).rgb(), scheme.roles.surfaceContainerHigh);
    // Its button takes the press although a modal route is open.
    QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    // Still the page and the dialog: the click went to the toast and did not close what lies
    // below.
    EXPECT_EQ(navigator->routes().size(), 2u);
}

TEST_F(ToastOverDialogTest, InterfaceServicesReachTheQueueThroughTheRootNavigator) {
    // With no application root set there is no navigator to start from, so this message is dropped
    // and not kept for later.
    showNotifierOnRootNavigator(QStringLiteral("before the root"), std::nullopt);
    EXPECT_TRUE(manager->state().messages().isEmpty());
    Navigator::setApplicationRoot(navigator);
    showNotifierOnRootNavigator(QStringLiteral("through the root"), std::nullopt);
    ASSERT_EQ(manager->state().messages().size(), 1);
    EXPECT_EQ(manager->state().messages().first().text, QStringLiteral("through the root"));
}
