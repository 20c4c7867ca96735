// Cards and the small views on them: colours as rendered, header spacing, usage line.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"
#include "virtual_scheduler.h"
#include "widgets/card/common_card.h"
#include "widgets/card/common_chip.h"
#include "widgets/card/info_header.h"
#include "widgets/card/select_icon.h"
#include "widgets/card/setting_info_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/card/subscription_info_view.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/fade_scale_enter_box.h"

using namespace ostrune;

namespace {

// top over bottom at top's own alpha times share; the result is opaque when bottom is.
QColor over(QColor bottom, QColor top, double share = 1.0) {
    // share scales the alpha of top, so an opaque colour at 0.08 becomes an 8 percent layer: 100
    // over 200 gives 200 - 100 * 0.08 = 192. A fully transparent top gives bottom back unchanged,
    // which the outline check relies on.
    const double a = top.alphaF() * share;
    auto mix = [a](int b, int c) { return int(std::lround(b + (c - b) * a)); };
    return QColor(mix(bottom.red(), top.red()), mix(bottom.green(), top.green()),
                  mix(bottom.blue(), top.blue()));
}

// The alpha is on a scale of 255, so the values used below are shares: 204 is 80 percent, 153 is
// 60, 97 is 38 and 77 is 30. Any alpha already in rgb is ignored, as fromRgb() makes the colour
// opaque.
QColor alpha(QRgb rgb, int a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(a);
    return c;
}

// The largest difference in one channel, alpha not counted. The checks allow a small distance
// because blending rounds: within 2, (100, 100, 100) matches (102, 98, 100).
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

struct CardCase {
    CommonCardType type;
    bool selected;
    bool danger;
    bool hovered;
    bool pressable;
};

// The tables of the cards' look, written out independently of the card's own code.
struct Expected {
    QColor fill;     // as it shows on the background
    QColor outline;  // transparent for none
};

// Settles the fill first, lays the hover layer on it and then picks the outline. The fill comes
// back already blended onto the background, so it can be compared with a pixel directly. The
// outline keeps its alpha and has to be blended over the fill by the caller.
Expected expectedLook(const ColorRoles& r, QColor background, const CardCase& c) {
    const bool filled = c.type == CommonCardType::filled;
    // Hover counts only on a card that can be pressed; without a callback a hovered card must look
    // like an idle one.
    const bool active = c.hovered && c.pressable;
    QColor fill;
    // Has to come before the test for selection: a plain card without a callback shows the bare
    // background even when it is selected. A filled card keeps its fill without a callback, at 80
    // percent of the container colour if selected.
    if (!filled && !c.pressable)
        fill = background;
    else if (c.selected)
        fill = filled ? over(background, alpha(r.secondaryContainer, 204))
                      : QColor::fromRgb(r.secondaryContainer);
    else
        fill = QColor::fromRgb(filled ? r.surfaceContainerHigh : r.surfaceContainerLow);
    if (active) {
        // Danger wins over selection, so a card that is both is tinted with the error colour.
        const QRgb fg =
            c.danger ? r.error : (c.selected ? r.onSecondaryContainer : r.onSurfaceVariant);
        fill = over(fill, QColor::fromRgb(fg), 0.08);
    }
    // Transparent stands for no outline. Blended over the fill it changes nothing, so the edge
    // check needs no case of its own for it.
    QColor outline = Qt::transparent;
    if (filled) {
        if (c.danger)
            outline = QColor::fromRgb(r.error);
    } else if (c.danger) {
        // On a plain card in danger the error colour shows at 60 percent when selected and 30 when
        // not; hover raises these to 80 and 38.
        const int a = c.selected ? (active ? 204 : 153) : (active ? 97 : 77);
        outline = alpha(r.error, a);
    } else if (c.selected) {
        // Here hover weakens the line, from solid primary to 80 percent of it, whereas an
        // unselected card goes from a neutral line to primary at 60 percent.
        outline = active ? alpha(r.primary, 204) : QColor::fromRgb(r.primary);
    } else {
        outline = active ? alpha(r.primary, 153) : QColor::fromRgb(r.surfaceContainerHighest);
    }
    return {fill, outline};
}

class Block final : public QWidget {
public:
    // The block paints nothing, so the card's own fill shows through where the tests sample it.
    // The size hint only gives the card something to lay out.
    QSize sizeHint() const override { return {120, 60}; }
};

// A window with a generated scheme, filled with the scheme's surface colour. The same colour is
// kept in background, because expected looks are blended onto it and corner pixels are compared
// with it. It owns the window, so cards given that window as parent die with it at the latest.
struct ThemedWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ColorScheme scheme;
    QColor background;

