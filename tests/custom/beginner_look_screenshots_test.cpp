// The beginner home's look in real windows under Xvfb, light and dark, saved under
// <build>/screenshots/custom/ for people to look at; a few pixels are checked on the way.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <memory>
#include <vector>

#include "beginner_look_fixture.h"
#include "custom/ui/home/connection_hero.h"
#include "custom/ui/home/metric_cards.h"
#include "custom/ui/home/waterline_painter.h"
#include "custom/ui/look/brand_header.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/home_surface.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/look/primary_action.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "screenshots.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The name ends up in two places, the generated test's suffix and the saved file's name, so it has
// to be unique among the modes and hold just letters, digits or underscores.
struct LookMode {
    const char* name;
    bool dark;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookMode; otherwise a failure prints the parameter as raw bytes.
void PrintTo(const LookMode& mode, std::ostream* os) {
    *os << mode.name;
}

// The label starts without a parent, so the caller has to hand it on to a layout or a panel. The
// ink is copied from the theme here and does not follow a later theme change.
QLabel* lookCaption(const QString& text, const OstruneTheme& theme) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.inkMuted);
    label->setPalette(palette);
    return label;
}

class BeginnerLookScreenshotsTest : public BeginnerLookFixture,
                                    public ::testing::WithParamInterface<LookMode> {
protected:
    bool dark() const { return GetParam().dark; }
    // In the dark run "surface" becomes "surface_dark", so the two modes do not overwrite each
    // other's picture.
    QString name(const char* what) const {
        return QStringLiteral("%1_%2").arg(what, GetParam().name);
    }
    // The window painted in the palette's canvas, as the surface would be.
    void canvas() {
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, theme().canvas);
        window->setPalette(palette);
    }
    QImage shoot() {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns an image.
        EXPECT_TRUE(showAndWaitExposed(window.get()));
        QCoreApplication::processEvents();
        return grabFromScreen(window.get());
    }
};

}  // namespace

TEST_P(BeginnerLookScreenshotsTest, GlyphSheet) {
    makeWindow(dark(), {760, 190});
    canvas();
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // The cast is not checked at run time: it relies on makeWindow installing a QVBoxLayout, and
    // is needed because QLayout itself has no addLayout.
    static_cast<QVBoxLayout*>(window->layout())->setContentsMargins(12, 12, 12, 12);
    static_cast<QVBoxLayout*>(window->layout())->addLayout(grid);
    int column = 0;
    for (OstruneGlyphType type : enumValues<OstruneGlyphType>()) {
        // One column per enum value: the name, then the glyph inactive at phase 0.3, then active
        // at phase 0.8. Without an own colour the glyph takes the theme's colour for its state.
        grid->addWidget(lookCaption(enumName(type), theme()), 0, column, Qt::AlignHCenter);
        grid->addWidget(new OstruneGlyph(type, 40, std::nullopt, false, 0.3), 1, column,
                        Qt::AlignHCenter);
        grid->addWidget(new OstruneGlyph(type, 40, std::nullopt, true, 0.8), 2, column,
                        Qt::AlignHCenter);
        ++column;
    }
    const QImage image = shoot();
    EXPECT_FALSE(saveScreenshot("custom", name("glyph_sheet"), image).isEmpty());
}

TEST_P(BeginnerLookScreenshotsTest, SurfaceWithHeaderHeroAndCards) {
    LookState state;
    state.mode = BeginnerHomeMode::daily;
    state.delayText = QStringLiteral("很快 · 86 ms");
    makeContainer(state);
    makeWindow(dark(), {1000, 760});
    // Reduced motion is set before the widgets exist, so the hero's presences jump to their
    // targets and the moving layers stand at time 0; the picture does not depend on when it is
    // grabbed.
    container->read(reduceMotionProvider.notifier())->set(true);
    container->read(trafficsProvider.notifier())->set(FixedList<Traffic>(30));
    // The residues repeat after 7 and 11 samples, so the two series do not rise and fall together.
    // Sample 3 is 3000 up and 30000 + 9000 * 4 = 66000 down, since 15 % 11 is 4.
    for (int i = 0; i < 30; ++i)
        container->read(trafficsProvider.notifier())
            ->addTraffic(Traffic{1000.0 * (i % 7), 30000.0 + 9000 * ((i * 5) % 11)});
    container->read(totalTrafficProvider.notifier())->set(Traffic{3.2e8, 1.9e9});
    setRunning(true);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new OstruneBrandHeader);
    layout->addWidget(new OstruneConnectionHero(*container));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards->addWidget(new OstruneNetworkSpeedCard(*container), 2);
    auto* right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(new OstruneNetworkDetectionCard(*container));
    right->addWidget(new OstruneTrafficUsageCard(*container, [] {}));
    cards->addLayout(right, 1);
    layout->addLayout(cards);
    layout->addStretch(1);
    auto* surface = new OstruneHomeSurface(*container, column, 18);
    window->layout()->addWidget(surface);
    canvas();
    advance(600);
    const QImage image = shoot();
    // Reduced motion stops the caustics but does not hide them, so the layer's presence still
    // depends on the dark mode here.
    EXPECT_EQ(surface->causticsShown(), dark());
    EXPECT_FALSE(saveScreenshot("custom", name("surface"), image).isEmpty());
}

