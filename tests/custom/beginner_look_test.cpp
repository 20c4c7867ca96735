// The beginner home's look without a real window: the palette and the pieces' states as tables,
// the painters probed on rendered images at points the tests compute, the hero's state and
// motion in the real container on virtual time, the candidate tile and the metric cards.
#include <QTest>
#include <cmath>
#include <numbers>

#include "beginner_look_fixture.h"
#include "common/fixed_list.h"
#include "common/num_ext.h"
#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/ui/home/connection_hero.h"
#include "custom/ui/home/metric_cards.h"
#include "custom/ui/home/waterline_painter.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/caustics.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/grain_painter.h"
#include "custom/ui/look/home_surface.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/look/primary_action.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "print.h"
#include "widgets/chart/line_chart.h"
#include "widgets/motion/animation_controller.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// fromRgb ignores the top byte of its argument, so the alpha comes from the second parameter alone
// and 0xRRGGBB literals come out opaque by default.
QColor rgba(QRgb rgb, int alpha = 255) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

// Compares channel by channel, alpha included, so a colour that matches but is more transparent
// still fails. The tolerance absorbs the rounding of gradients and blending.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Comparing these strings instead of the colours makes failures readable and compares at 8 bits a
// channel. QColor stores 16 bits, so an opacity of 0.06 (3932) and an alpha of 15 (3855) are
// unequal as colours, yet both show as 0f.
std::string show(const QColor& c) {
    return c.name(QColor::HexArgb).toStdString();
}

}  // namespace

// ---- palette and pieces

TEST(BeginnerLookTheme, VariantsFollowTheSchemeAndTheLightAccentItsPrimary) {
    const ColorScheme light = lookScheme(false);
    const OstruneTheme l = OstruneTheme::ofScheme(light);
    const OstruneTheme d = OstruneTheme::ofScheme(lookScheme(true));
    // The pointer to member lets one row check the same field in both themes, so a new palette
    // field needs just one more row.
    struct Row {
        const char* field;
        QColor light;
        QColor dark;
        QColor OstruneTheme::*member;
    };
    const std::vector<Row> rows = {
        {"canvas", rgba(0xF7F7F2), rgba(0x040A0F), &OstruneTheme::canvas},
        {"canvasShade", rgba(0xEFEFEB), rgba(0x081820), &OstruneTheme::canvasShade},
        {"panel", rgba(0xFFFFFF, 204), rgba(0x0B1C24, 204), &OstruneTheme::panel},
        {"panelAlt", rgba(0xEEF6F6, 204), rgba(0x07151C, 204), &OstruneTheme::panelAlt},
        {"selectedFill", rgba(0xE5F7F8), rgba(0x0E2A33, 204), &OstruneTheme::selectedFill},
        {"ink", rgba(0x151713), rgba(0xF3F1EA), &OstruneTheme::ink},
        {"inkSoft", rgba(0x4E5B55), rgba(0xC9C2B5), &OstruneTheme::inkSoft},
        {"inkMuted", rgba(0x748078), rgba(0x7E8C88), &OstruneTheme::inkMuted},
        {"line", rgba(0x151713, 31), rgba(0x9FE8FF, 31), &OstruneTheme::line},
        {"accent", light.color(&ColorRoles::primary), rgba(0x65D7FF), &OstruneTheme::accent},
        {"aqua", rgba(0x3BB8C8), rgba(0xA7ECDB), &OstruneTheme::aqua},
        {"brass", rgba(0xB99D62), rgba(0xD0B98A), &OstruneTheme::brass},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(show(l.*row.member), show(row.light)) << row.field;
        EXPECT_EQ(show(d.*row.member), show(row.dark)) << row.field;
    }
    EXPECT_FALSE(l.isDark);
    EXPECT_TRUE(d.isDark);

    // Another seed: the light accent moves with the primary, the dark one stays.
    const ColorScheme green = lookScheme(false, 0xFF2E7D32);
    // A guard for the two checks below: if both seeds gave the same primary, an accent that
    // ignored the scheme would pass unnoticed.
    ASSERT_NE(green.color(&ColorRoles::primary), light.color(&ColorRoles::primary));
    EXPECT_EQ(OstruneTheme::ofScheme(green).accent, green.color(&ColorRoles::primary));
    EXPECT_EQ(OstruneTheme::ofScheme(lookScheme(true, 0xFF2E7D32)).accent, rgba(0x65D7FF));
}

TEST(BeginnerLookTheme, PanelAndPrimaryActionDecorationsByState) {
    const OstruneTheme t = OstruneTheme::light(rgba(0x1565C0));
    struct PanelRow {
        bool active;
        bool alternate;
        QColor border;
        QColor fill;
        int shadowAlpha;
    };
    // Active wins over alternate: the first two rows expect the same decoration. Alternate changes
    // the fill of an idle panel alone, and an idle panel's shadow is fully transparent.
    const std::vector<PanelRow> panels = {
        {true, false, rgba(0x1565C0, 204), rgba(0x1565C0, 15), 77},
        {true, true, rgba(0x1565C0, 204), rgba(0x1565C0, 15), 77},
        {false, true, t.line, t.panelAlt, 0},
        {false, false, t.line, t.panel, 0},
    };
    for (const PanelRow& row : panels) {
        const PanelDecoration d = PanelDecoration::of(t, row.active, row.alternate);
        SCOPED_TRACE(testing::Message() << row.active << row.alternate);
        EXPECT_EQ(show(d.border), show(row.border));
        EXPECT_EQ(show(d.fill), show(row.fill));
        EXPECT_EQ(d.shadow.alpha(), row.shadowAlpha);
        // Blur and spread are compared just where the shadow can be seen; with alpha 0 their
        // values do not matter to the look.
        if (row.shadowAlpha > 0) {
            EXPECT_EQ(d.shadowBlur, 28);
            EXPECT_EQ(d.shadowSpread, -4);
        }
    }

    struct ActionRow {
        bool active;
        bool enabled;
        QColor fill;
        QColor border;
        QColor content;
    };
    // Being enabled affects the content colour alone. Fill and border depend on active, so a
    // disabled action keeps the frame of its state and mutes its text and glyph.
    const std::vector<ActionRow> actions = {
        {false, true, t.accent, t.accent, Qt::black},
        {true, true, rgba(0x1565C0, 38), rgba(0x1565C0, 204), t.accent},
        {false, false, t.accent, t.accent, t.inkMuted},
        {true, false, rgba(0x1565C0, 38), rgba(0x1565C0, 204), t.inkMuted},
    };
    for (const ActionRow& row : actions) {
        const PrimaryActionLook look = PrimaryActionLook::of(t, row.active, row.enabled);
        SCOPED_TRACE(testing::Message() << row.active << row.enabled);
        EXPECT_EQ(show(look.fill), show(row.fill));
        EXPECT_EQ(show(look.border), show(row.border));
        EXPECT_EQ(show(look.content), show(row.content));
    }
}

TEST_F(BeginnerLookFixture, PanelAndActionChangesRunOverTheirDurationsAndFollowTheTheme) {
    makeWindow(false);
    auto* panel = new OstrunePanel(nullptr, false, false, {}, {}, window.get());
    auto* action = new OstrunePrimaryAction(
        false, [] {}, OstruneGlyphType::daily, QStringLiteral("开启"), window.get());
    window->show();
    // Taken before setActive, because the checks below need the look the change starts from as
    // well as the one it runs to.
    const PanelDecoration idle = panel->shownDecoration();
    const PanelDecoration target = PanelDecoration::of(theme(), true, false);
    panel->setActive(true);
    action->setActive(true);
    EXPECT_EQ(panel->shownDecoration().fill, idle.fill) << "the change starts where the panel was";
    EXPECT_EQ(panel->shownDecoration().border, idle.border);
    advance(130);
    // Ease-out: well past the middle of the way at half the time.
    const double done = (idle.fill.alphaF() - panel->shownDecoration().fill.alphaF()) /
                        (idle.fill.alphaF() - target.fill.alphaF());
    // The fraction is measured on the fill's alpha, which falls from 204 to 15. Being past 0.8
    // means an alpha below about 204 - 0.8 * 189 = 53, which a linear change would not reach at
    // half the time.
    EXPECT_GT(done, 0.8);
    EXPECT_LT(done, 1.0);
    EXPECT_NE(action->shownLook(), action->targetLook());
    // Together with the 130 ms above this makes 330 ms, which is past the end of both changes, so
    // shown and target have to be equal.
    advance(200);
    EXPECT_EQ(panel->shownDecoration(), target);
    EXPECT_EQ(action->shownLook(), PrimaryActionLook::of(theme(), true, true));

    // Taking the callback away disables the action. That is a change of look like any other, so it
    // gets time to run before the content colour is read.
    action->setOnPressed({});
    advance(300);
    EXPECT_EQ(action->shownLook().content, theme().inkMuted);

    setDark(true);
    EXPECT_EQ(panel->targetDecoration(), PanelDecoration::of(OstruneTheme::dark(), true, false));
    EXPECT_EQ(panel->shownDecoration(), panel->targetDecoration()) << "a theme change is at once";
}

