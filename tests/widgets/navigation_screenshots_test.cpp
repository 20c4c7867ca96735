// Dialogs and page transitions in a real window, saved for people to look at, with pixels
// checked where the colour is known.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "actions/global_state.h"
#include "models/theme_props.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "small_pools.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "wait_until.h"
#include "widgets/dialog/navigator_ui_services.h"
#include "widgets/navigation/common_page_transition.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/navigator.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Answers with constants whatever the real surroundings would decide: notifiers are dropped, the
// app counts as being in front and the platform as light. The platform stays light in dark scenes
// too, so their darkness has to come from the scheme that Scene provides.
class Services final : public NavigatorUiServices {
public:
    using NavigatorUiServices::NavigatorUiServices;
    void showNotifier(const QString&, const std::optional<MessageActionState>&) override {}
    bool isForeground() const override { return true; }
    Brightness platformBrightness() const override { return Brightness::light; }
};

// A page with stripes and text, so that the blur and the slides show.
class StripedPage final : public QWidget {
public:
    StripedPage(QColor stripe, QString title) : _stripe(stripe), _title(std::move(title)) {}

protected:
    // Looks the scheme up again at each paint, through the theme scope around the widget, so the
    // page needs no colours passed in apart from its stripe.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const ColorScheme& scheme = AppTheme::of(this).colorScheme;
        p.fillRect(rect(), scheme.color(&ColorRoles::surface));
        p.fillRect(QRect(0, 0, width(), 56), scheme.color(&ColorRoles::surfaceContainer));
        // Stripe i covers 24 rows from y = 80 + i * 48, and even stripes are the darker ones. The
        // first fills rows 80 to 103 and the last ends at row 439, so in a 480 pixel window (30,
        // 80) and (30, 100) lie on the first stripe, (30, 78) on the surface above it and (240,
        // 470) on the surface below them all.
        for (int i = 0; i < 8; ++i)
            p.fillRect(QRect(24, 80 + i * 48, width() - 48, 24),
                       i % 2 ? _stripe : _stripe.darker());
        QFont font = p.font();
        font.setPixelSize(22);
        p.setFont(font);
        p.setPen(scheme.color(&ColorRoles::onSurface));
        p.drawText(QRect(24, 0, width(), 56), Qt::AlignVCenter, _title);
    }

private:
    QColor _stripe;
    QString _title;
};

// A themed window with one striped page under a root navigator. Clock and container are declared
// before the window and the services, so they are destroyed after them.
struct Scene {
    test::VirtualScheduler clock;
    rx::Container container;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Has no parent here; adding it to the layout gives it to the window, which then deletes it.
    Navigator* navigator = new Navigator;
    Services services{container};
    ColorScheme scheme;

    // Installs the container before anything is pushed or shown, and the theme before the first
    // page is built, since the page paints with colours from that scope.
    explicit Scene(bool dark) {
        globalState().setContainer(&container);
        scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                       dark ? Brightness::dark : Brightness::light,
                                       DynamicSchemeVariant::content);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(480, 480);
        // The same size as the window, handed over for code that reads the view size from the
        // container.
        container.read(viewSizeProvider.notifier())->set(QSizeF(480, 480));
        (void)navigator->push<int>(
            new CommonRoute([] { return new StripedPage(QColor(0x43, 0xA0, 0x47), "Profiles"); }));
        Navigator::setApplicationRoot(navigator);
        // A fatal assertion cannot be used in a constructor, so a failure is recorded here and the
        // test runs on.
        EXPECT_TRUE(test::showAndWaitExposed(window.get()));
    }
    // The window goes while container, clock and services still exist. Deferred deletions are then
    // sent explicitly, because processEvents() alone can leave them pending outside an event loop,
    // and the global container is cleared only after they have run.
    ~Scene() {
        window.reset();
        Navigator::setApplicationRoot(nullptr);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalState().setContainer(nullptr);
    }
    QImage shot() { return test::grabFromScreen(window.get()); }
    // Null when the top route is not modal, so the tests call it only after a dialog or message
    // has been opened.
    ModalRoute* modal() { return dynamic_cast<ModalRoute*>(navigator->topRoute()); }
};

// The largest difference over red, green and blue; alpha is ignored. (10, 20, 30) against (12, 20,
// 25) gives 5.
int channelDistance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Black adds nothing to a channel, so 38 % black over a colour leaves 62 % of each one: 255
// becomes 158 and 200 becomes 124.
QColor dimmed(QColor c) {
    return QColor(qRound(c.red() * 0.62), qRound(c.green() * 0.62), qRound(c.blue() * 0.62));
}