TEST_P(BeginnerLookScreenshotsTest, PanelsActionsAndTiles) {
    makeWindow(dark(), {720, 520});
    canvas();
    auto* layout = static_cast<QVBoxLayout*>(window->layout());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* panels = new QHBoxLayout;
    // Active together with alternate is left out because PanelDecoration gives it the same look as
    // active alone.
    const struct {
        const char* label;
        bool active;
        bool alternate;
    } panelStates[] = {
        {"normal", false, false}, {"alternate", false, true}, {"active", true, false}};
    for (const auto& s : panelStates) {
        auto* panel = new OstrunePanel(lookCaption(QString::fromLatin1(s.label), theme()), s.active,
                                       s.alternate, {18, 18, 18, 18}, [] {});
        // The active shadow has blur 28 and spread -4, which add up to these 24. All three panels
        // get the same margin, so their boxes line up although two of them have a transparent
        // shadow.
        panel->setShadowMargin(24);
        panel->setFixedHeight(110);
        panels->addWidget(panel);
    }
    layout->addLayout(panels);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new OstrunePrimaryAction(
        false, [] {}, OstruneGlyphType::daily, QStringLiteral("开启日常代理")));
    actions->addWidget(new OstrunePrimaryAction(
        true, [] {}, OstruneGlyphType::deep, QStringLiteral("深度代理运行中")));
    // An empty callback is what disables an action, so this one shows the muted content colour.
    actions->addWidget(
        new OstrunePrimaryAction(false, {}, OstruneGlyphType::custom, QStringLiteral("请稍候")));
    layout->addLayout(actions);
    layout->addWidget(new TargetCandidateTile(
        QStringLiteral("🇯🇵 JP"),
        QStringLiteral("锁定此国家·智能护航：节点或厂商异常时自动换同国家其他线路 · 可用 6 个 · "
                       "最快 Tokyo-03"),
        86, SmartProxyGrade::a, true, [] {}, QStringLiteral("开启护航")));
    layout->addWidget(new TargetCandidateTile(
        QStringLiteral("🇸🇬 SG"), QStringLiteral("Proxy · 同国家优先"), 260, SmartProxyGrade::c,
        false, [] {}, QStringLiteral("设为备用")));
    // Stress case: 300 letters and a line break in the title, a delay of -1, which reads as
    // Timeout, and no callback. The grade is passed apart from the delay, so A can stand beside
    // the timeout.
    layout->addWidget(new TargetCandidateTile(
        QString(300, QLatin1Char('N')) + QStringLiteral("\nsecond line"), QStringLiteral("Proxy"),
        -1, SmartProxyGrade::a, false, {}, QStringLiteral("设为备用")));
    layout->addWidget(new TargetCandidateTile(
        QStringLiteral("usa"), QStringLiteral("Proxy"), std::nullopt, SmartProxyGrade::c, false,
        [] {}, QStringLiteral("选择")));
    layout->addStretch(1);
    advance(400);
    const QImage image = shoot();
    EXPECT_FALSE(saveScreenshot("custom", name("panels_actions_tiles"), image).isEmpty());
}

