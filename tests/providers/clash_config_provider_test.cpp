// A profile parsed by the stand-in core, with the name-to-type map built on top.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "providers/profile_state.h"
#include "providers/services.h"

namespace ostrune::test {
namespace {

class ClashConfigProviderTest : public CoreFixture {
protected:
    // The container gets a plain pointer to the fixture's controller and does not own it. Each
    // test keeps its container in a local variable, so it is gone before the fixture is torn down.
    std::unique_ptr<rx::Container> makeContainer() {
        return std::make_unique<rx::Container>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get())});
    }
};

TEST_F(ClashConfigProviderTest, TypesInTheProfilesOrderAGroupBeatingAProxy) {
    // The profile's id is its file name, so provider key 5 reads this file. The name Auto is used
    // by both a proxy and a group.
    writeFile(QStringLiteral("profiles/5.yaml"), R"(proxies:
  - {name: zeta, type: ss, server: z.example, port: 1}
  - {name: Auto, type: vmess, server: a.example, port: 2}
proxy-groups:
  - {name: Main, type: select, proxies: [Auto, zeta]}
  - {name: Auto, type: url-test, proxies: [zeta]}
rules:
  - MATCH,Main
)");
    startCore();
    auto container = makeContainer();
    const ClashConfig config = runTask(container->read(clashConfigProvider(5).future()));
    // Auto keeps the second place it got as a proxy, while its type becomes the group's url-test
    // instead of vmess.
    EXPECT_EQ(config.proxyTypeMap.keys(), (QList<QString>{"zeta", "Auto", "Main"}));
    EXPECT_EQ(config.proxyTypeMap.value("Auto"), "url-test");
    EXPECT_EQ(config.proxyTypeMap.value("zeta"), "ss");
    EXPECT_EQ(config.proxyTypeMap.value("Main"), "select");
    EXPECT_EQ(config.proxyGroups.size(), 2);
}

// No file is written for profile 6, so the core's failure must arrive as an error value that names
// the path.
TEST_F(ClashConfigProviderTest, ACoreErrorIsTheValuesError) {
    startCore();
    auto container = makeContainer();
    std::optional<rx::AsyncValue<ClashConfig>> seen;
    // Firing immediately delivers the current value first, which may still be loading, so the test
    // waits for a later one. The subscription is held to the end of the test to keep the listener
    // attached.
    auto subscription = container->listen(
        clashConfigProvider(6), [&](const rx::AsyncValue<ClashConfig>& v) { seen = v; },
        rx::Fire::immediately);
    ASSERT_TRUE(waitUntil([&] { return seen && !seen->isLoading(); }));
    EXPECT_TRUE(seen->hasError());
    EXPECT_FALSE(seen->hasValue());
    EXPECT_TRUE(seen->errorText().contains("profiles/6.yaml")) << seen->errorText().toStdString();
}

}  // namespace
}  // namespace ostrune::test