    explicit ThemedWindow(Brightness brightness) {
        scheme = ColorScheme::fromSeed(0xFF6750A4, brightness, DynamicSchemeVariant::tonalSpot);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        background = QColor::fromRgb(scheme.roles.surface);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, background);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // Leaves a margin of 20 on every side of the 160 by 80 card that the look tests place at
        // (20, 20).
        window->resize(200, 120);
    }
};

}  // namespace

// Builds one card for each combination of five two-way switches, grabs the window and compares two
// pixels, the centre and the left edge, with the expected table. This is repeated in both
// brightnesses.
TEST(CommonCardLook, FillAndOutlineFollowTheTablesInEveryState) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        ThemedWindow w(brightness);
        w.window->show();
        // Counted to prove that the nested loops really covered 2 to the power of 5, or 32,
        // combinations.
        int cases = 0;
        for (const auto type : {CommonCardType::plain, CommonCardType::filled})
            for (const bool selected : {false, true})
                for (const bool danger : {false, true})
                    for (const bool hovered : {false, true})
                        for (const bool pressable : {false, true}) {
                            const CardCase c{type, selected, danger, hovered, pressable};
                            SCOPED_TRACE(::testing::Message()
                                         << (brightness == Brightness::dark ? "dark" : "light")
                                         << " filled=" << (type == CommonCardType::filled)
                                         << " selected=" << selected << " danger=" << danger
                                         << " hovered=" << hovered << " pressable=" << pressable);
                            CommonCardOptions options;
                            if (pressable)
                                options.onPressed = [] {};
                            options.isSelected = selected;
                            options.isDanger = danger;
                            auto* card = new CommonCard(type, new Block, options, w.window.get());
                            card->setGeometry(20, 20, 160, 80);
                            // A child added to a window that is already shown stays hidden until
                            // it is shown itself.
                            card->show();
                            // Stands in for a pointer over the card, so the result does not depend
                            // on where the real one is.
                            if (hovered)
                                card->surface()->setAttribute(Qt::WA_UnderMouse, true);
                            // grab() renders the widgets into a pixmap, so this test need not wait
                            // for the window to be exposed.
                            const QImage image = w.window->grab().toImage();
                            const Expected want = expectedLook(w.scheme.roles, w.background, c);
                            // The centre of the card: 20 + 160 / 2 across and 20 + 80 / 2 down.
                            const QColor fill = image.pixelColor(100, 60);
                            EXPECT_LE(distance(fill, want.fill), 2)
                                << fill.name().toStdString() << " want "
                                << want.fill.name().toStdString();
                            // The middle of the left side: the outline's one-pixel column.
                            const QColor edge = image.pixelColor(20, 60);
                            // The outline lies within the card's own rectangle, so its alpha is
                            // blended with the fill and not with the window.
                            const QColor wantEdge = over(want.fill, want.outline);
                            EXPECT_LE(distance(edge, wantEdge), 2)
                                << edge.name().toStdString() << " want "
                                << wantEdge.name().toStdString();
                            // Removed before the next round, so that the next card is alone in the
                            // window and nothing lies beneath its transparent parts.
                            delete card;
                            ++cases;
                        }
        EXPECT_EQ(cases, 32);
    }
}