TEST_F(BeginnerLookFixture, GlyphKeepsItsOwnColourAndOtherwiseFollowsActive) {
    makeWindow(false);
    const QColor own(0x12, 0x34, 0x56);
    auto* coloured = new OstruneGlyph(OstruneGlyphType::speed, 24, own, false, 0, window.get());
    auto* plain =
        new OstruneGlyph(OstruneGlyphType::speed, 24, std::nullopt, false, 0, window.get());
    // The loop ends with both glyphs active. The theme check and the redraw check below rely on
    // that state.
    for (bool active : {false, true}) {
        coloured->setActive(active);
        plain->setActive(active);
        EXPECT_EQ(coloured->painter().color, own) << active;
        EXPECT_EQ(plain->painter().color, active ? theme().accent : theme().inkSoft) << active;
        EXPECT_EQ(plain->painter().active, active);
    }
    setDark(true);
    EXPECT_EQ(plain->painter().color, OstruneTheme::dark().accent);
    EXPECT_EQ(coloured->painter().color, own);

    // The picture is drawn again only when an input changed.
    window->show();
    renderWidget(plain);
    // The counter is read after a first render, so the picture exists. The next two setters repeat
    // the values already held, active and phase 0, and must not cause a drawing.
    const int draws = plain->pictureDraws();
    plain->setActive(true);
    plain->setPhase(0);
    renderWidget(plain);
    EXPECT_EQ(plain->pictureDraws(), draws);
    plain->setPhase(0.5);
    renderWidget(plain);
    EXPECT_EQ(plain->pictureDraws(), draws + 1);
}

// ---- painters

TEST(BeginnerLookPainters, GrainDotsSitWhereTheSizeSaysAndZeroSizeCountsAsOne) {
    struct Row {
        QSizeF size;
        int i;
        QPointF centre;
    };
    // The rows fit x = 47 * i modulo the width and y = 83 * i modulo the height. Dot 5 on 200 by
    // 150 is at 235 % 200 = 35 and 415 % 150 = 115. Sizes are rounded first, 99.6 to 100 and 10.2
    // to 10, and a side of zero or less counts as 1, which puts that coordinate at 0.
    const std::vector<Row> rows = {
        {{200, 150}, 0, {0, 0}},    {{200, 150}, 1, {47, 83}}, {{200, 150}, 5, {35, 115}},
        {{200, 150}, 69, {43, 27}}, {{0, 0}, 7, {0, 0}},       {{-5, 40}, 3, {0, 9}},
        {{99.6, 10.2}, 3, {41, 9}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OstruneGrainPainter::dotCentre(row.i, row.size), row.centre) << row.i;

    const OstruneGrainPainter grain{QColor(0, 0, 0)};
    const QImage image =
        paintImage({200, 150}, [&](QPainter& p) { grain.paint(p, QSizeF(200, 150)); });
    // A dot on a pixel corner touches the four pixels around it.
    const auto around = [&](QPointF c) {
        int alpha = 0;
        for (int dx : {-1, 0})
            for (int dy : {-1, 0}) {
                // For the centre (47, 83) this looks at columns 46 and 47 and rows 82 and 83 and
                // keeps the largest alpha. The bounds check matters for dots on the image's edge,
                // where some of the four pixels do not exist.
                const QPoint p(int(c.x()) + dx, int(c.y()) + dy);
                if (image.rect().contains(p))
                    alpha = std::max(alpha, qAlpha(image.pixel(p)));
            }
        return alpha;
    };
    EXPECT_GT(around({47, 83}), 0);
    EXPECT_GT(around({35, 115}), 0);
    EXPECT_EQ(around({100, 100}), 0) << "no dot there";
    // Zero size: every dot on the origin, and it still draws.
    const QImage zero = paintImage({4, 4}, [&](QPainter& p) { grain.paint(p, QSizeF(0, 0)); });
    EXPECT_GT(qAlpha(zero.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(zero.pixel(3, 3)), 0);
}

TEST(BeginnerLookPainters, ATallShadowMatchesASmallOneAtItsCornersAndAlongItsEdges) {
    // Drawn at (40, 40) on transparent: a box of w × h, radius 20, blur 44, spread 2.
    const auto shadowOf = [](int w, int h) {
        // The image leaves 40 pixels around the box, enough for the farthest probe, 36 pixels
        // outside it.
        return paintImage(QSize(w + 80, h + 80), [&](QPainter& p) {
            ostrune_look::paintSoftShadow(p, QRectF(40, 40, w, h), 20, QColor(0, 0, 0, 120), 44, 2);
        });
    };
    // Just small enough to be made whole (radius, spread and blur reach 70 from each side), and
    // one stretched from such a small one.
    const QImage small = shadowOf(141, 141);
    // A box of 141 is one pixel more than the 70 needed from both sides. The tall box spans 40 to
    // 640 across and 40 to 1440 down, the small one 40 to 181 both ways; the probe coordinates
    // below follow from these.
    const QImage tall = shadowOf(600, 1400);
    const auto alpha = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); };
    // The distance d counts pixels outside the box from 1. On the near side that is 40 - d, on the
    // far side edge + d - 1, because the pixel at the far edge's coordinate is already outside.
    for (int d : {1, 8, 20, 36}) {
        SCOPED_TRACE(d);
        // The top-left corner's diagonal and the far corner.
        EXPECT_NEAR(alpha(tall, 40 - d, 40 - d), alpha(small, 40 - d, 40 - d), 1);
        EXPECT_NEAR(alpha(tall, 640 + d - 1, 1440 + d - 1), alpha(small, 181 + d - 1, 181 + d - 1),
                    1);
        // Outside the middle of each edge: the small box's edge middle, at the same distance.
        EXPECT_NEAR(alpha(tall, 40 - d, 740), alpha(small, 40 - d, 110), 1);
        EXPECT_NEAR(alpha(tall, 340, 1440 + d - 1), alpha(small, 110, 181 + d - 1), 1);
        // Without this the comparisons above would also hold for two blank images.
        EXPECT_GT(alpha(tall, 40 - d, 740), 0);
    }
    // Nothing inside the box.
    EXPECT_EQ(alpha(tall, 340, 740), 0);
}

