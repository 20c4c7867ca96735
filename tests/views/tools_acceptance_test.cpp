// The tools page and the settings behind it in a real window under Xvfb, walked as a person
// would from the rail; the pictures land in <build>/screenshots/views/ for people to look at.
#include <gtest/gtest.h>

#include <QLabel>

#include "providers/settings.h"
#include "settings_fixture.h"
#include "theme/app_theme.h"
#include "views/config/config_view.h"
#include "views/config/port_dialog.h"
#include "views/tools/tools_view.h"

namespace ostrune::test {
namespace {

// Walks from the navigation rail through the tools page and the settings pages behind it, saving a
// picture at the stops and checking the port dialog's validation on the way. A subclass of the
// settings fixture adds what the walks share: leaving a page by name, switching theme and text
// scale, counting core updates and measuring error-coloured pixels. Each test mounts the window
// before anything else. A page opened from a row is left again before the next sibling row is
// tapped, because the rows are looked for in what is in view. The first walk is light, the second
// dark, then narrow, then with enlarged text.
constexpr char kProfile[] = R"(mixed-port: 7890
proxies:
  - {name: "Tokyo 01", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}
proxy-groups:
  - {name: "Proxy", type: select, proxies: ["Tokyo 01"]}
rules:
  - MATCH,Proxy
)";

class ToolsAcceptanceTest : public SettingsFixture {
public:
    // Leaves the page in view by that name, through the navigator that holds it.
    void back(const char* page) {
        QWidget* view = find<QWidget>(QString::fromLatin1(page));
        // A fatal assertion returns from this helper only: the failure is recorded, but the
        // calling test goes on with its next step.
        ASSERT_NE(view, nullptr) << page;
        Navigator::popRouteOf(view);
        drawFrames(30);
    }
    void theme(ThemeMode mode, double scale = 1.0) {
        updateSetting(themeSettingProvider, [&](ThemeProps& p) {
            p.themeMode = mode;
            // A scale of exactly 1.0 switches scaling off, so theme(mode) without a second
            // argument also undoes an earlier enlargement, while 1.4 stores enable = true and
            // scale = 1.4.
            p.textScale = TextScale{.enable = scale != 1.0, .scale = scale};
        });
        drawFrames(30);
    }
    int updates() const {
        // Counts over the whole journal, so a caller compares with a number taken earlier and not
        // with a fixed one.
        return static_cast<int>(coreFiles.journalMethods().count(QStringLiteral("updateConfig")));
    }
    // Pixels of the field's message in the scheme's error colour, counted on the screen.
    int errorPixels(TextField* field, const QImage& screen) {
        QLabel* message = nullptr;
        for (QLabel* label : field->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == field->errorText())
                message = label;
        }
        // With no visible message the count is 0, which fails the caller's "more than" check
        // instead of reading through a null label.
        if (!message)
            return 0;
        const QColor error = BuildContextExtension::colorScheme(field).color(&ColorRoles::error);
        const double ratio = screen.devicePixelRatio();
        // Widget geometry is in logical pixels and the picture in device pixels. At ratio 2 a 200
        // by 16 label at (40, 100) is scanned from (80, 200) over 400 by 32.
        const QRect area(message->mapTo(window, QPoint(0, 0)) * ratio, message->size() * ratio);
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = screen.pixelColor(x, y);
                if (std::abs(pixel.red() - error.red()) < 12 &&
                    std::abs(pixel.green() - error.green()) < 12 &&
                    std::abs(pixel.blue() - error.blue()) < 12)
                    ++count;
            }
        }
        return count;
    }
};

