// The cards and the toast in real windows, light and dark, saved for people to look at; a few
// pixels are checked against the scheme.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/card/common_card.h"
#include "widgets/card/common_chip.h"
#include "widgets/card/common_min_icon_button_theme.h"
#include "widgets/card/info_header.h"
#include "widgets/card/select_icon.h"
#include "widgets/card/setting_info_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/toast/status_manager.h"
#include "widgets/toast/status_manager_state.h"
#include "widgets/toast/status_toast.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Shows cards, chips, usage views and toasts in real windows, once per theme, saves the pictures
// and compares chosen pixels with the colour scheme. Every test gets a fresh window whose theme
// scope and palette come from one generated scheme, next to a virtual clock. A test builds its
// widgets in that window, waits until it is exposed, advances the clock and only then grabs the
// screen, so the clock's steps decide which moment of an animation is seen. The toast tests send
// messages through the status manager's state and find the card to sample through its toast layer.
struct Theme {
    // Ends up in the picture names and in the names of the test instances, so it has to be unique
    // and made of characters gtest accepts there.
    const char* name;
    bool dark;
};

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text keeps QLabel from guessing whether the caption is rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

class CardScreenshots : public ::testing::TestWithParam<Theme> {
protected:
    // Declared before the window: it exists before a widget is built and, as members are destroyed
    // in reverse order, it is still there while the window and its children are destroyed.
    test::VirtualScheduler clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ColorScheme scheme;

    void SetUp() override {
        scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                       GetParam().dark ? Brightness::dark : Brightness::light,
                                       DynamicSchemeVariant::content);
        // Scope and palette are filled from the same scheme. The palette paints the window itself,
        // which is why the page around a card can be expected to show the surface role.
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
        palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
    }
    QString name(const char* what) const {
        return QStringLiteral("%1_%2").arg(what, GetParam().name);
    }
};

}  // namespace