// Cells painted by hand (the proxy cards) draw through the same routine as the card widget.
TEST(CommonCardLook, TheSharedPainterDrawsWhatTheCardDraws) {
    // Renders each state twice, once through the widget and once by calling the painting routine
    // on an image, and compares the whole card area and not just single points.
    ThemedWindow w(Brightness::dark);
    w.window->show();
    struct Case {
        bool selected;
        bool hovered;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "selected=" << c.selected << " hovered=" << c.hovered);
        CommonCardOptions options;
        options.onPressed = [] {};
        options.isSelected = c.selected;
        auto* card = new CommonCard(CommonCardType::plain, new Block, options, w.window.get());
        card->setGeometry(20, 20, 160, 80);
        card->show();
        if (c.hovered)
            card->surface()->setAttribute(Qt::WA_UnderMouse, true);
        // Brought to the same format as the image painted by hand below.
        const QImage shown = w.window->grab().toImage().convertToFormat(QImage::Format_ARGB32);

        // The arguments repeat the card's options: selection, no danger, a callback present, and
        // hover. They have to stay in step with the options above, or two different states would
        // be compared.
        const CommonCardColors colors = CommonCardColors::resolve(
            w.scheme.roles, CommonCardType::plain, c.selected, false, true, c.hovered);
        QImage drawn(shown.size(), QImage::Format_ARGB32);
        // Set before the painter is opened, so that it works in logical units and the card scales
        // as it does in the grabbed window.
        drawn.setDevicePixelRatio(shown.devicePixelRatio());
        drawn.fill(w.background);
        QPainter painter(&drawn);
        // The routine is given a size but no position, so the origin is moved to where the widget
        // sits in the window.
        painter.translate(20, 20);
        paintCommonCardLook(painter, QSizeF(160, 80), shown.devicePixelRatio(), colors,
                            commonCardStateLayer(colors, false, false, c.hovered));
        // Painting is finished before the image is read.
        painter.end();
        // Bad pixels are counted and checked once, so that a mismatch gives one failure with its
        // extent and not up to 12800 separate ones.
        int differing = 0;
        for (int y = 20; y < 100; ++y) {
            for (int x = 20; x < 180; ++x)
                differing += distance(shown.pixelColor(x, y), drawn.pixelColor(x, y)) > 2 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        delete card;
    }
}

TEST(CommonCardLook, ContentTakesTheForegroundAndIconColours) {
    ThemedWindow w(Brightness::light);
    const ColorRoles& r = w.scheme.roles;
    struct Case {
        bool selected, danger, pressable;
        QRgb foreground, icon;
    };
    // Selection changes the foreground but leaves the icon primary. Danger turns both to the error
    // colour, selected or not.
    const Case cases[] = {
        {false, false, true, r.onSurfaceVariant, r.primary},
        {true, false, true, r.onSecondaryContainer, r.primary},
        {false, true, true, r.error, r.error},
        {true, true, true, r.error, r.error},
    };
    w.window->show();
    for (const Case& c : cases) {
        auto* card = new CommonCard(
            CommonCardType::plain, new Block,
            {.onPressed = [] {}, .isSelected = c.selected, .isDanger = c.danger}, w.window.get());
        card->show();
        // Looked up from the content widget, the side from which content inside a card has to find
        // its colours.
        const auto* style = CommonCardContentStyle::of(card->child());
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->foreground.rgba(), c.foreground);
        EXPECT_EQ(style->iconColor.rgba(), c.icon);
        EXPECT_EQ(style->iconSize, 20);
        delete card;
    }
    // Without a callback the content takes the disabled colour.
    auto* idle = new CommonCard(CommonCardType::filled, new Block, {}, w.window.get());
    idle->show();
    // Alpha 97 is 38 percent of the on-surface colour. The filled type does not change this: what
    // counts is the missing callback.
    EXPECT_EQ(CommonCardContentStyle::of(idle->child())->foreground.rgba(),
              alpha(r.onSurface, 97).rgba());
}