// Takes one image for each pair of brightness and filter, each in a fresh Scene so that no route
// or theme carries over, and joins the four into one strip.
TEST(NavigationScreenshots, DialogOverAPageBlurredAndNotInLightAndDark) {
    QList<QImage> images;
    QStringList captions;
    for (bool dark : {false, true}) {
        for (bool filter : {false, true}) {
            Scene scene(dark);
            // Taken before the dialog opens: the undimmed reference for the pixel checks below.
            const QImage page = scene.shot();
            (void)scene.services.showDialog(DialogRequest{
                .title = QStringLiteral("Delete profile"),
                .body = styledText(QStringLiteral(
                    "The profile and its overrides are removed. This cannot be undone.")),
                .actions = {QStringLiteral("Cancel"), QStringLiteral("Delete")},
                .filter = filter});
            scene.clock.advance(400ms);
            if (filter) {
                // The blur is worked out on pool threads, which the virtual clock does not drive.
                // Without this wait the shot could be taken before the blurred backdrop is there.
                ASSERT_TRUE(test::waitUntil([&] { return !scene.modal()->backdrop().isNull(); }));
            }
            const QImage shot = scene.shot();
            images << shot;
            captions << QStringLiteral("%1, %2").arg(dark ? "dark" : "light",
                                                     filter ? "blurred" : "not blurred");
            // The dialog's own surface in the middle.
            const QRect dialog(scene.modal()->content()->mapTo(scene.window.get(), QPoint()),
                               scene.modal()->content()->size());
            // Twelve pixels in from the left edge at half height keeps the sample clear of the
            // dialog's corners.
            EXPECT_LE(channelDistance(shot.pixelColor(dialog.left() + 12, dialog.center().y()),
                                      scene.scheme.color(&ColorRoles::surfaceContainerHigh)),
                      1);
            // The page's plain surface far from any edge, dimmed by 38 % black.
            const QPoint surface(240, 470);
            // The last stripe ends 30 rows above this point, so the same colour is expected with
            // and without the blur.
            EXPECT_LE(channelDistance(shot.pixelColor(surface), dimmed(page.pixelColor(surface))),
                      2);
            // Across a stripe's edge: sharp without the blur, soft with it.
            const int step = channelDistance(shot.pixelColor(30, 80), shot.pixelColor(30, 78));
            if (filter) {
                EXPECT_LT(step, channelDistance(page.pixelColor(30, 80), page.pixelColor(30, 78)));
            } else {
                // Without a blur the stripe's first row keeps its own colour, only dimmed; a blur
                // would mix in the surface rows just above it.
                EXPECT_EQ(shot.pixelColor(30, 80), dimmed(page.pixelColor(30, 80)));
            }
        }
    }
    EXPECT_FALSE(
        test::saveScreenshot("navigation", "dialogs", test::strip(images, captions)).isEmpty());
}

// The body is made of three spans with their own text roles, and only the middle one asks for the
// primary colour, which the pixel count then looks for.
TEST(NavigationScreenshots, MessageWithAStyledUrl) {
    Scene scene(false);
    (void)scene.services.showMessage(MessageRequest{
        .title = QStringLiteral("Add profile"),
        .message = {{QStringLiteral("Import the profile from "), TextRole::labelLarge},
                    {QStringLiteral("https://example.test/sub?token=<hidden>"),
                     TextRole::primaryUnderlined},
                    {QStringLiteral(" ?"), TextRole::labelLarge}},
        .confirmText = QStringLiteral("Confirm"),
        .cancelText = QStringLiteral("Cancel")});
    scene.clock.advance(400ms);
    // The request sets no filter, yet a backdrop is expected, so a message has to be blurred by
    // default.
    ASSERT_TRUE(test::waitUntil([&] { return !scene.modal()->backdrop().isNull(); }));
    const QImage shot = scene.shot();
    EXPECT_FALSE(test::saveScreenshot("navigation", "message_with_url", shot).isEmpty());
    // Somewhere in the body, the primary colour of the link.
    const QRect dialog(scene.modal()->content()->mapTo(scene.window.get(), QPoint()),
                       scene.modal()->content()->size());
    const QColor primary = scene.scheme.color(&ColorRoles::primary);
    int primaryPixels = 0;
    // Each comparison adds 0 or 1. The distance of 8 also counts pixels that smoothing has shifted
    // slightly from the pure colour.
    for (int y = dialog.top(); y < dialog.bottom(); ++y)
        for (int x = dialog.left(); x < dialog.right(); ++x)
            primaryPixels += channelDistance(shot.pixelColor(x, y), primary) <= 8;
    EXPECT_GT(primaryPixels, 100) << "the URL and its underline";
}

// The parameter is the number of threads given to the pools.
class SmallPoolDialogs : public ::testing::TestWithParam<int> {};

