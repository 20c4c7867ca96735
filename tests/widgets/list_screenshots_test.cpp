// A settings page, the three dialogs and an open container half way, in real windows in light
// and dark, saved to <build>/screenshots/list/ for people to look at; a few pixels are checked
// against the scheme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "models/theme_props.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "virtual_scheduler.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/add_dialog.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/transition/open_container.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

struct Theme {
    const char* name;
    bool dark;
};

QLabel* label(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A page in one colour with its title, so the container's content is easy to see.
QWidget* filledPage(QColor colour) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, colour);
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->addWidget(label(QStringLiteral("Theme")));
    column->addStretch();
    return page;
}

class ListScreenshots : public ::testing::TestWithParam<Theme> {
protected:
    test::VirtualScheduler clock;
    rx::Container container{{viewSizeProvider.overrideWithState(QSizeF(420, 760))}};
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* navigator = new Navigator;
    ColorScheme scheme;
    ListItem* openRow = nullptr;
    QList<DecorationListItem*> decorated;

    void SetUp() override {
        globalState().setContainer(&container);
        scheme = ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor),
                                       GetParam().dark ? Brightness::dark : Brightness::light,
                                       DynamicSchemeVariant::content);
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, scheme.color(&ColorRoles::surface));
        palette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(navigator);
        window->resize(420, 760);
        Navigator::setApplicationRoot(navigator);
        (void)navigator->push<int>(new CommonRoute([this] { return settingsPage(); }));
        ASSERT_TRUE(test::showAndWaitExposed(window.get()));
        clock.advance(400ms);
    }
    void TearDown() override {
        window.reset();
        Navigator::setApplicationRoot(nullptr);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalState().setContainer(nullptr);
    }
    QString name(const char* what) const {
        return QStringLiteral("%1_%2").arg(what, GetParam().name);
    }
    QImage shot(const char* what) {
        const QImage image = test::grabFromScreen(window.get());
        EXPECT_FALSE(test::saveScreenshot("list", name(what), image).isEmpty());
        return image;
    }

    QWidget* settingsPage() {
        const auto text = [](const std::optional<QString>& v) {
            return v.value_or(QStringLiteral("Default"));
        };
        openRow = new ListItem(ListItemProps{.leading = nullptr,
                                             .title = label(QStringLiteral("Theme")),
                                             .subtitle = label(QStringLiteral("Colours and text"))},
                               OpenDelegate{.page = [this] {
                                   return filledPage(scheme.color(&ColorRoles::primaryContainer));
                               }});
        QList<QWidget*> views = generateSection(
            {new ListItem(ListItemProps{.title = label(QStringLiteral("Allow LAN")),
                                        .subtitle = label(QStringLiteral("Accept other devices"))},
                          SwitchDelegate{.value = true}),
             new ListItem(ListItemProps{.title = label(QStringLiteral("Mixed port")),
                                        .subtitle = label(QStringLiteral("7890"))},
                          InputDelegate{.title = QStringLiteral("Mixed port"),
                                        .value = QStringLiteral("7890")}),
             new ListItem(ListItemProps{.title = label(QStringLiteral("User agent")),
                                        .subtitle = label(QStringLiteral("Default"))},
                          OptionsDelegate<QString>{.title = QStringLiteral("User agent"),
                                                   .options = {std::nullopt},
                                                   .textBuilder = text}),
             openRow},
            true, QStringLiteral("General"));
        views.append(generateSectionV2(
            {new ListItem(
                 ListItemProps{.title = label(QStringLiteral("Log level")), .onTap = [] {}}),
             new ListItem(
                 ListItemProps{.title = label(QStringLiteral("Keep alive")), .onTap = [] {}})},
            QStringLiteral("Core")));
        QList<QWidget*> rules;
        for (const char* rule :
             {"DOMAIN,a.com,DIRECT", "DOMAIN-SUFFIX,b.org,PROXY", "MATCH,PROXY"}) {
            decorated.append(new DecorationListItem(DecorationListItemProps{
                .title = label(QString::fromLatin1(rule)), .onPressed = [] {}}));
            rules.append(decorated.back());
        }
        views.append(generateSectionV3(rules, QStringLiteral("Rules")));
        return generateListView(views);
    }
};

TEST_P(ListScreenshots, SettingsPageWithThreeKindsOfSection) {
    const QImage image = shot("settings_page");
    DecorationListItem* middle = decorated[1];
    const QPoint inside = middle->card()->mapTo(window.get(), QPoint(6, 6));
    const QColor expected =
        CommonCardColors::resolve(scheme.roles, CommonCardType::filled, false, false, true, false)
            .background;
    EXPECT_EQ(image.pixelColor(inside).rgb(), expected.rgb()) << "a square middle corner";
    const QPoint corner = decorated[0]->card()->mapTo(window.get(), QPoint(1, 1));
    EXPECT_EQ(image.pixelColor(corner).rgb(), scheme.roles.surface) << "rounded start corner";
}

TEST_P(ListScreenshots, TheThreeDialogs) {
    (void)showCommonDialog<QString>([] {
        return new InputDialog(InputDialogProps{.title = QStringLiteral("Mixed port"),
                                                .value = QStringLiteral("7890"),
                                                .suffix = QStringLiteral("port"),
                                                .resetValue = QStringLiteral("7890")});
    });
    clock.advance(400ms);
    shot("input_dialog");
    navigator->pop();
    clock.advance(400ms);
    (void)showCommonDialog<KeyValue>([] {
        return new AddDialog(
            QStringLiteral("Add host"),
            Field{.label = QStringLiteral("Key"), .value = QStringLiteral("a.com")},
            Field{.label = QStringLiteral("Value")});
    });
    clock.advance(400ms);
    shot("add_dialog");
    navigator->pop();
    clock.advance(400ms);
    QList<std::optional<int>> options{std::nullopt};
    for (int i = 1; i <= 12; ++i)
        options.append(i);
    (void)showOptionsDialog<int>(QStringLiteral("Concurrency"), options, 6,
                                 [](const std::optional<int>& v) {
                                     return v ? QString::number(*v) : QStringLiteral("Default");
                                 });
    clock.advance(400ms);
    shot("options_dialog");
    navigator->pop();
    clock.advance(400ms);
}

TEST_P(ListScreenshots, AnOpenContainerHalfWay) {
    openRow->container()->openContainer();
    clock.advance(150ms);
    auto* route = dynamic_cast<OpenContainerRoute*>(navigator->topRoute());
    ASSERT_NE(route, nullptr);
    const QImage image = shot("open_container_half");
    const QRectF rect = route->containerRect();
    EXPECT_EQ(rect, lerpValue(route->beginRect(), route->endRect(),
                              Curves::fastOutSlowIn()->transform(route->animation()->value())));
    EXPECT_EQ(route->openOpacity(), 1.0);
    const QPoint centre = navigator->mapTo(window.get(), rect.center().toPoint() + QPoint(0, 20));
    EXPECT_EQ(image.pixelColor(centre).rgb(), scheme.roles.primaryContainer)
        << "the page's picture inside the container";
    navigator->pop();
    clock.advance(400ms);
}

INSTANTIATE_TEST_SUITE_P(Themes, ListScreenshots,
                         ::testing::Values(Theme{"light", false}, Theme{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