TEST(BeginnerLookPainters, CausticBlobsAtTheStartAndNothingOnAnEmptySize) {
    const OstruneCausticsPainter caustics{0.0, QColor(0x65, 0xD7, 0xFF), QColor(0xA7, 0xEC, 0xDB)};
    // Positions are fractions of the width and height. On 800 by 400 the first blob is centred at
    // 0.26 * 800 = 208 and 0.22 * 400 = 88, which are the pixels probed below.
    const auto blobs = caustics.blobs();
    EXPECT_DOUBLE_EQ(blobs[0].x, 0.26);
    EXPECT_DOUBLE_EQ(blobs[0].y, 0.22);
    EXPECT_DOUBLE_EQ(blobs[0].radius, 0.55);
    EXPECT_NEAR(blobs[1].x, 0.83, 1e-12);
    EXPECT_NEAR(blobs[2].y, 0.85, 1e-12);

    // At the first blob's centre only it is there: the accent at opacity 0.04.
    const QSize size(800, 400);
    const QImage image = paintImage(size, [&](QPainter& p) { caustics.paint(p, QSizeF(size)); });
    const QRgb centre = image.pixel(208, 88);
    // An opacity of 0.04 is an alpha of about 10, too coarse to compare the colour exactly, so the
    // next check asks just for the accent's order, more blue than red.
    EXPECT_NEAR(qAlpha(centre), 0.04 * 255, 1.0);
    EXPECT_GT(qBlue(centre), qRed(centre));
    EXPECT_LT(qAlpha(image.pixel(208 + 150, 88)), qAlpha(centre)) << "fading to the rim";
    // The radius is 0.55 of the shorter side, 220 pixels here, so 221 below the centre is just
    // past the rim. Measured against the width it would be 440 and this pixel would be lit.
    EXPECT_EQ(qAlpha(image.pixel(208, 88 + 221)), 0) << "outside every blob";

    // An empty size may come with either side zero or both negative. The image itself keeps its
    // full size, so anything painted by mistake could be seen.
    for (QSizeF empty : {QSizeF(0, 400), QSizeF(800, 0), QSizeF(-1, -1)}) {
        const QImage none = paintImage(size, [&](QPainter& p) { caustics.paint(p, empty); });
        EXPECT_EQ(qAlpha(none.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(none.pixel(208, 88)), 0);
    }
}

TEST_F(BeginnerLookFixture, SurfaceShowsCausticsOnlyInTheDarkAndNotWhileEditing) {
    makeWindow(false, {800, 600});
    auto* surface = new OstruneHomeSurface(*container, nullptr, 16);
    window->layout()->addWidget(surface);
    window->show();
    container->read(reduceMotionProvider.notifier())->set(true);

    // The light surface is its diagonal gradient alone (no dot of the grain falls on the probe).
    const QPoint probe(208, 133);
    const QImage light = renderWidget(surface);
    // The half-pixel inset gives the rectangle the gradient is measured on; the same inset is used
    // in the band test further down.
    const QRectF box = QRectF(surface->box()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPointF d = box.bottomRight() - box.topLeft();
    const QPointF v = QPointF(probe) + QPointF(0.5, 0.5) - box.topLeft();
    // Projects the pixel's centre on the diagonal and divides by its squared length, which gives 0
    // at the top-left corner and 1 at the bottom-right. With d = (100, 50) and v = (50, 25) it is
    // 6250 / 12500 = 0.5.
    const double along = (v.x() * d.x() + v.y() * d.y()) / (d.x() * d.x() + d.y() * d.y());
    EXPECT_FALSE(surface->causticsShown());
    EXPECT_TRUE(near(light.pixelColor(probe), OstruneHomeSurface::backgroundAt(theme(), along), 2))
        << show(light.pixelColor(probe));

    setDark(true);
    // The dark gradient runs straight down, so the share of the height is enough and x plays no
    // part.
    const double down = (probe.y() + 0.5 - box.top()) / box.height();
    const QColor plainDark = OstruneHomeSurface::backgroundAt(theme(), down);
    EXPECT_TRUE(surface->causticsShown());
    const QImage dark = renderWidget(surface);
    EXPECT_FALSE(near(dark.pixelColor(probe), plainDark, 2)) << "the caustics light it";
    EXPECT_GT(dark.pixelColor(probe).blue(), plainDark.blue());

    // Motion is turned on again so that the caustics are running when editing starts; otherwise
    // the stop checked below would prove nothing.
    container->read(reduceMotionProvider.notifier())->set(false);
    EXPECT_TRUE(surface->caustics()->controller()->isAnimating());
    surface->setEditing(true);
    EXPECT_FALSE(surface->caustics()->isVisible());
    EXPECT_FALSE(surface->caustics()->controller()->isAnimating())
        << "no frames for a hidden layer";
    // With the layer hidden the probe returns to the bare gradient, which shows that the caustics
    // made the difference above.
    EXPECT_TRUE(near(renderWidget(surface).pixelColor(probe), plainDark, 2));
    surface->setEditing(false);
    EXPECT_TRUE(surface->caustics()->isVisible());
    EXPECT_TRUE(surface->caustics()->controller()->isAnimating());
    setDark(false);
    EXPECT_FALSE(surface->caustics()->controller()->isAnimating());
}

TEST_F(BeginnerLookFixture, CausticsRunOnTheFrameClockAndStandStillWithReducedMotion) {
    makeWindow(true, {400, 300});
    auto* surface = new OstruneHomeSurface(*container, nullptr, 16);
    window->layout()->addWidget(surface);
    window->show();
    OstruneCaustics* caustics = surface->caustics();
    // A quarter of the cycle in 2750 ms means a full cycle of 11000 ms.
    advance(2750);
    EXPECT_NEAR(caustics->t(), 0.25, 0.01);
    renderWidget(caustics);
    const int draws = caustics->pictureDraws();
    // Thirty frames, each painted: the picture follows t twenty times a second, not sixty.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        renderWidget(caustics);
    }
    // Thirty frames last about half a second, which at twenty pictures a second is about ten. The
    // margin of one either way covers where the count starts within a step.
    EXPECT_GE(caustics->pictureDraws(), draws + 9);
    EXPECT_LE(caustics->pictureDraws(), draws + 11);

    container->read(reduceMotionProvider.notifier())->set(true);
    // Reduced motion puts the time back to 0 rather than freezing it where it was, so the still
    // picture is the same whenever the setting is changed.
    EXPECT_EQ(caustics->t(), 0.0);
    renderWidget(caustics);
    const int still = caustics->pictureDraws();
    frames(20);
    renderWidget(caustics);
    EXPECT_EQ(caustics->pictureDraws(), still) << "a still picture is not drawn again";
    container->read(reduceMotionProvider.notifier())->set(false);
    // Motion resumes on the existing widget; no new surface has to be built.
    frames(2);
    EXPECT_GT(caustics->t(), 0.0);
}

// ---- water

namespace {

// The width is chosen so that W / 4.4 is exactly 100, which puts the wave's extremes on whole
// columns in the amplitude test.
constexpr QSize kWater(440, 134);

// The two colours are picked to be told apart by comparing channels: the accent has more blue than
// green, the second accent more green than blue. The caller sets the lane presences and the
// floaters.
WaterlinePainter water(bool running, std::optional<BeginnerHomeMode> mode, double connected,
                       double value = 0) {
    WaterlinePainter w;
    w.value = value;
    w.running = running;
    w.mode = mode;
    w.accent = QColor(0x00, 0x60, 0xFF);
    w.aqua = QColor(0x00, 0xE0, 0x90);
    w.connected = connected;
    return w;
}

// The surface's height in a column, to a fraction of a pixel: the first covered pixel, less
// its uncovered share.
double surfaceEdge(const QImage& image, int x) {
    // Stops two rows early because the pixel two rows down serves as the fully covered reference.
    // If row 40 has alpha 10 and row 42 has 40, a quarter of the pixel is covered and the edge is
    // at 41 - 0.25 = 40.75. The share is capped at 1 because the water grows fainter with depth. A
    // column without any water gives -1.
    for (int y = 0; y < image.height() - 2; ++y) {
        const int a = qAlpha(image.pixel(x, y));
        if (a == 0)
            continue;
        const double full = qAlpha(image.pixel(x, y + 2));
        return y + 1 - (full > 0 ? std::min(1.0, a / full) : 1.0);
    }
    return -1;
}

}  // namespace

TEST(BeginnerLookWater, AtRestTheSurfacePassesThroughThreeTenthsWithTheWaterBelow) {
    const WaterlinePainter w = water(false, std::nullopt, 0);
    const QImage image = paintImage(kWater, [&](QPainter& p) { w.paint(p, QSizeF(kWater)); });
    // On a height of 134 this is 40.2, so the probe above the surface is row 38 and the one below
    // is row 43.
    const double y0 = 0.3 * kWater.height();
    EXPECT_DOUBLE_EQ(w.surfaceY(0, kWater.width(), kWater.height()), y0);
    EXPECT_EQ(qAlpha(image.pixel(1, int(y0) - 2)), 0) << "the background above";
    // Just below: the accent at the state's water opacity, 3.5 % of the way to the second stop.
    const int y = int(y0) + 3;
    // Row 43's centre is 3.3 pixels below the surface, out of 93.8 pixels of depth. The second
    // gradient stop lies at 0.45 of the depth, so t is about 0.078 and the expected opacity about
    // 0.153, between 0.16 at the surface and 0.42 * 0.16 at that stop.
    const double t = (y + 0.5 - y0) / (kWater.height() - y0) / 0.45;
    const double alpha = 0.16 * (1 - t) + 0.42 * 0.16 * t;
    const QColor below = image.pixelColor(1, y);
    EXPECT_NEAR(below.alphaF(), alpha, 0.02);
    EXPECT_GT(below.blue(), below.green()) << "mostly the accent";
    // A zero size paints nothing.
    const QImage none = paintImage(kWater, [&](QPainter& p) { w.paint(p, QSizeF(0, 134)); });
    EXPECT_EQ(qAlpha(none.pixel(1, 100)), 0);
}

TEST(BeginnerLookWater, AmplitudeGlowAndDotByState) {
    struct Row {
        const char* name;
        bool running;
        std::optional<BeginnerHomeMode> mode;
        double amplitude;
    };
    // The last row shows that running without a beginner mode has an amplitude of its own and
    // falls back neither to the resting value nor to the deep one.
    const std::vector<Row> rows = {
        {"not running", false, std::nullopt, 1.4},
        {"daily", true, BeginnerHomeMode::daily, 3.2},
        {"deep", true, BeginnerHomeMode::deep, 5.0},
        {"no beginner mode", true, std::nullopt, 4.4},
    };
    // At value 0 the crest at W/4.4 and the trough at 3W/4.4 lie 2.088 A apart.
    const int crestX = int(std::lround(kWater.width() / 4.4));
    const int troughX = int(std::lround(3 * kWater.width() / 4.4));
    const double pi = std::numbers::pi;
    // The main wave contributes 1 and -1 at these two columns. The second one, 0.32 as high and
    // with its own wavelength, shifts both a little, so its share is worked out at each column.
    const double span =
        (1 + 0.32 * std::sin(4.6 * pi * 1 / 4.4)) - (-1 + 0.32 * std::sin(4.6 * pi * 3 / 4.4));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WaterlinePainter calm = water(row.running, row.mode, 0);
        EXPECT_EQ(calm.state().amplitude, row.amplitude);
        const QImage image =
            paintImage(kWater, [&](QPainter& p) { calm.paint(p, QSizeF(kWater)); });
        // Image rows count downwards, so the sine's crest is the lower point on screen and the
        // difference comes out negative. For the deep state the span is about 10.4 pixels. The
        // closest amplitudes, 4.4 and 5.0, lie about 1.25 pixels apart, so a tolerance of 0.6
        // still tells them apart.
        const double measured = surfaceEdge(image, troughX) - surfaceEdge(image, crestX);
        EXPECT_NEAR(-measured, span * row.amplitude, 0.6);

        // Glow: nothing above the surface without the connected presence, light there with it.
        const int x = 200;
        // Four pixels above the wave's own height at this column, not above the resting level, so
        // that a crest cannot reach into the probe.
        const int above = int(calm.surfaceY(x, kWater.width(), kWater.height())) - 4;
        EXPECT_EQ(qAlpha(image.pixel(x, above)), 0);
        const WaterlinePainter lit = water(row.running, row.mode, 1);
        const QImage glow = paintImage(kWater, [&](QPainter& p) { lit.paint(p, QSizeF(kWater)); });
        EXPECT_GT(qAlpha(glow.pixel(x, above)), 0);

        // The dot at 0.12 W on the surface, its core in the second accent.
        const QPointF dot = lit.dotCentre(kWater.width(), kWater.height());
        // On this width the dot is at x = 52.8; its height comes from the painter. More green than
        // blue in the core marks the second accent.
        EXPECT_DOUBLE_EQ(dot.x(), 0.12 * kWater.width());
        const QColor core = glow.pixelColor(dot.toPoint());
        EXPECT_GT(core.green(), core.blue()) << show(core);
        EXPECT_GT(core.alpha(), 200);
    }
}