TEST(CommonCardBehaviour, PressesReachOnlyACardWithACallback) {
    test::VirtualScheduler clock;
    ThemedWindow w(Brightness::light);
    auto* layout = new QVBoxLayout(w.window.get());
    int presses = 0;
    auto* pressable =
        new CommonCard(CommonCardType::plain, new Block, {.onPressed = [&presses] { ++presses; }});
    auto* inert = new CommonCard(CommonCardType::plain, new Block);
    layout->addWidget(pressable);
    layout->addWidget(inert);
    w.window->show();
    // The clicks below are sent to a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    QTest::mouseClick(pressable->surface(), Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(presses, 1);
    // The same click on the card without a callback must neither add to the count nor leave its
    // surface pressed.
    QTest::mouseClick(inert->surface(), Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(inert->surface()->isDown());
    // Its content still works: nothing is disabled below it.
    EXPECT_TRUE(inert->child()->isEnabled());
    // Keys too.
    pressable->surface()->setFocus(Qt::TabFocusReason);
    // Space presses a focused button, so the count rises to 2 without the mouse.
    QTest::keyClick(pressable->surface(), Qt::Key_Space);
    EXPECT_EQ(presses, 2);
}

TEST(CommonCardBehaviour, SelectionOverlayShowsOnlyWhileSelected) {
    ThemedWindow w(Brightness::light);
    auto* badge = new SelectIcon;
    auto* card = new CommonCard(CommonCardType::filled, new Block,
                                {.onPressed = [] {}, .selectWidget = badge}, w.window.get());
    card->resize(160, 80);
    // isVisible() is false for every widget in a hidden window. Without this the first check would
    // hold whatever the card did with the badge.
    w.window->show();
    EXPECT_FALSE(badge->isVisible());
    card->setSelected(true);
    EXPECT_TRUE(badge->isVisible());
    // The badge covers exactly the content's rectangle, so it is laid over the child and takes no
    // space beside it.
    EXPECT_EQ(badge->geometry(), card->child()->geometry());
    // The badge draws its inverse-primary circle in the middle of the content.
    const QImage image = w.window->grab().toImage();
    const QPoint centre = card->mapTo(w.window.get(), card->surface()->geometry().center());
    // Ten pixels left of the centre, to read the circle and not something drawn in its middle.
    const QColor circle = image.pixelColor(centre + QPoint(-10, 0));
    EXPECT_LE(distance(circle, QColor::fromRgb(w.scheme.roles.inversePrimary)), 2)
        << circle.name().toStdString();
    card->setSelected(false);
    EXPECT_FALSE(badge->isVisible());
}

// The radius of 40 is passed along with the shape on purpose. If it still had a say, pixel (1, 1)
// would lie outside the curve and show the window instead of the fill.
TEST(CommonCardBehaviour, GivenShapeReplacesTheRadius) {
    ThemedWindow w(Brightness::light);
    // A square shape: the very corner pixel carries the fill; the default 14 leaves it clear.
    auto* square = new CommonCard(CommonCardType::filled, new Block,
                                  {.onPressed = [] {},
                                   .radius = 40,
                                   .shape =
                                       [](const QRectF& r) {
                                           QPainterPath p;
                                           p.addRect(r);
                                           return p;
                                       }},
                                  w.window.get());
    auto* rounded =
        new CommonCard(CommonCardType::filled, new Block, {.onPressed = [] {}}, w.window.get());
    square->setGeometry(0, 0, 100, 60);
    rounded->setGeometry(100, 0, 100, 60);
    w.window->show();
    const QImage image = w.window->grab().toImage();
    const QColor fill = QColor::fromRgb(w.scheme.roles.surfaceContainerHigh);
    EXPECT_LE(distance(image.pixelColor(1, 1), fill), 2);
    // The second card starts at x = 100, so this is its own pixel (1, 1), which a radius of 14
    // cuts away.
    EXPECT_LE(distance(image.pixelColor(101, 1), w.background), 2);
}

TEST(CommonCardBehaviour, InfoPutsAHeaderAboveTheChild) {
    ThemedWindow w(Brightness::light);
    auto* card = new CommonCard(CommonCardType::plain, new Block,
                                {.info = Info{QStringLiteral("Traffic"), QStringLiteral("bolt")}},
                                w.window.get());
    w.window->show();
    auto* header = card->surface()->findChild<InfoHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->info().label, QStringLiteral("Traffic"));
    // Both positions are mapped to the card first, because the two widgets need not share a parent
    // and their own y values could not be compared.
    EXPECT_LT(header->mapTo(card, QPoint()).y(), card->child()->mapTo(card, QPoint()).y());
    // No bottom padding under the header.
    const QMarginsF padding = header->effectivePadding();
    EXPECT_EQ(padding.bottom(), 0);
    EXPECT_EQ(padding.top(), NumExt::mAp(16));
    EXPECT_EQ(header->icon()->iconSize(), 20);
}

// Puts a header without actions beside one with them. The first keeps equal padding on all sides
// and reserves no height for actions; the second gives up part of its vertical padding and
// reserves a box for the buttons.
TEST(InfoHeaderLayout, ActionsTakeEightOffTopAndBottomAndSetTheMinimumHeight) {
    ThemedWindow w(Brightness::light);
    auto* layout = new QVBoxLayout(w.window.get());
    auto* plain = new InfoHeader(Info{QStringLiteral("Plain"), std::nullopt});
    auto* action = new IconButton(IconButtonKind::standard, QStringLiteral("more_vert"));
    auto* withActions =
        new InfoHeader(Info{QStringLiteral("With"), QStringLiteral("bolt")}, {action});
    layout->addWidget(plain);
    layout->addWidget(withActions);
    w.window->resize(300, 200);
    w.window->show();
    const double base = NumExt::mAp(16);
    EXPECT_EQ(plain->effectivePadding(), QMarginsF(base, base, base, base));
    EXPECT_EQ(withActions->effectivePadding(),
              QMarginsF(base, base - NumExt::mAp(8), base, base - NumExt::mAp(8)));
    // The height reserved for the actions follows the measured title height plus a scaled 16, so
    // it grows with the text and is computed here, not written as a number.
    const double box = currentMeasure().titleSmallHeight() + NumExt::ap(16);
    EXPECT_DOUBLE_EQ(withActions->actionsHeight(), box);
    EXPECT_DOUBLE_EQ(plain->actionsHeight(), 0);
    const QMarginsF p = withActions->effectivePadding();
    // Rounded down because the widget's height is a whole number while the scaled sum may have a
    // fraction.
    EXPECT_GE(withActions->height(), int(std::floor(box + p.top() + p.bottom())));
    // The actions sit at the right end of the row.
    const int right = action->mapTo(withActions, QPoint(action->width(), 0)).x();
    // The right edge of the action is expected one padding in from the header's edge; a pixel is
    // allowed for rounding.
    EXPECT_NEAR(right, withActions->width() - base, 1);
}