TEST_F(ToolsAcceptanceTest, FromTheRailToThePortsAndEverySettingsPage) {
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    ASSERT_TRUE(importProfile(kProfile));
    theme(ThemeMode::light);
    ASSERT_TRUE(goTo(PageLabel::tools));
    ASSERT_TRUE(find<ToolsView>());
    shot(QStringLiteral("tools_1000_light"));

    tapRow(QStringLiteral("ConfigItem"));
    ASSERT_TRUE(find<ConfigView>());
    shot(QStringLiteral("basic_config_light"));

    tapRow(QStringLiteral("PortItem"));
    PortDialog* ports = dialog<PortDialog>();
    ASSERT_NE(ports, nullptr);
    TextField* mixed = ports->field(PortDialog::mixed);
    // One below the lowest port the message allows, the nearest value that has to be refused.
    retype(mixed, QStringLiteral("1023"));
    drawFrames(10);
    EXPECT_EQ(mixed->errorText(), QStringLiteral("Mixed Port must be between 1024 and 49151"));
    EXPECT_GT(errorPixels(mixed, shot(QStringLiteral("ports_out_of_range_light"))), 10);

    // Back in range first, so that the error expected below can come only from the clash with the
    // other field.
    retype(mixed, QStringLiteral("7890"));
    click(ports->expandButton());
    drawFrames(20);
    TextField* http = ports->field(PortDialog::http);
    ASSERT_TRUE(http->isVisible());
    retype(http, QStringLiteral("7890"));
    drawFrames(10);
    EXPECT_EQ(mixed->errorText(), QStringLiteral("Please enter a different port"));
    EXPECT_EQ(http->errorText(), QStringLiteral("Please enter a different port"));
    shot(QStringLiteral("ports_expanded_light"));

    // Read before submitting, so that updates already in the journal cannot satisfy the wait
    // below.
    const int before = updates();
    retype(mixed, QStringLiteral("7891"));
    // Only the mixed field was edited, yet the error on the other one has to go too: a clash
    // belongs to both fields and is judged again for both.
    EXPECT_FALSE(http->hasError());
    click(ports->submitButton());
    EXPECT_EQ(dialog<PortDialog>(), nullptr);
    EXPECT_TRUE(settle([&] { return updates() > before; }, 5000)) << "the core never heard";
    back("ConfigView");

    tapRow(QStringLiteral("AdvancedConfigItem"));
    shot(QStringLiteral("advanced_config_light"));
    tapRow(QStringLiteral("DnsItem"));
    EXPECT_TRUE(find<QWidget>(QStringLiteral("DnsPage")));
    shot(QStringLiteral("dns_frame_light"));
    // The DNS page was opened from the advanced page, so two routes are left here, the inner one
    // first.
    back("DnsPage");
    back("AdvancedConfigView");
    tapRow(QStringLiteral("SettingItem"));
    shot(QStringLiteral("application_light"));
    back("ApplicationSettingView");
    updateSetting(appSettingProvider, [](AppSettingProps& p) { p.developerMode = true; });
    drawFrames(10);
    tapRow(QStringLiteral("DeveloperItem"));
    shot(QStringLiteral("developer_light"));
    back("DeveloperView");
    tapRow(QStringLiteral("InfoItem"));
    shot(QStringLiteral("about_light"));
    back("AboutView");
}

TEST_F(ToolsAcceptanceTest, EveryPageDarkAndLarge) {
    ASSERT_TRUE(mountAt(QSize(1000, 760)));
    theme(ThemeMode::dark);
    // Set before the walk so that the loop can tap the developer row like the others.
    updateSetting(appSettingProvider, [](AppSettingProps& p) { p.developerMode = true; });
    ASSERT_TRUE(goTo(PageLabel::tools));
    shot(QStringLiteral("tools_1000_dark"));
    struct Page {
        const char* item;
        const char* shot;
        const char* view;
    };
    const Page pages[] = {{"ConfigItem", "basic_config_dark", "ConfigView"},
                          {"AdvancedConfigItem", "advanced_config_dark", "AdvancedConfigView"},
                          {"SettingItem", "application_dark", "ApplicationSettingView"},
                          {"DeveloperItem", "developer_dark", "DeveloperView"},
                          {"InfoItem", "about_dark", "AboutView"}};
    for (const auto& [item, name, view] : pages) {
        tapRow(QString::fromLatin1(item));
        shot(QString::fromLatin1(name));
        if (QString::fromLatin1(item) == QLatin1String("ConfigItem")) {
            tapRow(QStringLiteral("PortItem"));
            auto* ports = dialog<PortDialog>();
            ASSERT_NE(ports, nullptr);
            click(ports->expandButton());
            drawFrames(20);
            shot(QStringLiteral("ports_expanded_dark"));
            // Closes the dialog without submitting, so the ports stay as they were and the page
            // below can be popped.
            tapBarrier();
        }
        if (QString::fromLatin1(item) == QLatin1String("AdvancedConfigItem")) {
            tapRow(QStringLiteral("DnsItem"));
            shot(QStringLiteral("dns_frame_dark"));
            back("DnsPage");
        }
        back(view);
    }

    resize(QSize(500, 760));
    // The page is opened again only if it is not there after the change of width; the same holds
    // after widening below.
    if (!find<ToolsView>())
        ASSERT_TRUE(goTo(PageLabel::tools));
    shot(QStringLiteral("tools_500_dark"));
    theme(ThemeMode::light);
    shot(QStringLiteral("tools_500_light"));

    resize(QSize(1000, 760));
    theme(ThemeMode::light, 1.4);
    if (!find<ToolsView>())
        ASSERT_TRUE(goTo(PageLabel::tools));
    shot(QStringLiteral("tools_1000_scale_1_4"));
    tapRow(QStringLiteral("ConfigItem"));
    shot(QStringLiteral("basic_config_scale_1_4"));
}

}  // namespace
}  // namespace ostrune::test