TEST(BeginnerLookWater, FloatersOfTheAiLaneAndWhenTheyShow) {
    const QList<HeroFloater> ai = buildHeroFloaters(LaneScene::ai);
    // Stops the test here on a wrong count, because the loop below uses the same index for the
    // rows and the labels.
    ASSERT_EQ(ai.size(), 4);
    struct Row {
        QString label;
        double size, position, phase, speed, sway, peak, wobble;
    };
    // The rows follow from the index i. Position is (i + 0.5) / 4 and phase is 0.37 * i without
    // its whole part, so the fourth label has 1.11 - 1 = 0.11. Size, speed and sway repeat after
    // three labels, the peak opacity grows by 0.055 a label, and the wobble alternates between two
    // values.
    const std::vector<Row> rows = {
        {"GPT", 15, 0.125, 0.0, 0.85, 6.0, 0.1, 2.5},
        {"Claude", 18, 0.375, 0.37, 0.97, 8.5, 0.155, 4.0},
        {"Gemini", 21, 0.625, 0.74, 1.09, 11.0, 0.21, 2.5},
        {"Grok", 15, 0.875, 0.11, 0.85, 6.0, 0.265, 4.0},
    };
    for (qsizetype i = 0; i < ai.size(); ++i) {
        const Row& row = rows[size_t(i)];
        const HeroFloater& f = ai[i];
        SCOPED_TRACE(row.label.toStdString());
        EXPECT_EQ(f.label, row.label);
        EXPECT_EQ(f.fontSize, row.size);
        EXPECT_NEAR(f.position, row.position, 1e-12);
        EXPECT_NEAR(f.phase, row.phase, 1e-12);
        EXPECT_NEAR(f.speed, row.speed, 1e-12);
        EXPECT_NEAR(f.sway, row.sway, 1e-12);
        EXPECT_NEAR(f.peakOpacity, row.peak, 1e-12);
        EXPECT_NEAR(f.wobble, row.wobble, 1e-12);
        // The label's picture is made when the list is built, so painting a frame does not have to
        // lay out text.
        EXPECT_FALSE(f.picture.isNull());
    }
    EXPECT_EQ(buildHeroFloaters(LaneScene::streaming).size(), 3);
    EXPECT_TRUE(buildHeroFloaters(LaneScene::direct).isEmpty());

    // Under the surface only labels of a present lane are drawn.
    WaterlinePainter w = water(false, std::nullopt, 0, 0.5);
    w.floaters = std::make_shared<const QList<HeroFloater>>(ai);
    // Paints the same water with and without the labels and counts the pixels that differ.
    // Everything else is equal, so a difference can come from the labels alone.
    const auto labelPixels = [&](double presence) {
        w.aiPresence = presence;
        const QImage image = paintImage(kWater, [&](QPainter& p) { w.paint(p, QSizeF(kWater)); });
        const QImage bare = paintImage(kWater, [&](QPainter& p) {
            WaterlinePainter none = w;
            none.floaters.reset();
            none.paint(p, QSizeF(kWater));
        });
        int differing = 0;
        for (int y = 0; y < kWater.height(); ++y)
            for (int x = 0; x < kWater.width(); ++x)
                differing += image.pixel(x, y) != bare.pixel(x, y);
        return differing;
    };
    EXPECT_GT(labelPixels(1.0), 50);
    // A presence of 0.0009 is under the 0.001 from which labels are drawn, so not a single pixel
    // may change.
    EXPECT_EQ(labelPixels(0.0009), 0);
}

// ---- hero