// Row 0 and column 0 hold the captions, so the card for look r and condition c sits in cell (r +
// 1, c + 1); eight looks by three conditions make 24 cards. Only the plain idle card is checked by
// pixel, the rest is there for the picture.
TEST_P(CardScreenshots, CardMatrix) {
    auto* grid = new QGridLayout(window.get());
    grid->setSpacing(12);
    struct Row {
        const char* name;
        CommonCardType type;
        bool selected, danger;
    };
    const Row rows[] = {
        {"plain", CommonCardType::plain, false, false},
        {"plain selected", CommonCardType::plain, true, false},
        {"plain danger", CommonCardType::plain, false, true},
        {"plain danger selected", CommonCardType::plain, true, true},
        {"filled", CommonCardType::filled, false, false},
        {"filled selected", CommonCardType::filled, true, false},
        {"filled danger", CommonCardType::filled, false, true},
        {"filled danger selected", CommonCardType::filled, true, true},
    };
    const char* columns[] = {"idle", "hovered", "no callback"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(caption(columns[c]), 0, c + 1, Qt::AlignCenter);
    QList<CommonCardSurface*> hovered;
    for (int r = 0; r < 8; ++r) {
        grid->addWidget(caption(rows[r].name), r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            CommonCardOptions options;
            // An empty callback is enough to make a card pressable. The third column leaves it
            // unset, and that absence is the state it shows.
            if (c < 2)
                options.onPressed = [] {};
            options.isSelected = rows[r].selected;
            options.isDanger = rows[r].danger;
            options.info = Info{QStringLiteral("Outbound"), QStringLiteral("bolt")};
            // Made anew for each selected card, since a widget can have only one parent.
            if (rows[r].selected)
                options.selectWidget = new SelectIcon;
            auto* body = new QLabel(QStringLiteral("Rule mode"));
            body->setContentsMargins(16, 4, 16, 12);
            auto* card = new CommonCard(rows[r].type, body, options);
            card->setMinimumWidth(170);
            grid->addWidget(card, r + 1, c + 1);
            // Only collected here; the hover state is put on once the window is on the screen.
            if (c == 1)
                hovered << card->surface();
        }
    }
    // The small views beside them.
    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    side->addWidget(new SettingInfoCard(
        Info{QStringLiteral("System proxy"), QStringLiteral("network_check")}, true, [] {}));
    side->addWidget(
        new SettingInfoCard(Info{QStringLiteral("TUN"), QStringLiteral("dns")}, false, [] {}));
    side->addWidget(new SettingTextCard(QStringLiteral("Light"), false, [] {}));
    side->addWidget(new SettingTextCard(QStringLiteral("Dark"), true, [] {}));
    auto* chips = new QHBoxLayout;
    chips->addWidget(new CommonChip(
        QStringLiteral("Edit"), [] {}, ChipType::action, QStringLiteral("edit")));
    chips->addWidget(new CommonChip(
        QStringLiteral("keyword"), [] {}, ChipType::delete_));
    chips->addStretch(1);
    side->addLayout(chips);
    // Kept in 64 bits because the products below need it: 100 * gb is 107374182400.
    const qint64 gb = 1024LL * 1024 * 1024;
    // Half a gigabyte up and one down out of 100, so the bar shows a sliver of 1.5 percent, with
    // an expiry date beside it.
    side->addWidget(new SubscriptionInfoView(SubscriptionInfo{
        gb / 2, gb, 100 * gb, QDateTime(QDate(2026, 1, 31), QTime(12, 0)).toSecsSinceEpoch()}));
    // 70 and 50 of 100 gigabytes: usage over the total, and an expiry of 0, which stands for no
    // date.
    side->addWidget(new SubscriptionInfoView(SubscriptionInfo{70 * gb, 50 * gb, 100 * gb, 0}));
    auto* actions = new CommonMinIconButtonTheme(
        new IconButton(IconButtonKind::standard, QStringLiteral("more_vert")));
    auto* header = new CommonCard(
        CommonCardType::filled,
        new InfoHeader(Info{QStringLiteral("Header with actions"), QStringLiteral("info")},
                       {actions}),
        {});
    side->addWidget(header);
    side->addStretch(1);
    // Spans all nine rows, the captions and the eight looks, so that the height of the small views
    // is not forced on a single row of cards.
    grid->addLayout(side, 0, 4, 9, 1);
    grid->setColumnMinimumWidth(4, 260);

    ASSERT_TRUE(test::showAndWaitExposed(window.get()));
    // Set by hand because a real pointer can be over only one card at a time, while the picture
    // needs eight hovered ones.
    for (CommonCardSurface* s : hovered)
        s->setAttribute(Qt::WA_UnderMouse, true);
    clock.advance(400ms);
    const QImage image = test::grabFromScreen(window.get());
    EXPECT_FALSE(test::saveScreenshot("cards", name("card_matrix"), image).isEmpty());
    // The plain idle card's fill, from the screen.
    auto* plainIdle = grid->itemAtPosition(1, 1)->widget();
    // 30 pixels down is below the curve of the corner and 12 in from the right is past the
    // outline. The fill is opaque there, so the comparison can be exact.
    const QPoint inside = plainIdle->mapTo(window.get(), QPoint(plainIdle->width() - 12, 30));
    EXPECT_EQ(image.pixelColor(inside).rgb(), scheme.roles.surfaceContainerLow);
}

TEST_P(CardScreenshots, ToastsWithAndWithoutAction) {
    // Fixes the version and the view size for this container, so that neither is taken from the
    // running application.
    rx::Container container{{versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(1200, 800))}};
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addSpacing(140);
    for (int i = 0; i < 3; ++i)
        column->addWidget(
            new SettingTextCard(QStringLiteral("Page content %1").arg(i + 1), i == 1, [] {}));
    column->addStretch(1);
    auto* manager = new StatusManager(container, page, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(manager);
    window->resize(640, 360);
    ASSERT_TRUE(test::showAndWaitExposed(window.get()));

    manager->state().message(QStringLiteral("Profile \"Work\" updated"));
    clock.advance(500ms);
    const QImage plain = test::grabFromScreen(window.get());
    EXPECT_FALSE(test::saveScreenshot("cards", name("toast"), plain).isEmpty());
    // Looked up after the grab; its geometry still fits the picture because the clock has not
    // moved in between.
    StatusToast* toast = manager->toastLayer()->currentToast();
    ASSERT_NE(toast, nullptr);
    // The card's rectangle in window coordinates. The sample is taken 6 pixels in from its left
    // edge at mid height, where bare fill is expected and no text.
    const QRect card(toast->card()->mapTo(window.get(), QPoint()), toast->card()->size());
    EXPECT_EQ(plain.pixelColor(card.left() + 6, card.center().y()).rgb(),
              scheme.roles.surfaceContainerHigh);

    // Messages are cancelled by id, so the id is read from the list first. first() needs a list
    // that is not empty, and here it holds the one message sent above.
    manager->state()._cancelMessage(manager->state().messages().first().id);
    manager->state().message(
        QStringLiteral("The core stopped unexpectedly: a long message that wraps onto a second "
                       "and a third line and is then cut off with an ellipsis because it does "
                       "not fit into three lines of the toast at all"),
        MessageActionState{QStringLiteral("Restart"), [] {}});
    clock.advance(500ms);
    const QImage withAction = test::grabFromScreen(window.get());
    EXPECT_FALSE(test::saveScreenshot("cards", name("toast_action"), withAction).isEmpty());

    // Half-way through the fade-through to the next one.
    manager->state()._cancelMessage(manager->state().messages().first().id);
    manager->state().message(QStringLiteral("Copied"));
    clock.advance(200ms);
    EXPECT_FALSE(
        test::saveScreenshot("cards", name("toast_switching"), test::grabFromScreen(window.get()))
            .isEmpty());
}

namespace {

// Content that paints to its very edge.
class Block final : public QWidget {
public:
    explicit Block(QColor colour) : _colour(colour) {}
    QSize sizeHint() const override { return {160, 72}; }

protected:
    // Fills the whole rectangle with no inset or rounding of its own, so any rounding seen in the
    // picture is the card's work.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

private:
    QColor _colour;
};

// The share of the pixel at (x, y) inside path, counted on a 16 by 16 grid.
double coverage(const QPainterPath& path, int x, int y) {
    // The samples sit at the centres of the small squares, from 1/32 to 31/32 of the pixel, so
    // none lies on its border. With 64 of the 256 inside the result is 0.25. Exactly 0 and exactly
    // 1 can both occur, and the corner test relies on that to tell outside, edge and inside apart.
    int inside = 0;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j)
            inside += path.contains(QPointF(x + (i + 0.5) / 16, y + (j + 0.5) / 16)) ? 1 : 0;
    }
    return inside / 256.0;
}

