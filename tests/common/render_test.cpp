/*
 * Checks on a virtual clock how Render stops and restarts frame drawing. A pause takes effect five
 * seconds after it is asked for, and a resume before then drops it. RecordingFrames notes the
 * calls in order and the console lines are collected beside them, so a test can compare both.
 */
#include "common/render.h"

#include <gtest/gtest.h>

#include "common/common_print.h"
#include "common/throttler.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::VirtualScheduler;

namespace {

struct RecordingFrames : FrameControl {
    QStringList calls;
    void stopFrames() override { calls << "stop"; }
    void startFrames() override { calls << "start"; }
    void requestFrame() override { calls << "frame"; }
};

struct RenderTest : ::testing::Test {
    VirtualScheduler clock;
    RecordingFrames frames;
    Render renderer;
    QStringList console;

    void SetUp() override {
        // The throttler is shared between tests, so a pause still waiting from an earlier one is
        // dropped first.
        throttler().cancel(FunctionTag::renderPause);
        renderer.setFrameControl(&frames);
        commonPrint().setConsole([this](const QString& line) { console << line; });
    }
    void TearDown() override {
        throttler().cancel(FunctionTag::renderPause);
        // The console callback holds this fixture's address and must be gone before the fixture is
        // destroyed.
        commonPrint().setConsole({});
    }
};

TEST_F(RenderTest, PauseTakesEffectAfterFiveSeconds) {
    renderer.pause();
    clock.advance(4999ms);
    EXPECT_FALSE(renderer.isPaused());
    clock.advance(1ms);
    EXPECT_TRUE(renderer.isPaused());
    EXPECT_EQ(frames.calls, QStringList({"stop"}));
    EXPECT_EQ(console, QStringList({"[APP] pause"}));
}

TEST_F(RenderTest, ResumeWithinWindowCancelsPause) {
    renderer.pause();
    clock.advance(2s);
    renderer.resume();
    clock.advance(10s);
    EXPECT_FALSE(renderer.isPaused());
    EXPECT_TRUE(frames.calls.isEmpty());
    EXPECT_TRUE(console.isEmpty());
}

TEST_F(RenderTest, TwoPausesGiveOnePauseFromTheFirst) {
    renderer.pause();
    clock.advance(1s);
    renderer.pause();
    // The clock stands at 1 + 4 = 5 s. Had the second pause restarted the wait, the renderer would
    // still be running until 6 s.
    clock.advance(4s);
    EXPECT_TRUE(renderer.isPaused());
    clock.advance(10s);
    EXPECT_EQ(console, QStringList({"[APP] pause"}));
}

TEST_F(RenderTest, ResumeWhilePausedRestartsFramesAndDrawsOne) {
    renderer.pause();
    clock.advance(5s);
    renderer.resume();
    EXPECT_EQ(frames.calls, QStringList({"stop", "start", "frame"}));
    EXPECT_EQ(console, QStringList({"[APP] pause", "[APP] resume"}));
    renderer.resume();
    EXPECT_EQ(console.size(), 2) << "resume while running writes nothing";
}

TEST_F(RenderTest, ActiveShowsFramesThenPausesAgain) {
    renderer.pause();
    clock.advance(5s);
    renderer.active();
    EXPECT_FALSE(renderer.isPaused());
    // No second pause() is called: active() itself starts a new five-second wait.
    clock.advance(5s);
    EXPECT_TRUE(renderer.isPaused());
}

}  // namespace
