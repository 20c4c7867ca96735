// The action objects: one per container, the set-up's generation counter, and the theme
// action's writes after the next frame.
#include <gtest/gtest.h>

#include "actions/core_action.h"
#include "actions/setup_action.h"
#include "actions/theme_action.h"
#include "actions_test_support.h"
#include "print.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "virtual_scheduler.h"

namespace ostrune::test {
namespace {

// Each test gets a fresh fixture, so provider state never passes from one test to another. clock
// is constructed before harness and destroyed after it.
class ActionObjectsTest : public ::testing::Test {
protected:
    VirtualScheduler clock;
    ActionsHarness harness;
    rx::Container& container() { return *harness.container; }
};

TEST_F(ActionObjectsTest, EveryReadGivesTheSameActionObject) {
    EXPECT_EQ(container().read(coreActionProvider.notifier()),
              container().read(coreActionProvider.notifier()));
    EXPECT_EQ(container().read(setupActionProvider.notifier()),
              container().read(setupActionProvider.notifier()));
}

// The steps share one container and run in order, each starting from the state the previous one
// left.
TEST_F(ActionObjectsTest, OnlyAChangedInputRaisesTheSetupGeneration) {
    const auto setup = container().read(setupActionProvider.notifier());
    const auto overrides = container().read(patchClashConfigProvider.notifier());
    const auto beginner = container().read(beginnerHomeProvider.notifier());
    const auto profileId = container().read(currentProfileIdProvider.notifier());
    struct Step {
        const char* name;
        std::function<void()> change;
        // How much the generation must grow in this step, not its absolute value, so steps can be
        // added without renumbering.
        qint64 raise;
    };
    // The order matters for the profile id: setting nullopt is no change only until the later step
    // sets 4.
    const std::vector<Step> steps = {
        {"equal overrides", [&] { overrides->set(PatchClashConfig(overrides->state())); }, 0},
        {"other overrides",
         [&] {
             overrides->update([](PatchClashConfig p) {
                 p.mode = Mode::global;
                 return p;
             });
         },
         1},
        {"equal beginner home", [&] { beginner->set(BeginnerHomeProps(beginner->state())); }, 0},
        {"other beginner home",
         [&] {
             beginner->update([](BeginnerHomeProps p) {
                 p.onboardingDismissed = !p.onboardingDismissed;
                 return p;
             });
         },
         1},
        {"same profile id", [&] { profileId->set(std::nullopt); }, 0},
        {"other profile id", [&] { profileId->set(4); }, 1},
        {"cancelPendingSetup", [&] { setup->cancelPendingSetup(); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read anew for each step, and compared exactly below, so a change that raises the
        // generation twice fails as well.
        const qint64 before = setup->generation();
        step.change();
        EXPECT_EQ(setup->generation(), before + step.raise);
    }
}

// Two sizes are requested before one frame, and the test expects the later one to win.
TEST_F(ActionObjectsTest, ThemeWritesWaitForTheNextFrame) {
    const auto theme = container().read(themeActionProvider.notifier());
    theme->updateViewSize(QSizeF(800, 600));
    theme->updateViewSize(QSizeF(1024, 700));
    harness.ui.brightness = Brightness::light;
    theme->updateBrightness();
    // The brightness is read when the frame has been drawn, not when asked.
    harness.ui.brightness = Brightness::dark;
    // Sets the provider to light first, so that dark after the frame can only come from the
    // delayed write.
    container().read(systemBrightnessProvider.notifier())->set(Brightness::light);
    // Still the initial size, although two updates have been requested.
    EXPECT_EQ(container().read(viewSizeProvider), QSizeF(0, 0));
    harness.ui.drawFrame();
    EXPECT_EQ(container().read(viewSizeProvider), QSizeF(1024, 700));
    // Light was current at the time of the request, so reading it early would give light here.
    EXPECT_EQ(container().read(systemBrightnessProvider), Brightness::dark);
}

}  // namespace
}  // namespace ostrune::test
