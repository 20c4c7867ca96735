#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "theme/motion/spring_simulation.h"

using namespace ostrune;

namespace {

// First time, in 0.1 ms steps, at which pred holds.
template <typename Pred>
std::optional<double> firstTime(Pred pred, double limit = 3.0) {
    for (int i = 0; i <= static_cast<int>(limit * 10000); ++i) {
        const double t = i / 10000.0;
        if (pred(t))
            return t;
    }
    return std::nullopt;
}

struct Case {
    const char* kind;
    SpringDescription spring;
};

TEST(SpringSimulation, EachClosedFormStartsRightAndSolvesTheSpringEquation) {
    const Case cases[] = {
        {"critical", {1.0, 100.0, 20.0}},
        {"overdamped", {1.0, 100.0, 30.0}},
        {"underdamped", {1.0, 100.0, 10.0}},
    };
    for (const auto& [kind, s] : cases) {
        const SpringSimulation sim(s, 10.0, 50.0, -7.0);
        EXPECT_NEAR(sim.x(0), 10.0, 1e-9) << kind;
        EXPECT_NEAR(sim.dx(0), -7.0, 1e-9) << kind;
        for (double t : {0.05, 0.2, 0.5}) {
            const double h = 1e-4;
            const double accel = (sim.dx(t + h) - sim.dx(t - h)) / (2 * h);
            const double residual =
                s.mass * accel + s.damping * sim.dx(t) + s.stiffness * (sim.x(t) - 50.0);
            // Terms are of the order stiffness x distance = 4000.
            EXPECT_NEAR(residual, 0.0, 1e-2) << kind << " at " << t;
            EXPECT_NEAR(sim.dx(t), (sim.x(t + h) - sim.x(t - h)) / (2 * h), 1e-4) << kind;
        }
    }
}

TEST(SpringSimulation, ThumbSpringArrivesWithinItsDistanceCloseTo412Ms) {
    const SpringSimulation sim = thumbSpringSimulation();
    const auto arrived = firstTime([&](double t) { return std::abs(sim.x(t) - 1.0) < 1e-3; });
    ASSERT_TRUE(arrived);
    EXPECT_NEAR(*arrived, 0.412, 0.005);
    // Damped to the edge of critical: it never passes the end.
    for (int i = 0; i < 1000; ++i)
        EXPECT_LE(sim.x(i / 1000.0), 1.0);
    // Done also needs the velocity under its tolerance, which comes later.
    const auto done = firstTime([&](double t) { return sim.isDone(t); });
    ASSERT_TRUE(done);
    EXPECT_GT(*done, *arrived);
    EXPECT_NEAR(*done, 0.556, 0.01);
}

TEST(SpringSimulation, DropSpringIsDoneAtItsFirstTurnWithinHalfOfTheEnd) {
    // Underdamped (damping 10 < 2 * sqrt(100)): the first overshoot peaks where the velocity
    // is zero, already within 0.5 of the end, so that is where it is done.
    const SpringSimulation sim = dropSpringSimulation();
    const double omega = std::sqrt(100.0 - 25.0);
    const double peak = std::numbers::pi / omega;
    const auto done = firstTime([&](double t) { return sim.isDone(t); });
    ASSERT_TRUE(done);
    EXPECT_NEAR(*done, peak, 0.002);
    EXPECT_NEAR(sim.x(peak), 1.0 + std::exp(-5.0 * peak), 1e-6);
    EXPECT_FALSE(sim.isDone(0.2)) << "within 0.5 but still fast";
}

TEST(SpringSimulation, ToleranceDecidesDone) {
    const SpringSimulation loose({1, 100, 20}, 0, 1, 0, {.distance = 0.1, .velocity = 1.0});
    const SpringSimulation tight({1, 100, 20}, 0, 1, 0);
    EXPECT_TRUE(loose.isDone(0.5));
    EXPECT_FALSE(tight.isDone(0.5));
    EXPECT_TRUE(tight.isDone(1.5));
}

}  // namespace