int distance(QColor a, QColor b) {
    // The largest difference in a single channel, with alpha left out: (10, 20, 30) and (12, 20,
    // 25) are 5 apart.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

}  // namespace

// Content reaching the card's edge is cut to its rounded shape, and the edge stays smooth: a
// pixel the curve crosses mixes the card's fill and the page by the share of it inside; outside
// lies the page, well inside and along the straight sides the content.
TEST_P(CardScreenshots, ContentIsCutSmoothlyAtTheCorners) {
    auto* row = new QHBoxLayout(window.get());
    row->setContentsMargins(24, 24, 24, 24);
    // A role used neither for the card's fill nor for the page, so that the three can be told
    // apart in the picture.
    const QColor content = scheme.color(&ColorRoles::tertiary);
    auto* card = new CommonCard(CommonCardType::filled, new Block(content), {});
    row->addWidget(card);
    window->resize(260, 140);
    ASSERT_TRUE(test::showAndWaitExposed(window.get()));
    clock.advance(400ms);
    const QImage image = test::grabFromScreen(window.get());
    // Later points are relative to the card's surface and are used directly as picture
    // coordinates, which supposes one device pixel per logical pixel.
    const QPoint origin = card->surface()->mapTo(window.get(), QPoint(0, 0));
    const QSize size = card->surface()->size();
    // Saves the 28 by 28 pixels that begin 4 outside the card's top-left corner, enlarged eight
    // times without smoothing so that single pixels can be seen.
    EXPECT_FALSE(
        test::saveScreenshot("cards", name("content_corner"),
                             image.copy(QRect(origin - QPoint(4, 4), QSize(28, 28)))
                                 .scaled(224, 224, Qt::IgnoreAspectRatio, Qt::FastTransformation))
            .isEmpty());

    const QPainterPath shape = card->surface()->shapePath();
    // All four state flags are false to match the card above, which was built with empty options
    // and is not hovered.
    const QColor fill =
        CommonCardColors::resolve(scheme.roles, CommonCardType::filled, false, false, false, false)
            .background;
    const QColor page = scheme.color(&ColorRoles::surface);
    // Counts the partly covered pixels, so that the loop cannot pass without having met a curve at
    // all.
    int edge = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The top-left corner and, mirrored, the bottom-right one.
            for (const QPoint at :
                 {QPoint(x, y), QPoint(size.width() - 1 - x, size.height() - 1 - y)}) {
                // The share picks the rule: at 0 the page must show, in between a blend of fill
                // and page, and at 1 the content, provided the pixel is far enough from the
                // outline.
                const double c = coverage(shape, at.x(), at.y());
                const QColor found = image.pixelColor(origin + at);
                const QRectF pixel(at, QSizeF(1, 1));
                if (c == 0) {
                    EXPECT_LE(distance(found, page), 1) << at.x() << "," << at.y() << " outside";
                } else if (c < 1) {
                    ++edge;
                    // The fill weighted by the covered share plus the page by the rest: fill 40
                    // and page 20 at a share of 0.25 give 10 + 15 = 25.
                    const auto mix = [c](int a, int b) {
                        return int(std::lround(a * c + b * (1 - c)));
                    };
                    const QColor expected(mix(fill.red(), page.red()),
                                          mix(fill.green(), page.green()),
                                          mix(fill.blue(), page.blue()));
                    // Looser than outside the shape, because the share is itself an estimate from
                    // 256 samples and need not equal the renderer's own coverage.
                    EXPECT_LE(distance(found, expected), 3)
                        << at.x() << "," << at.y() << " on the edge, covered " << c << ": found "
                        << found.name().toStdString() << ", expected "
                        << expected.name().toStdString();
                } else if (shape.contains(pixel.adjusted(-2, -2, 2, 2))) {
                    // Reached only if the pixel widened by 2 on every side still lies in the
                    // shape. Fully covered pixels closer to the outline match no branch and go
                    // unchecked.
                    EXPECT_EQ(found.rgb(), content.rgb()) << at.x() << "," << at.y() << " inside";
                }
            }
        }
    }
    EXPECT_GE(edge, 10) << "the curve crosses pixels only partly";
    // Along the straight sides the content reaches the very edge: a row's divider lies there.
    for (const QPoint at :
         {QPoint(size.width() / 2, 0), QPoint(size.width() / 2, size.height() - 1),
          QPoint(0, size.height() / 2), QPoint(size.width() - 1, size.height() / 2)})
        EXPECT_EQ(image.pixelColor(origin + at).rgb(), content.rgb())
            << "side pixel " << at.x() << "," << at.y();
}