TEST(SubscriptionInfoViewTest, FiguresGiveTheBarAndTheUsageLine) {
    test::VirtualScheduler clock;
    const qint64 gb = 1024LL * 1024 * 1024;
    // Noon is far from midnight, so the day stays the 31st even if the time is shifted by a few
    // hours.
    const qint64 expire = QDateTime(QDate(2026, 1, 31), QTime(12, 0)).toSecsSinceEpoch();
    struct Case {
        const char* name;
        std::optional<SubscriptionInfo> info;
        bool empty;
        double progress;
        QString text;
    };
    // Usage is upload plus download: 0.5 and 1 of 100 gigabytes give 0.015, and 1024 of 2048 bytes
    // give 0.5. With 60 + 60 of 100 the text still says 120GB while the bar stops at 1.0. A total
    // of 0 makes the view empty even with usage, since there is nothing to divide by. An expiry of
    // 0 is worded as unlimited, not shown as a date.
    const Case cases[] = {
        {"none", std::nullopt, true, 0, {}},
        {"total 0 with usage",
         SubscriptionInfo{.upload = 5, .download = 7, .total = 0},
         true,
         0,
         {}},
        {"half used", SubscriptionInfo{gb / 2, gb, 100 * gb, expire}, false, 0.015,
         QStringLiteral("1.5GB / 100GB · 2026-01-31")},
        {"over the total", SubscriptionInfo{60 * gb, 60 * gb, 100 * gb, expire}, false, 1.0,
         QStringLiteral("120GB / 100GB · 2026-01-31")},
        {"no expiry", SubscriptionInfo{0, 1024, 2048, 0}, false, 0.5,
         QStringLiteral("1KB / 2KB · Long term effective")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubscriptionInfoView view(c.info);
        EXPECT_EQ(view.isEmpty(), c.empty);
        EXPECT_EQ(view.text(), c.text);
        if (c.empty) {
            // An empty view asks for no space and reports no progress at all, which is different
            // from a progress of 0.
            EXPECT_EQ(view.sizeHint(), QSize(0, 0));
            EXPECT_FALSE(view.progress().has_value());
        } else {
            ASSERT_TRUE(view.progress().has_value());
            EXPECT_DOUBLE_EQ(*view.progress(), c.progress);
            EXPECT_GE(view.sizeHint().height(), 6 + 8 + 4);
        }
    }
}

TEST(CommonChipTest, ActionChipPressesAsAWholeDeleteChipOnlyByItsButton) {
    test::VirtualScheduler clock;
    ThemedWindow w(Brightness::light);
    auto* layout = new QVBoxLayout(w.window.get());
    int actions = 0;
    int deletes = 0;
    auto* action = new CommonChip(
        QStringLiteral("Edit"), [&] { ++actions; }, ChipType::action, QStringLiteral("edit"));
    auto* deletable = new CommonChip(
        QStringLiteral("keyword"), [&] { ++deletes; }, ChipType::delete_);
    layout->addWidget(action);
    layout->addWidget(deletable);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    // The layout must not stretch the chip; the clicks below at y = 16 also count on its fixed
    // height.
    EXPECT_EQ(action->height(), CommonChip::kHeight);
    QTest::mouseClick(action, Qt::LeftButton, {}, QPoint(action->width() / 2, 16));
    EXPECT_EQ(actions, 1);
    // Ten pixels from the left is on the label side, where a delete chip must not react.
    QTest::mouseClick(deletable, Qt::LeftButton, {}, QPoint(10, 16));
    EXPECT_EQ(deletes, 0);
    // The target is asked of the chip, so the click follows the button wherever the label's width
    // puts it.
    QTest::mouseClick(deletable, Qt::LeftButton, {}, deletable->deleteRect().center());
    EXPECT_EQ(deletes, 1);
}

TEST(SettingCardsTest, LabelsDrawInTheCardsForegroundBySelection) {
    ThemedWindow w(Brightness::light);
    auto* layout = new QVBoxLayout(w.window.get());
    // Capital H has straight strokes, which give pixels of pure ink that are not mixed with the
    // fill by smoothing.
    auto* plain = new SettingTextCard(QStringLiteral("HHHH"), false, [] {});
    auto* chosen = new SettingTextCard(QStringLiteral("HHHH"), true, [] {});
    auto* info =
        new SettingInfoCard(Info{QStringLiteral("HHHH"), QStringLiteral("dns")}, true, [] {});
    // The cards have different types, so they are cast to one common type for the list to be
    // deduced.
    for (QWidget* card : {static_cast<QWidget*>(plain), static_cast<QWidget*>(chosen),
                          static_cast<QWidget*>(info)}) {
        layout->addWidget(card);
    }
    w.window->resize(300, 200);
    w.window->show();
    const QImage image = w.window->grab().toImage();
    const ColorRoles& r = w.scheme.roles;
    struct Case {
        QWidget* card;
        QRgb fill;
        QRgb ink;
    };
    for (const Case& c : {Case{plain, r.surfaceContainerLow, r.onSurfaceVariant},
                          Case{chosen, r.secondaryContainer, r.onSecondaryContainer},
                          Case{info, r.secondaryContainer, r.onSecondaryContainer}}) {
        auto* label = c.card->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        const QRect area(label->mapTo(w.window.get(), QPoint()), label->size());
        // The pixel farthest from the fill: the inside of a glyph stroke.
        const QColor fill = QColor::fromRgb(c.fill);
        // Starts as the fill itself, at distance 0, so any other pixel replaces it. A label that
        // drew nothing would leave it there and fail the check below.
        QColor ink = fill;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (distance(image.pixelColor(x, y), fill) > distance(ink, fill))
                    ink = image.pixelColor(x, y);
        EXPECT_LE(distance(ink, QColor::fromRgb(c.ink)), 3)
            << ink.name().toStdString() << " want " << QColor::fromRgb(c.ink).name().toStdString();
    }
    // The info card's icon takes the card's icon colour.
    auto* icon = info->findChild<MaterialIcon*>();
    ASSERT_NE(icon, nullptr);
    const QRect iconArea(icon->mapTo(w.window.get(), QPoint()), icon->size());
    // Doubles as the stop signal for both loops. One pixel close to primary is enough, since most
    // of a small icon's pixels are blends or plain fill.
    bool primary = false;
    for (int y = iconArea.top(); y <= iconArea.bottom() && !primary; ++y)
        for (int x = iconArea.left(); x <= iconArea.right() && !primary; ++x)
            primary = distance(image.pixelColor(x, y), QColor::fromRgb(r.primary)) <= 3;
    EXPECT_TRUE(primary);
}

TEST(CommonCardBehaviour, EntryAnimationRunsOnceOnFirstShowOnlyWhenAskedFor) {
    test::VirtualScheduler clock;
    ThemedWindow w(Brightness::light);
    auto* layout = new QVBoxLayout(w.window.get());
    auto* entering = new CommonCard(CommonCardType::filled, new Block,
                                    {.onPressed = [] {}, .enterAnimation = true});
    auto* still = new CommonCard(CommonCardType::filled, new Block, {.onPressed = [] {}});
    layout->addWidget(entering);
    layout->addWidget(still);
    // Without the option no animation box is made at all, so the card carries no extra layer.
    EXPECT_EQ(still->enterBox(), nullptr);
    ASSERT_NE(entering->enterBox(), nullptr);
    // The box has to enclose the surface, so that the card enters as a whole and not only its
    // content.
    EXPECT_TRUE(entering->enterBox()->isAncestorOf(entering->surface()));
    w.window->show();
    // 150 ms falls inside the animation, so the value must be strictly between its ends; 200 ms
    // more must bring it to the end.
    clock.advance(std::chrono::milliseconds(150));
    const double halfway = entering->enterBox()->value();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 1.0);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(entering->enterBox()->value(), 1.0);
    w.window->hide();
    w.window->show();
    // Read without advancing the clock after the window was hidden and shown again: an animation
    // started anew would be back near its beginning here.
    EXPECT_DOUBLE_EQ(entering->enterBox()->value(), 1.0);
}