TEST(BeginnerLookHero, StateTable) {
    struct Row {
        const char* name;
        HeroInputs in;
        QString title;
        QString subtitle;
        QList<HeroPill> pills;
        HeroAccent accent;
    };
    const QString idleTitle = QStringLiteral("轻点一个模式，让网络开始流动");
    const QString idleSubtitle = QStringLiteral("选择适合你的水流");
    const QString runTitle = QStringLiteral("你的网络正在流动");
    const QString runSubtitle = QStringLiteral("注入已开始,水位随流量起伏");
    // The healthy input: an answer from Japan, a check that is wanted and a good delay. The
    // variants below change what they need, so a row's result can be traced to that change.
    const auto base = [](bool running, std::optional<BeginnerHomeMode> mode) {
        HeroInputs in;
        in.running = running;
        in.mode = mode;
        in.countryCode = QStringLiteral("jp");
        in.hasIpInfo = true;
        in.checkWanted = true;
        in.delayText = QStringLiteral("很快 · 80 ms");
        return in;
    };
    const QString jp = QStringLiteral("🇯🇵 JP");
    HeroInputs timeout = base(true, BeginnerHomeMode::daily);
    timeout.delayText = QStringLiteral("Timeout");
    // No answer means both that there is no IP info and that there is no country. The two inputs
    // after it start as copies and each change one more flag.
    HeroInputs noAnswer = base(true, BeginnerHomeMode::daily);
    noAnswer.hasIpInfo = false;
    noAnswer.countryCode.reset();
    HeroInputs noAnswerUnwatched = noAnswer;
    noAnswerUnwatched.checkWanted = false;
    HeroInputs stillLooking = noAnswer;
    stillLooking.detectionLoading = true;
    // While running, the error accent has two causes: the delay text Timeout, or no IP info while
    // a check is wanted and none is loading. When not running, the country and delay pills are
    // left out although the input has both values.
    const std::vector<Row> rows = {
        {"not running",
         base(false, std::nullopt),
         idleTitle,
         idleSubtitle,
         {{"状态", "未连接", false}, {"模式", "请选择模式", false}},
         HeroAccent::muted},
        {"daily",
         base(true, BeginnerHomeMode::daily),
         runTitle,
         runSubtitle,
         {{"状态", "已连接", true},
          {"模式", "日常代理", false},
          {"国家", jp, false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::accent},
        {"deep",
         base(true, BeginnerHomeMode::deep),
         runTitle,
         runSubtitle,
         {{"状态", "已连接", true},
          {"模式", "深度代理", false},
          {"国家", jp, false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::accent},
        {"running without a mode",
         base(true, std::nullopt),
         runTitle,
         runSubtitle,
         {{"状态", "已连接", true},
          {"模式", "自定义", false},
          {"国家", jp, false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::accent},
        {"timeout",
         timeout,
         runTitle,
         runSubtitle,
         {{"状态", "连接异常", true},
          {"模式", "日常代理", false},
          {"国家", jp, false},
          {"延迟", "Timeout", false}},
         HeroAccent::error},
        {"no answer, check wanted",
         noAnswer,
         runTitle,
         runSubtitle,
         {{"状态", "连接异常", true},
          {"模式", "日常代理", false},
          {"国家", "未知国家", false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::error},
        {"no answer, nothing checks",
         noAnswerUnwatched,
         runTitle,
         runSubtitle,
         {{"状态", "已连接", true},
          {"模式", "日常代理", false},
          {"国家", "未知国家", false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::accent},
        {"no answer yet, checking",
         stillLooking,
         runTitle,
         runSubtitle,
         {{"状态", "已连接", true},
          {"模式", "日常代理", false},
          {"国家", "未知国家", false},
          {"延迟", "很快 · 80 ms", false}},
         HeroAccent::accent},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeroView v = HeroView::of(row.in);
        EXPECT_EQ(v.title, row.title);
        EXPECT_EQ(v.subtitle, row.subtitle);
        EXPECT_EQ(v.pills, row.pills);
        EXPECT_EQ(v.accent, row.accent);
    }
    // Outside codes: three letters give no flag; an empty one counts as none.
    EXPECT_EQ(HeroView::countryText(QStringLiteral("usa")), QStringLiteral("usa USA"));
    // A null string must not give an empty flag and an empty code; it reads the same as no country
    // at all.
    EXPECT_EQ(HeroView::countryText(QString()), QStringLiteral("未知国家"));
}

TEST(BeginnerLookHero, PresencesEaseSixPercentAndSnapNearTheTarget) {
    struct Row {
        double value, target, next;
    };
    // A step covers 6 % of what is left, so 0.5 towards 1 gives 0.5 + 0.06 * 0.5 = 0.53. A
    // distance under 0.004 jumps to the target: 0.0039 becomes 0, while exactly 0.004 still takes
    // a normal step to 0.00376. Without the jump the value would creep towards the target for a
    // long time.
    const std::vector<Row> rows = {
        {0, 1, 0.06},   {1, 0, 0.94},   {0.5, 1, 0.53},
        {0.9961, 1, 1}, {0.0039, 0, 0}, {0.004, 0, 0.00376},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(HeroPresence::step(row.value, row.target), row.next, 1e-12) << row.value;
}

namespace {

// Presets are keyed by the profile id written as a decimal string, so the lanes take effect when
// currentProfileIdProvider holds the same number.
BeginnerHomeProps lanesOf(qint64 profile, bool ai, bool streaming) {
    BeginnerHomeProps props;
    BeginnerProfilePreset preset;
    preset.lanes = {ProxyLane{.scene = LaneScene::ai, .enable = ai},
                    ProxyLane{.scene = LaneScene::streaming, .enable = streaming}};
    props.profiles.insert(QString::number(profile), preset);
    return props;
}

}  // namespace

TEST_F(BeginnerLookFixture, HeroInTheContainerShowsItsStateAndTheDotTakesTheError) {
    LookState state;
    state.mode = BeginnerHomeMode::daily;
    state.delayText = QStringLiteral("Timeout");
    makeContainer(state);
    makeWindow(false, {520, 360});
    auto* hero = new OstruneConnectionHero(*container);
    window->layout()->addWidget(hero);
    window->show();
    // The delay text is already Timeout, yet the pill says not connected: a timeout counts as an
    // error just while the proxy is running.
    EXPECT_EQ(hero->view().pills.first().value, QStringLiteral("未连接"));
    EXPECT_EQ(hero->statusDot()->targetColor(), theme().inkMuted);
    // All four pill widgets exist from the start. Those the view has no entry for are hidden, so
    // going from two pills to four does not create widgets.
    EXPECT_EQ(hero->pills().size(), 4);
    EXPECT_TRUE(hero->pills()[2]->isHidden());

    setRunning(true);
    EXPECT_EQ(hero->view().pills.first().value, QStringLiteral("连接异常"));
    const QColor error = scheme.color(&ColorRoles::error);
    EXPECT_EQ(hero->statusDot()->targetColor(), error);
    EXPECT_TRUE(hero->statusDot()->glow());
    EXPECT_EQ(hero->pills()[0]->accent(), error);
    EXPECT_FALSE(hero->pills()[3]->isHidden());
    EXPECT_EQ(hero->pills()[3]->pill().value, QStringLiteral("Timeout"));
    // The water keeps the palette's colours.
    EXPECT_EQ(hero->waterPainter().accent, theme().accent);
    // The dot's colour change runs 260 ms.
    EXPECT_NE(hero->statusDot()->shownColor(), error);
    // Longer than the 260 ms of the colour change, so the shown colour has to have arrived at the
    // target.
    advance(300);
    EXPECT_EQ(hero->statusDot()->shownColor(), error);
}

TEST_F(BeginnerLookFixture, HeroEasesLanesAndGlowPerTickAndSwitchesItsPeriod) {
    makeContainer();
    makeWindow(true, {520, 360});
    auto* hero = new OstruneConnectionHero(*container);
    window->layout()->addWidget(hero);
    window->show();
    // The slow period belongs to still water, with no lane shown and nothing running.
    EXPECT_EQ(hero->periodMs(), 14000);
    EXPECT_FALSE(hero->lively());

    container->read(currentProfileIdProvider.notifier())->set(7);
    // The profile was chosen in the line before, and its lanes arrive here. The input changes at
    // once, while the presence waits for the next tick.
    container->read(beginnerHomeProvider.notifier())->set(lanesOf(7, true, false));
    EXPECT_TRUE(hero->inputs().aiLaneOn);
    frames(1);
    EXPECT_NEAR(hero->presence().ai, 0.06, 1e-9);
    EXPECT_EQ(hero->presence().streaming, 0.0);
    EXPECT_TRUE(hero->lively());
    EXPECT_EQ(hero->periodMs(), 7000);
    // Stops here if the painter has no labels, because the next line dereferences the pointer.
    ASSERT_TRUE(hero->waterPainter().floaters);
    EXPECT_EQ(hero->waterPainter().floaters->size(), 4);
    frames(1);
    EXPECT_NEAR(hero->presence().ai, 0.06 + 0.94 * 0.06, 1e-9);
    // From 0 the distance to 1 shrinks by a factor of 0.94 a frame and falls under 0.004 after 90
    // frames, so 120 more are ample for the jump to exactly 1.
    frames(120);
    EXPECT_EQ(hero->presence().ai, 1.0) << "snapped once close";

    // Off again: the labels fade and leave the painter once below 0.001.
    container->read(beginnerHomeProvider.notifier())->set(lanesOf(7, false, false));
    frames(1);
    EXPECT_NEAR(hero->presence().ai, 0.94, 1e-9);
    frames(200);
    EXPECT_EQ(hero->presence().ai, 0.0);
    // Once the lane has faded out the painter holds no list at all, and with neither lanes nor the
    // glow left the water returns to its slow period.
    EXPECT_FALSE(hero->waterPainter().floaters);
    EXPECT_FALSE(hero->lively());
    EXPECT_EQ(hero->periodMs(), 14000);

    // Running: the glow eases in, the water is lively.
    setRunning(true);
    frames(1);
    EXPECT_NEAR(hero->presence().connected, 0.06, 1e-9);
    EXPECT_EQ(hero->periodMs(), 7000);
    EXPECT_TRUE(hero->controller()->isAnimating());
    const double before = hero->controller()->value();
    frames(10);
    // Ten frames of 16 ms are 160 ms, about 0.023 of the fast period. At the slow period it would
    // be about 0.011, which is outside the tolerance, so this also proves that the controller took
    // over the new period.
    EXPECT_NEAR(hero->controller()->value() - before, 160.0 / 7000, 0.004);
}

TEST_F(BeginnerLookFixture, HeroWithReducedMotionStandsStillWithSnappedPresences) {
    makeContainer();
    makeWindow(false, {520, 360});
    // Set before the hero is built, so that it starts out with reduced motion and not with a
    // change to it.
    container->read(reduceMotionProvider.notifier())->set(true);
    container->read(currentProfileIdProvider.notifier())->set(3);
    container->read(beginnerHomeProvider.notifier())->set(lanesOf(3, false, true));
    auto* hero = new OstruneConnectionHero(*container);
    window->layout()->addWidget(hero);
    window->show();
    setRunning(true);
    // The order is AI, streaming, connected. Streaming and connected are at 1 without a single
    // frame having passed.
    EXPECT_EQ(hero->presence(), (HeroPresence{0, 1, 1})) << "at once, without easing";
    frames(30);
    EXPECT_EQ(hero->waterPainter().value, 0.0);
    EXPECT_EQ(hero->waterPainter().connected, 1.0);
    EXPECT_EQ(hero->waterPainter().streamingPresence, 1.0);
    // Running and a lane that is on would make the water lively; reduced motion overrides both.
    EXPECT_FALSE(hero->lively());
    EXPECT_EQ(hero->periodMs(), 14000);
    // The jump works downwards as well: the glow is gone at once.
    setRunning(false);
    EXPECT_EQ(hero->waterPainter().connected, 0.0);
}

// ---- candidate tile and grade badge

TEST_F(BeginnerLookFixture, TileAndBadgeTextsAndColoursByDelay) {
    makeWindow(false);
    const QColor green = QColor::fromRgba(beginner::kDelayGreen);
    const QColor amber = QColor::fromRgba(beginner::kDelayAmber);
    const QColor orange = QColor::fromRgba(beginner::kDelayOrange);
    const QColor error = scheme.color(&ColorRoles::error);
    const QColor variant = scheme.color(&ColorRoles::onSurfaceVariant);
    struct Row {
        std::optional<qint64> delay;
        std::optional<SmartProxyGrade> grade;  // none: the grade of the delay
        QString gradeText;
        QString delayText;
        QColor colour;
    };
    // The bounds belong to the better side: 500 is still C, and 501 is already hidden. A delay of
    // 0 means a test in progress, and no delay at all gets grade C in the neutral colour. The last
    // row passes its own grade, which shows that the grade's text follows the grade while the
    // delay's text and colour follow the delay.
    const std::vector<Row> rows = {
        {0, {}, "A 优秀", "测速中", green},
        {501, {}, "隐藏", "501ms", error},
        {500, {}, "C 可用", "500ms", orange},
        {250, {}, "B 稳定", "250ms", amber},
        {120, {}, "A 优秀", "120ms", green},
        {std::nullopt, {}, "C 可用", "未测", variant},
        {-1, SmartProxyGrade::a, "A 优秀", "Timeout", error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delay ? std::to_string(*row.delay) : std::string("none"));
        const SmartProxyGrade grade = row.grade.value_or(beginner::gradeFromDelay(row.delay));
        const auto* tile = new TargetCandidateTile(
            QStringLiteral("🇯🇵 JP"), QStringLiteral("x"), row.delay, grade, false, [] {},
            QStringLiteral("选择"), window.get());
        const GradeBadgeLook look = tile->painter().badge();
        EXPECT_EQ(look.gradeText, row.gradeText);
        EXPECT_EQ(look.delayText, row.delayText);
        EXPECT_EQ(show(look.delayColor), show(row.colour));
    }
    // The expert bounds: green below 600, amber from, muted for none and 0.
    EXPECT_EQ(beginner::delayColor(scheme, 599), green);
    EXPECT_EQ(beginner::delayColor(scheme, 600), amber);
    EXPECT_EQ(beginner::delayColor(scheme, -5), error);
    // Zero is muted here, while a tile's badge paints the same delay green, so the two colour
    // rules must not be merged.
    EXPECT_EQ(beginner::delayColor(scheme, 0), variant);
    EXPECT_EQ(beginner::delayColor(scheme, std::nullopt), variant);
}

TEST_F(BeginnerLookFixture, TileHitAreasAndASelectedTileTakesNoTap) {
    makeWindow(false, {420, 200});
    int taps = 0;
    auto* open = new TargetCandidateTile(
        QStringLiteral("🇸🇬 SG"), QStringLiteral("group · node"), 88, SmartProxyGrade::a, false,
        [&] { ++taps; }, QStringLiteral("开启护航"));
    auto* chosen = new TargetCandidateTile(
        QStringLiteral("🇸🇬 SG"), QStringLiteral("group · node"), 88, SmartProxyGrade::a, true,
        [&] { ++taps; }, QStringLiteral("开启护航"));
    auto* idle = new TargetCandidateTile(QStringLiteral("🇸🇬 SG"), QString(), 88, SmartProxyGrade::a,
                                         false, {}, QStringLiteral("开启护航"));
    // The casts give the braced list a single element type; three different pointer types would
    // not deduce one.
    for (QWidget* tile :
         {static_cast<QWidget*>(open), static_cast<QWidget*>(chosen), static_cast<QWidget*>(idle)})
        window->layout()->addWidget(tile);
    window->show();
    // The layout has to be applied before the tile's rectangle is read, or the hit areas would be
    // worked out for a size that is not on screen.
    QCoreApplication::processEvents();

    const QRectF bounds(open->rect());
    const TargetCandidateTilePainter painter = open->painter();
    const TileLayout l = painter.layout(bounds);
    struct Row {
        const char* where;
        QPointF point;
        TileHit open;
    };
    // Every area of an open tile except the button counts as the row. The room kept for the shadow
    // belongs to the widget but not to the tile, so a tap there hits nothing.
    const std::vector<Row> rows = {
        {"button", l.trailing.center(), TileHit::action}, {"text", l.text.center(), TileHit::row},
        {"badge", l.badge.center(), TileHit::row},        {"glyph", l.glyph.center(), TileHit::row},
        {"shadow room", QPointF(2, 2), TileHit::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(painter.hitTest(bounds, row.point), row.open) << row.where;
        // The selected tile has a callback and still refuses, while the idle one refuses because
        // it has none: two separate reasons for the same answer.
        EXPECT_EQ(chosen->painter().hitTest(bounds, row.point), TileHit::none) << row.where;
        EXPECT_EQ(idle->painter().hitTest(bounds, row.point), TileHit::none) << row.where;
    }
    EXPECT_LT(l.badge.right(), l.trailing.left());
    EXPECT_LT(l.text.right(), l.badge.left());

    QTest::mouseClick(open, Qt::LeftButton, {}, l.text.center().toPoint());
    QTest::mouseClick(open, Qt::LeftButton, {}, l.trailing.center().toPoint());
    // The row and the button run the same callback, once per click.
    EXPECT_EQ(taps, 2);
    QTest::mouseClick(chosen, Qt::LeftButton, {}, l.text.center().toPoint());
    QTest::mouseClick(chosen, Qt::LeftButton, {},
                      chosen->painter().layout(bounds).trailing.center().toPoint());
    EXPECT_EQ(taps, 2) << "a selected tile cannot be chosen again";
    EXPECT_EQ(chosen->painter().trailingText(), QStringLiteral("已选"));
    EXPECT_EQ(open->painter().trailingText(), QStringLiteral("开启护航"));
    EXPECT_FALSE(chosen->data().tappable);

    // The selected frame: the accent over the panel (dark) or the selected fill (light).
    EXPECT_EQ(chosen->painter().frameFill(), theme().selectedFill);
    EXPECT_EQ(show(chosen->painter().frameBorder()),
              show(ostrune_look::withOpacity(theme().accent, 0.92)));
    // An unselected tile has a fully transparent frame fill, so what lies behind it shows through.
    EXPECT_EQ(open->painter().frameFill().alpha(), 0);
    setDark(true);
    const OstruneTheme d = OstruneTheme::dark();
    // In the dark the accent is blended over the panel colour at 0.18, not painted as a
    // translucent layer of its own.
    EXPECT_EQ(chosen->painter().frameFill(),
              ostrune_look::blendOver(d.panel, ostrune_look::withOpacity(d.accent, 0.18)));
}

TEST_F(BeginnerLookFixture, OutsideTextIsPlainAndCutOnItsLine) {
    makeWindow(false, {300, 120});
    auto* line =
        new OstruneLine([](const QWidget* w) { return AppTheme::of(w).textTheme.bodySmall; });
    window->layout()->addWidget(line);
    window->show();
    line->setColor(Qt::black);
    // The thousand letters cannot fit into a window 300 wide, so the line has to be cut. The line
    // break and the tags check that the text is not read as markup and adds no second line.
    line->setText(QString(1000, QLatin1Char('x')) + QStringLiteral("\n<b>second</b>"));
    QCoreApplication::processEvents();
    const QImage image = renderWidget(line);
    EXPECT_EQ(image.height(), line->sizeHint().height()) << "one line";
    // Ink reaches the right end (the ellipsis) but nothing is drawn below the line.
    int inked = 0;
    // Looks at the last 30 columns over the full height, where a line cut with an ellipsis must
    // still have ink.
    for (int x = image.width() - 30; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            inked += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(inked, 0);
}

// ---- metric cards

TEST(BeginnerLookCards, SpeedPointsKeepTheNewest28AfterTwoFixedPoints) {
    QList<Traffic> thirty;
    // Up is i and down is 2 * i, so a sample's total is 3 * i and a point's y tells which sample
    // it came from.
    for (int i = 0; i < 30; ++i)
        thirty.append(Traffic{double(i), double(2 * i)});
    // Thirty samples give two fixed points and the newest 28, so sample 2, with a total of 6,
    // comes right after the fixed ones and the last point is 87. Five samples give seven points
    // with nothing dropped, and an empty list still gives the two fixed ones.
    const QList<Point> p30 = OstruneNetworkSpeedCard::points(thirty);
    ASSERT_EQ(p30.size(), 30);
    EXPECT_EQ(p30[0].x, 0);
    EXPECT_EQ(p30[1].y, 0);
    EXPECT_EQ(p30[2].x, 2);
    EXPECT_EQ(p30[2].y, 3 * 2) << "the oldest kept sample is the third";
    EXPECT_EQ(p30.last().x, 29);
    EXPECT_EQ(p30.last().y, 3 * 29);
    const QList<Point> p5 = OstruneNetworkSpeedCard::points(thirty.mid(0, 5));
    ASSERT_EQ(p5.size(), 7);
    EXPECT_EQ(p5[2].y, 0);
    EXPECT_EQ(p5[6].y, 12);
    EXPECT_EQ(OstruneNetworkSpeedCard::points({}).size(), 2);
}

TEST(BeginnerLookCards, DetectionCardByStateOfTheCheck) {
    const IpInfo jp{QStringLiteral("1.1.1.1"), QStringLiteral("jp")};
    const IpInfo three{QStringLiteral("1.1.1.1"), QStringLiteral("usa")};
    struct Row {
        const char* name;
        NetworkDetectionState state;
        QString title;
        QString status;
        bool spinner;
    };
    // A known answer wins over a check in progress, so the card does not flicker to unknown while
    // it checks again. The spinner needs both a running check and no answer.
    const std::vector<Row> rows = {
        {"timed out", {false, std::nullopt}, "未知", "检测超时", false},
        {"checking", {true, std::nullopt}, "未知", "正在检测", true},
        {"answer", {false, jp}, "🇯🇵 JP", "国家检测正常", false},
        {"answer while a new check runs", {true, jp}, "🇯🇵 JP", "国家检测正常", false},
        {"three letters", {false, three}, "usa USA", "国家检测正常", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DetectionCardView v = DetectionCardView::of(row.state);
        EXPECT_EQ(v.title, row.title);
        EXPECT_EQ(v.status, row.status);
        EXPECT_EQ(v.spinner, row.spinner);
    }
}

TEST(BeginnerLookCards, TrafficCardQuotaAndLocalTotals) {
    // The expected texts go through the same formatter as the card, so the rows test the sums and
    // the choice of text, not how a number of bytes is written.
    const auto text = [](double bytes) { return TrafficShowExt::show(NumExt::traffic(bytes)); };
    const Traffic local{1024, 3072};
    struct Row {
        const char* name;
        std::optional<SubscriptionInfo> info;
        TrafficCardView view;
    };
    // The quota row leaves 1600 - (100 + 300) = 1200, a share of 0.75. Using 1700 of 1600 is held
    // at 0 instead of going negative. A subscription without a total is treated like no profile:
    // the card shows the local sum 1024 + 3072 = 4096 and no bar.
    const std::vector<Row> rows = {
        {"quota",
         SubscriptionInfo{.upload = 100, .download = 300, .total = 1600},
         {"套餐余量", text(1200), "总量 " + text(1600), true, 0.75}},
        {"used beyond the total",
         SubscriptionInfo{.upload = 900, .download = 800, .total = 1600},
         {"套餐余量", text(0), "总量 " + text(1600), true, 0.0}},
        {"no quota reported",
         SubscriptionInfo{},
         {"本机流量", text(4096), "上行 " + text(1024) + " · 下行 " + text(3072), false, 0.0}},
        {"no profile",
         std::nullopt,
         {"本机流量", text(4096), "上行 " + text(1024) + " · 下行 " + text(3072), false, 0.0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TrafficCardView::of(row.info, local), row.view) << row.name;
}

TEST_F(BeginnerLookFixture, CardsFollowTheirStateAndOnlyTheTrafficCardTakesATap) {
    makeContainer();
    makeWindow(false, {640, 420});
    int taps = 0;
    auto* speed = new OstruneNetworkSpeedCard(*container);
    auto* country = new OstruneNetworkDetectionCard(*container);
    auto* traffic = new OstruneTrafficUsageCard(*container, [&] { ++taps; });
    auto* still = new OstruneTrafficUsageCard(*container, {});
    for (QWidget* w : {static_cast<QWidget*>(speed), static_cast<QWidget*>(country),
                       static_cast<QWidget*>(traffic), static_cast<QWidget*>(still)})
        window->layout()->addWidget(w);
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(country->height(), 92);
    EXPECT_EQ(country->view().title, QStringLiteral("🇯🇵 JP"));

    container->read(trafficsProvider.notifier())->addTraffic(Traffic{2048, 1024});
    // Two fixed points and the one sample just added.
    EXPECT_EQ(speed->chart()->points().size(), 3);
    EXPECT_EQ(speed->speedLine()->text(), TrafficExt::speedText(Traffic{2048, 1024}));

    container->read(networkDetectionProvider.notifier())
        ->set(NetworkDetectionState{true, std::nullopt});
    EXPECT_EQ(country->view().status, QStringLiteral("正在检测"));

    EXPECT_EQ(traffic->view().title, QStringLiteral("本机流量"));
    // Without a quota there is no share to show, so the bar is hidden.
    EXPECT_TRUE(traffic->bar()->isHidden());
    QTest::mouseClick(traffic->panel(), Qt::LeftButton, {}, traffic->panel()->rect().center());
    QTest::mouseClick(still->panel(), Qt::LeftButton, {}, still->panel()->rect().center());
    // Both traffic cards were clicked, but the second one was built with an empty callback, so one
    // tap is counted.
    EXPECT_EQ(taps, 1);
}

// ---- pictures kept for the process

namespace {

// The colour of the most opaque pixel: the ink of a line of text.
QColor inkOf(const QImage& image) {
    // Starts fully transparent, so a blank image returns alpha 0 and fails any comparison with an
    // ink. At the edges of letters the ink is thinned by antialiasing, which is why the most
    // opaque pixel is taken.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > best.alpha())
                best = QColor::fromRgba(image.pixel(x, y));
    return best;
}

}  // namespace

TEST_F(BeginnerLookFixture, SurfaceBackgroundIsDrawnInBandsKeptAcrossSurfaces) {
    // A size no other test uses, so the first surface finds nothing kept.
    const QSize size(517, 389);
    makeWindow(false, size);
    container->read(reduceMotionProvider.notifier())->set(true);
    // The surface is placed by hand and stays out of the window's layout, so that it has exactly
    // the size under test and several of them can lie on top of one another.
    const auto makeSurface = [&] {
        auto* surface = new OstruneHomeSurface(*container, nullptr, 16, false, window.get());
        surface->setGeometry(QRect(QPoint(), size));
        // The gradient alone: the grain's dots would sit on some probes.
        for (QWidget* layer : surface->findChildren<QWidget*>())
            layer->hide();
        surface->show();
        return surface;
    };
    window->show();
    OstruneHomeSurface* first = makeSurface();
    const QImage drawn = renderWidget(first);
    // Bands are 64 pixels high and the last one may be shorter, so the division rounds up: (389 +
    // 63) / 64 = 7.
    EXPECT_EQ(first->backgroundBandsMade(), (size.height() + 63) / 64);
    const QRectF box = QRectF(first->box()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPointF d = box.bottomRight() - box.topLeft();
    // Rows on both sides of band edges: a band drawn at the wrong height shows as a step.
    for (int y : {40, 63, 64, 127, 128, 250, 320}) {
        // The rows 63 and 64 as well as 127 and 128 are the two sides of a band edge. All of them
        // must follow the one gradient over the whole height.
        const QPoint probe(260, y);
        const QPointF v = QPointF(probe) + QPointF(0.5, 0.5) - box.topLeft();
        const double along = (v.x() * d.x() + v.y() * d.y()) / (d.x() * d.x() + d.y() * d.y());
        EXPECT_TRUE(
            near(drawn.pixelColor(probe), OstruneHomeSurface::backgroundAt(theme(), along), 2))
            << y << " " << show(drawn.pixelColor(probe));
    }

    OstruneHomeSurface* second = makeSurface();
    EXPECT_EQ(renderWidget(second), drawn);
    // Zero bands made and an equal image together show that the second surface used the pictures
    // the first one had left.
    EXPECT_EQ(second->backgroundBandsMade(), 0) << "the same size and look come from the cache";

    // Only the exposed bands of a new size are drawn.
    OstruneHomeSurface* third = makeSurface();
    third->setGeometry(QRect(QPoint(), size + QSize(3, 0)));
    QImage top(third->size(), QImage::Format_ARGB32);
    third->render(&top, {}, QRegion(0, 0, third->width(), 100), QWidget::DrawChildren);
    // The region ends at row 100, so it touches the bands 0 to 63 and 64 to 127 and no others.
    // Three more pixels of width make this a size that has nothing kept.
    EXPECT_EQ(third->backgroundBandsMade(), 2);

    // Another look is another picture.
    setDark(true);
    // Editing keeps the caustics hidden, which the dark theme would otherwise show, so the probe
    // below sees the gradient alone.
    second->setEditing(true);
    const QImage dark = renderWidget(second);
    EXPECT_GT(second->backgroundBandsMade(), 0);
    const double down = (200 + 0.5 - box.top()) / box.height();
    EXPECT_TRUE(near(dark.pixelColor(260, 200), OstruneHomeSurface::backgroundAt(theme(), down), 2))
        << show(dark.pixelColor(260, 200));
}

TEST_F(BeginnerLookFixture, PanelPicturesAreSharedByDecorationAndSize) {
    makeWindow(false, {400, 300});
    const QSize size(233, 147);
    // Panels made here differ in nothing, so the second one must be able to use the first one's
    // picture.
    const auto makePanel = [&] {
        auto* panel = new OstrunePanel(nullptr, false, false, {}, {}, window.get());
        panel->setGeometry(QRect(QPoint(), size));
        panel->show();
        return panel;
    };
    window->show();
    OstrunePanel* first = makePanel();
    const QImage idle = renderWidget(first);
    // The first panel had to make its own picture. The size is an unusual one because a picture
    // kept from an earlier test would turn this count into 0.
    EXPECT_EQ(first->picturesMade(), 1);
    const QPoint centre(size.width() / 2, size.height() / 2);
    EXPECT_TRUE(near(idle.pixelColor(centre), PanelDecoration::of(theme(), false, false).fill, 2))
        << show(idle.pixelColor(centre));

    OstrunePanel* second = makePanel();
    EXPECT_EQ(renderWidget(second), idle);
    EXPECT_EQ(second->picturesMade(), 0);

    // Once a change has run, the panel shows its new decoration, not the kept idle picture.
    second->setActive(true);
    // Waits a little beyond the change's duration, so the render below shows the settled look and
    // not a step on the way.
    advance(OstrunePanel::kChangeMs + 40);
    const QImage active = renderWidget(second);
    EXPECT_EQ(second->picturesMade(), 1);
    // A faint fill: its colour survives premultiplying only roughly.
    const QColor activeFill = PanelDecoration::of(theme(), true, false).fill;
    EXPECT_NEAR(active.pixelColor(centre).alpha(), activeFill.alpha(), 1);
    // The fill's alpha is 15, so one step of a premultiplied channel is worth 255 / 15 = 17
    // levels. A tolerance of 24 allows for one such step.
    EXPECT_TRUE(near(active.pixelColor(centre), activeFill, 24)) << show(active.pixelColor(centre));
    setDark(true);
    // The first panel is still idle; it must follow the theme and not show the light picture kept
    // for the same size.
    EXPECT_TRUE(near(renderWidget(first).pixelColor(centre),
                     PanelDecoration::of(OstruneTheme::dark(), false, false).fill, 2));
}

TEST_F(BeginnerLookFixture, PicturesOfASizeAWidgetLeftAreDropped) {
    makeWindow(false, {600, 500});
    container->read(reduceMotionProvider.notifier())->set(true);
    // Sizes no other test uses: a layout passing through one and settling on the other.
    const QSize passing(251, 137);
    const QSize settled(251, 163);
    const auto makePanel = [&](QSize size) {
        auto* panel = new OstrunePanel(nullptr, false, false, {}, {}, window.get());
        panel->setGeometry(QRect(QPoint(), size));
        panel->show();
        return panel;
    };
    const auto makeSurface = [&](QSize size) {
        auto* surface = new OstruneHomeSurface(*container, nullptr, 16, false, window.get());
        surface->setGeometry(QRect(QPoint(), size));
        surface->show();
        return surface;
    };
    window->show();

    // Rendered once at each size, because it is the rendering that makes and keeps a picture. That
    // accounts for the two pictures expected below.
    OstrunePanel* moving = makePanel(passing);
    renderWidget(moving);
    moving->setGeometry(QRect(QPoint(), settled));
    const QImage settledLook = renderWidget(moving);
    EXPECT_EQ(moving->picturesMade(), 2);
    OstrunePanel* later = makePanel(settled);
    EXPECT_EQ(renderWidget(later), settledLook);
    EXPECT_EQ(later->picturesMade(), 0) << "the size shown now stays kept";
    OstrunePanel* other = makePanel(passing);
    const QImage passingLook = renderWidget(other);
    // If the picture of the passing size had stayed, this count would be 0. Dropping it keeps a
    // resize from leaving a picture behind for each size on the way.
    EXPECT_EQ(other->picturesMade(), 1) << "the size left behind was dropped";
    const QPoint centre(passing.width() / 2, passing.height() / 2);
    EXPECT_TRUE(
        near(passingLook.pixelColor(centre), PanelDecoration::of(theme(), false, false).fill, 2))
        << show(passingLook.pixelColor(centre));

    const QSize wide(533, 211);
    OstruneHomeSurface* surface = makeSurface(wide);
    // The same for the surface's bands: drawn at the wide size, then at one 40 pixels narrower,
    // after which the wide bands must be gone.
    renderWidget(surface);
    surface->setGeometry(QRect(QPoint(), wide - QSize(40, 0)));
    renderWidget(surface);
    OstruneHomeSurface* again = makeSurface(wide);
    renderWidget(again);
    // All the bands are drawn anew, (211 + 63) / 64 = 4 of them.
    EXPECT_EQ(again->backgroundBandsMade(), (wide.height() + 63) / 64);
}

TEST_F(BeginnerLookFixture, LineKeepsItsStyleAndSizeUntilTextColourOrThemeChange) {
    makeWindow(false, {300, 120});
    // The style function reads the theme through the widget it is given, so the line has to run it
    // again after a theme change; a kept style would go on using the old ink.
    auto* line = new OstruneLine([](const QWidget* w) {
        TextStyle s = AppTheme::of(w).textTheme.titleLarge;
        s.color = OstruneTheme::of(w).ink;
        return s;
    });
    window->layout()->addWidget(line);
    window->show();
    line->setText(QStringLiteral("MM"));
    const int narrow = line->sizeHint().width();
    EXPECT_TRUE(near(inkOf(renderWidget(line)), theme().ink, 40))
        << show(inkOf(renderWidget(line)));
    line->setText(QStringLiteral("MMMMMMMM"));
    // Eight letters are four times as wide as two. Asking for more than three times allows for a
    // fixed part in the width and still fails if the old size was kept.
    EXPECT_GT(line->sizeHint().width(), narrow * 3);
    setDark(true);
    // The text has not changed since the last render, so a new ink here shows that the theme
    // change alone is enough to drop the kept style.
    EXPECT_TRUE(near(inkOf(renderWidget(line)), OstruneTheme::dark().ink, 40))
        << show(inkOf(renderWidget(line)));
    // A colour set on the line wins over the one from the style function.
    line->setColor(QColor(0xFF, 0, 0));
    EXPECT_TRUE(near(inkOf(renderWidget(line)), QColor(0xFF, 0, 0), 40))
        << show(inkOf(renderWidget(line)));
}