// Three blurred dialogs opened in one turn, while the window keeps painting: with one or two
// threads no blur may wait for another, and painting must not wait behind them.
TEST_P(SmallPoolDialogs, ThreeOpenedTogetherAllShowTheirBlurAndClose) {
    // Declared before the scene and so destroyed after it: the small pools stay in force for the
    // scene's whole life, its teardown included.
    const test::SmallPools pools(GetParam());
    Scene scene(false);
    const QImage page = scene.shot();
    // No events are processed and no time passes between the three calls. Two of the dialogs share
    // a title, and each must still get a route of its own.
    for (const char* title : {"Disclaimer", "Add profile", "Add profile"}) {
        (void)scene.services.showDialog(
            DialogRequest{.title = QString::fromLatin1(title),
                          .body = styledText(QStringLiteral("Opened together.")),
                          .actions = {QStringLiteral("OK")},
                          .filter = true});
    }
    std::vector<ModalRoute*> dialogs;
    // The cast leaves out the striped page's route. The rest keep the order of the stack, so the
    // last entry is the top dialog.
    for (Route* route : scene.navigator->routes()) {
        if (auto* modal = dynamic_cast<ModalRoute*>(route))
            dialogs.push_back(modal);
    }
    ASSERT_EQ(dialogs.size(), 3u);
    scene.clock.advance(400ms);
    // Each poll also repaints synchronously, so a paint that waited for a busy pool thread would
    // hold up the test here.
    ASSERT_TRUE(test::waitUntil([&] {
        scene.window->repaint();
        return std::all_of(dialogs.begin(), dialogs.end(),
                           [](ModalRoute* d) { return !d->backdrop().isNull(); });
    })) << "every backdrop is blurred";
    // The top dialog's backdrop softens the stripe's edge of the page under it.
    const QImage backdrop = dialogs.back()->backdrop();
    EXPECT_LT(channelDistance(backdrop.pixelColor(30, 80), backdrop.pixelColor(30, 78)),
              channelDistance(page.pixelColor(30, 80), page.pixelColor(30, 78)));
    EXPECT_FALSE(test::saveScreenshot("navigation",
                                      QStringLiteral("three_dialogs_%1_threads").arg(GetParam()),
                                      scene.shot())
                     .isEmpty());
    // Time moves on after each pop, so one dialog's exit can run before the next is asked to
    // leave.
    for (int i = 0; i < 3; ++i) {
        scene.navigator->pop();
        scene.clock.advance(400ms);
    }
    EXPECT_TRUE(test::waitUntil([&] { return scene.navigator->routes().size() == 1u; }));
}

// The thread count becomes the end of the test's name, such as "/2".
INSTANTIATE_TEST_SUITE_P(Threads, SmallPoolDialogs, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param); });

// The page that comes in, made anew for each frame.
using RouteMaker = std::function<Route*()>;

// Returned without a parent; the route that calls this as its builder takes the page in.
QWidget* editorPage() {
    return new StripedPage(QColor(0x1E, 0x88, 0xE5), "Profile editor");
}

// Builds a new Scene and calls make() once for each moment, so every frame comes from a transition
// that started at zero. The images are returned in the order of the times.
QList<QImage> transitionFrames(const QString& name, const RouteMaker& make) {
    QList<QImage> images;
    QStringList captions;
    // The start, just before the middle, and just past the end of 300 ms. The caption is capped at
    // the end: 144 gives 48 % and 304 gives 100 %.
    for (int ms : {0, 144, 304}) {
        Scene scene(false);
        // Lets the first page come to rest, so that only the pushed route is moving in the frames.
        scene.clock.advance(1s);
        (void)scene.navigator->push<int>(make());
        scene.clock.advance(std::chrono::milliseconds(ms));
        images << scene.shot();
        captions << QStringLiteral("%1 %").arg(qRound(100.0 * std::min(ms, 300) / 300));
    }
    EXPECT_FALSE(test::saveScreenshot("navigation", name, test::strip(images, captions)).isEmpty());
    return images;
}

// Only the first and last frames are checked, as the middle one mixes both pages; it is saved for
// people to look at.
TEST(NavigationScreenshots, CommonRouteFrames) {
    const QList<QImage> frames =
        transitionFrames("common_route", [] { return new CommonRoute(editorPage); });
    // Nothing of the new page at first: the old page's stripe; only the new one at the end.
    EXPECT_EQ(frames[0].pixel(30, 100), QColor(0x43, 0xA0, 0x47).darker().rgb());
    EXPECT_EQ(frames[2].pixel(30, 100), QColor(0x1E, 0x88, 0xE5).darker().rgb());
}

// The same page as above, but with the transition handed to a PageRoute directly.
TEST(NavigationScreenshots, CommonPageTransitionFrames) {
    const QList<QImage> frames = transitionFrames("common_page_transition", [] {
        return new PageRoute(editorPage, std::make_unique<CommonPageTransition>(), Duration(300));
    });
    EXPECT_EQ(frames[0].pixel(30, 100), QColor(0x43, 0xA0, 0x47).darker().rgb());
    // Half way, the new page has come in from the right over the old one.
    EXPECT_EQ(frames[1].pixel(470, 100), QColor(0x1E, 0x88, 0xE5).darker().rgb());
    EXPECT_EQ(frames[2].pixel(30, 100), QColor(0x1E, 0x88, 0xE5).darker().rgb());
}

}  // namespace
