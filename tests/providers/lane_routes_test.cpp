// The active lane routes and the walk from a lane's exit to its node.
#include <gtest/gtest.h>

#include "print.h"
#include "providers/active_lane_routes.h"
#include "providers/settings.h"
#include "providers_test_support.h"

namespace ostrune::test {
namespace {

Group group(const QString& name, std::optional<QString> now, GroupType type = GroupType::Selector) {
    Group g;
    g.name = name;
    g.type = type;
    g.now = std::move(now);
    return g;
}

TEST(ResolveLaneExit, FollowsSelectionsToTheNode) {
    const QList<Group> groups = {group("AI", "US"),  group("US", "us-1"),
                                 group("Empty", ""), group("A", "B"),
                                 group("B", "A"),    group("Stream", "COMPATIBLE")};
    struct Case {
        std::optional<QString> name;
        std::optional<QString> exit;
    };
    const std::vector<Case> cases = {
        {"DIRECT", "DIRECT"},          // no group: the name is the exit
        {"COMPATIBLE", "DIRECT"},      // no group of that name
        {"US", "us-1"},                // a lane group selecting a node
        {"AI", "us-1"},                // a chain of groups
        {"Stream", "DIRECT"},          // ends in COMPATIBLE
        {"Empty", std::nullopt},       // a group with an empty selection
        {"A", std::nullopt},           // a cycle
        {"", std::nullopt},            // an empty name
        {std::nullopt, std::nullopt},  // no name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveLaneExit(c.name, groups), c.exit)
            << c.name.value_or("<none>").toStdString();
    }
}

TEST(ActiveLaneRoutes, AProfileSwitchEmptiesTheRoutes) {
    rx::Container container;
    const auto routes = container.read(activeLaneRoutesProvider.notifier());
    QMap<LaneScene, QString> given{{LaneScene::ai, "AI Lane"}, {LaneScene::direct, "DIRECT"}};
    routes->replace(given);
    given[LaneScene::ai] = "changed later";
    EXPECT_EQ(container.read(activeLaneRoutesProvider).value(LaneScene::ai), "AI Lane");
    Told told(container, activeLaneRoutesProvider);
    container.read(currentProfileIdProvider.notifier())->set(9);
    EXPECT_TRUE(container.read(activeLaneRoutesProvider).isEmpty());
    EXPECT_EQ(told.count(), 1);
}

}  // namespace
}  // namespace ostrune::test
