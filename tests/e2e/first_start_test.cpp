// The first start as a person meets it, in the real program on its own display: the disclaimer
// over the start page, "Exit" ends the program and keeps nothing, "Agree" on the next start
// leads to the home page, and the start after that asks nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "e2e_steps.h"
#include "host_run.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "screenshots.h"
#include "theme/color_scheme.h"
#include "x_input.h"

namespace ostrune::test {
namespace {

struct DisclaimerButtons {
    QRect exit;
    QRect agree;
};

class FirstStartPath : public AppFixture {
public:
    XServer x;
    Steps steps{QStringLiteral("first_start")};

    // Where the window shows the disclaimer's buttons: learned from the same window at the same
    // size in this process, on the display of this program.
    DisclaimerButtons learnButtons() {
        DisclaimerButtons places;
        if (!mount())
            return places;
        if (!showAndWaitExposed(window) ||
            !settle([&] { return navigator()->routes().size() == 2; })) {
            ADD_FAILURE() << "the disclaimer did not show in this process";
            return places;
        }
        drawFrames(40);
        const AppLocalizations texts;
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            const QRect rect(button->mapTo(window, QPoint(0, 0)), button->size());
            if (button->text() == texts.exit())
                places.exit = rect;
            else if (button->text() == texts.agree())
                places.agree = rect;
        }
        EXPECT_EQ(window->size(), QSize(680, 580));
        unmount();
        return places;
    }

    // The dialog's surface between its text and its buttons, on the default dark scheme.
    static bool disclaimerShown(const QImage& shot) {
        const ThemeProps theme = ThemeProps::fallback();
        const QColor dialog(schemeFromSeed(static_cast<QRgb>(*theme.primaryColor), Brightness::dark,
                                           theme.schemeVariant)
                                .surfaceContainerHigh);
        return shot.width() > 340 && shot.height() > 350 && QColor(shot.pixel(340, 350)) == dialog;
    }

    QImage settledGrab(unsigned long window) { return test::settledGrab(x, window); }

    std::optional<XServer::Window> waitForWindow(HostRun& run) { return viewableWindowOf(x, run); }

    // Waits for the disclaimer in the program's window (true) or for its window without it
    // (false, after the window has settled).
    bool waitForDisclaimer(unsigned long window) {
        return waitUntil([&] { return disclaimerShown(x.grab(window)); }, kHostStartLimit);
    }

    static bool accepted(const HostSandbox& sandbox) {
        const nlohmann::json config = storedConfig(sandbox);
        return config.is_object() && Config::fromJson(config).appSettingProps.disclaimerAccepted;
    }

    static nlohmann::json storedConfig(const HostSandbox& sandbox) {
        QFile file(sandbox.appHome() + QStringLiteral("/shared_preferences.json"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const nlohmann::json document =
            nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!document.is_object() || !document.contains("config"))
            return nullptr;
        return nlohmann::json::parse(document["config"].get<std::string>(), nullptr, false);
    }
};

TEST_F(FirstStartPath, ExitKeepsNothingAgreeLeadsHomeAndTheThirdStartAsksNothing) {
    const DisclaimerButtons buttons = learnButtons();
    ASSERT_FALSE(buttons.exit.isEmpty());
    ASSERT_FALSE(buttons.agree.isEmpty());
    XInput input(x.display());
    ASSERT_TRUE(input.valid());
    HostSandbox sandbox(true);

    {
        HostRun run(sandbox, x);
        ASSERT_TRUE(run.started());
        const auto window = waitForWindow(run);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitForDisclaimer(window->id)) << "no disclaimer on the first start";
        steps.shot(QStringLiteral("disclaimer"), settledGrab(window->id));
        input.click(input.origin(window->id) + buttons.exit.center());
        ASSERT_TRUE(run.waitForExit(20s)) << run.output().toStdString();
        EXPECT_EQ(run.exitCode(), 0);
        EXPECT_FALSE(accepted(sandbox));
    }
    {
        HostRun run(sandbox, x);
        const auto window = waitForWindow(run);
        ASSERT_TRUE(window);
        ASSERT_TRUE(waitForDisclaimer(window->id)) << "no disclaimer after an exit";
        steps.shot(QStringLiteral("disclaimer_again"), settledGrab(window->id));
        input.click(input.origin(window->id) + buttons.agree.center());
        ASSERT_TRUE(waitUntil([&] { return !disclaimerShown(x.grab(window->id)); }, 20s))
            << "the disclaimer stayed after Agree";
        EXPECT_TRUE(run.running());
        EXPECT_TRUE(waitUntil([&] { return accepted(sandbox); }, 10s)) << "the answer was not kept";
        steps.shot(QStringLiteral("home_after_agree"), settledGrab(window->id));
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit(20s)) << run.output().toStdString();
        EXPECT_EQ(run.exitCode(), 0);
    }
    {
        HostRun run(sandbox, x);
        const auto window = waitForWindow(run);
        ASSERT_TRUE(window);
        // Long enough for a disclaimer to have come: the window has drawn and settled.
        const QImage settled = settledGrab(window->id);
        steps.shot(QStringLiteral("third_start"), settled);
        EXPECT_FALSE(disclaimerShown(settled)) << "the third start asked again";
        run.signal(SIGTERM);
        ASSERT_TRUE(run.waitForExit(20s)) << run.output().toStdString();
    }
}

}  // namespace
}  // namespace ostrune::test