// gtest expands the parameters at start-up and not at this line, so the test defined further down
// runs in both themes as well.
INSTANTIATE_TEST_SUITE_P(Themes, CardScreenshots,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends a toast while a dialog is open and samples the toast's card. If the dialog or its barrier
// were painted over the toast, the pixel would no longer be exactly the card's fill.
TEST_P(CardScreenshots, ToastOverAnOpenDialog) {
    rx::Container container{{versionProvider.overrideWithState(14),
                             viewSizeProvider.overrideWithState(QSizeF(640, 420))}};
    // The global state is handed a pointer to a local object, so it has to be cleared before this
    // function returns.
    globalState().setContainer(&container);
    auto* navigator = new Navigator;
    auto* manager = new StatusManager(container, navigator, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(manager);
    window->resize(640, 420);
    (void)navigator->push<int>(new CommonRoute([] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addSpacing(130);
        for (int i = 0; i < 4; ++i)
            column->addWidget(
                new SettingTextCard(QStringLiteral("Profile %1").arg(i + 1), i == 0, [] {}));
        column->addStretch(1);
        return page;
    }));
    // The dialog call below names no navigator, so the root has to be in place before it.
    Navigator::setApplicationRoot(navigator);
    ASSERT_TRUE(test::showAndWaitExposed(window.get()));
    // The builder keeps a reference to the container, which stays valid because the window is
    // destroyed at the end of the test, before the container is.
    auto dialog = showCommonDialog<int>([&container] {
        auto* body = new QLabel(QStringLiteral("Remove the profile and its overrides?"));
        body->setWordWrap(true);
        return new CommonDialog(
            container, QStringLiteral("Delete profile"), body,
            {new TextButton(QStringLiteral("Cancel")), new TextButton(QStringLiteral("Delete"))});
    });
    // The dialog gets time to open before the message is sent, so the toast arrives over a dialog
    // that is already there.
    clock.advance(400ms);
    manager->state().message(QStringLiteral("Profile \"Home\" could not be updated"),
                             MessageActionState{QStringLiteral("Retry"), [] {}});
    clock.advance(500ms);
    const QImage withAction = test::grabFromScreen(window.get());
    EXPECT_FALSE(
        test::saveScreenshot("cards", name("toast_over_dialog_action"), withAction).isEmpty());
    StatusToast* toast = manager->toastLayer()->currentToast();
    ASSERT_NE(toast, nullptr);
    const QPoint inside =
        toast->card()->mapTo(window.get(), QPoint(6, toast->card()->height() / 2));
    EXPECT_EQ(withAction.pixelColor(inside).rgb(), scheme.roles.surfaceContainerHigh);

    manager->state()._cancelMessage(manager->state().messages().first().id);
    manager->state().message(QStringLiteral("Copied to the clipboard"));
    clock.advance(500ms);
    EXPECT_FALSE(
        test::saveScreenshot("cards", name("toast_over_dialog"), test::grabFromScreen(window.get()))
            .isEmpty());
    // The widgets go first, while the container they were built on is still alive and registered.
    // The navigator root and the container pointer are cleared after that.
    window.reset();
    Navigator::setApplicationRoot(nullptr);
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() requests, so they are delivered explicitly,
    // for all objects, while the container is still registered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    globalState().setContainer(nullptr);
}