TEST_P(BeginnerLookScreenshotsTest, HeroStatesAndWaterAtTwoTimes) {
    makeWindow(dark(), {1080, 760});
    canvas();
    auto* grid = new QGridLayout;
    static_cast<QVBoxLayout*>(window->layout())->setContentsMargins(10, 10, 10, 10);
    static_cast<QVBoxLayout*>(window->layout())->addLayout(grid);
    struct HeroCase {
        const char* label;
        bool running;
        std::optional<BeginnerHomeMode> mode;
        QString delay;
    };
    const std::vector<HeroCase> cases = {
        {"not running", false, std::nullopt, QStringLiteral("未测试")},
        {"daily", true, BeginnerHomeMode::daily, QStringLiteral("很快 · 72 ms")},
        {"deep", true, BeginnerHomeMode::deep, QStringLiteral("可用 · 210 ms")},
        {"running, timeout", true, std::nullopt, QStringLiteral("Timeout")},
    };
    std::vector<std::unique_ptr<rx::Container>> containers;
    int index = 0;
    for (const HeroCase& c : cases) {
        // A container per hero lets four states share one window; the overrides pin the mode, the
        // delay text and the detected country.
        auto made = std::make_unique<rx::Container>(std::vector<rx::Override>{
            beginnerActiveModeProvider.overrideWithValue(c.mode),
            beginnerActiveDelayTextProvider.overrideWithValue(c.delay),
            networkDetectionProvider.overrideWithState(NetworkDetectionState{
                false, IpInfo{QStringLiteral("1.2.3.4"), QStringLiteral("sg")}}),
            checkIpProvider.overrideWithValue(VM3<bool, qint64, bool>{true, 0, true}),
        });
        made->read(reduceMotionProvider.notifier())->set(true);
        made->read(currentProfileIdProvider.notifier())->set(1);
        BeginnerHomeProps props;
        // The key has to match the current profile id set above, 1, or the lanes are not found. By
        // index, the AI lane is on for cases 1 and 3, streaming for case 2, and case 0 has
        // neither.
        props.profiles.insert(
            QStringLiteral("1"),
            BeginnerProfilePreset{
                .lanes = {ProxyLane{.scene = LaneScene::ai, .enable = index % 2 == 1},
                          ProxyLane{.scene = LaneScene::streaming, .enable = index == 2}}});
        made->read(beginnerHomeProvider.notifier())->set(props);
        if (c.running)
            made->read(runTimeProvider.notifier())->set(1000);
        auto* hero = new OstruneConnectionHero(*made);
        hero->setFixedWidth(520);
        grid->addWidget(hero, index / 2, index % 2);
        containers.push_back(std::move(made));
        ++index;
    }
    const QImage heroes = shoot();
    EXPECT_FALSE(saveScreenshot("custom", name("hero_states"), heroes).isEmpty());
    // The heroes were built on containers that are local to this test, while the window belongs to
    // the fixture and would outlive them. Dropping the window here destroys the heroes first.
    window.reset();

    // The water alone in the four states at t = 0 and t = 0.25, with the glow and every label.
    const OstruneTheme t = OstruneTheme::ofScheme(lookScheme(dark()));
    QList<QImage> frames[2];
    QStringList captions[2];
    auto floaters = std::make_shared<QList<HeroFloater>>(buildHeroFloaters(LaneScene::ai));
    *floaters += buildHeroFloaters(LaneScene::streaming);
    for (const HeroCase& c : cases) {
        // The number picks both the time and the list: 0 gives t = 0, 1 gives t = 0.25. Each list
        // thus ends up with one frame per state, in the order of the cases.
        for (int at : {0, 1}) {
            const double value = at * 0.25;
            WaterlinePainter w;
            w.value = value;
            w.running = c.running;
            w.mode = c.mode;
            w.accent = t.accent;
            w.aqua = t.aqua;
            w.floaters = floaters;
            // The labels are fully present in all four states so that they can be compared, while
            // the glow's presence stays 0 for the state that is not running.
            w.aiPresence = 1;
            w.streamingPresence = 1;
            w.connected = c.running ? 1 : 0;
            QImage frame(QSize(420, 134), QImage::Format_ARGB32);
            // The palette's panelAlt is translucent, with alpha 204. Setting the top byte keeps
            // its colour and makes the frame opaque, so the water is seen on a solid ground.
            frame.fill(t.panelAlt.rgba() | 0xFF000000);
            QPainter p(&frame);
            w.paint(p, QSizeF(frame.size()));
            // The painter has to be finished before the frame is copied into the list, so that the
            // copy can share the finished pixels.
            p.end();
            frames[at] << frame;
            captions[at]
                << QStringLiteral("%1, t = %2").arg(QString::fromLatin1(c.label)).arg(value);
        }
    }
    EXPECT_FALSE(
        saveScreenshot("custom", name("water_t0"), strip(frames[0], captions[0])).isEmpty());
    EXPECT_FALSE(
        saveScreenshot("custom", name("water_t025"), strip(frames[1], captions[1])).isEmpty());
}

// The last argument turns the mode's name into the test's suffix, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Modes, BeginnerLookScreenshotsTest,
                         ::testing::Values(LookMode{"light", false}, LookMode{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });
