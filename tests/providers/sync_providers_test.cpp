// The provider list synchronised from the stand-in core, reached through an overridden
// coreControllerProvider.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "providers/runtime.h"
#include "providers/services.h"

namespace ostrune::test {
namespace {

// The stale entry in the start state makes both outcomes visible: it has to disappear after a
// successful sync and to remain after a failed one.
class SyncProvidersTest : public CoreFixture {
protected:
    // A container whose provider list starts with one stale entry.
    std::unique_ptr<rx::Container> makeContainer() {
        AppState startUp = AppState::startUp(14, Brightness::dark);
        ExternalProvider stale;
        stale.name = QStringLiteral("stale");
        startUp.providers = {stale};
        std::vector<rx::Override> overrides = buildAppStateOverrides(startUp);
        // Only a raw pointer is handed over, so the controller has to outlive the container. Each
        // test holds its container in a local variable, which is destroyed before the fixture.
        overrides.push_back(coreControllerProvider.overrideWithValue(controller.get()));
        return std::make_unique<rx::Container>(std::move(overrides));
    }

    static QStringList names(const QList<ExternalProvider>& providers) {
        QStringList out;
        for (const ExternalProvider& p : providers)
            out << p.name;
        return out;
    }
};

// The entries differ only in their name, and the null path has the parser accept an entry without
// one.
nlohmann::ordered_json providerJson(const char* name) {
    return {{"name", name}, {"type", "Proxy"},        {"path", nullptr},
            {"count", 3},   {"vehicle-type", "HTTP"}, {"update-at", "2026-01-15T10:00:00Z"}};
}

TEST_F(SyncProvidersTest, TheCoresListReplacesTheState) {
    startCore({{"providers", {providerJson("sub"), providerJson("rules")}}});
    auto container = makeContainer();
    runTask(container->read(providersProvider.notifier())->syncProviders());
    EXPECT_EQ(names(container->read(providersProvider)), QStringList({"sub", "rules"}));
}

TEST_F(SyncProvidersTest, AReplyThatIsNotAListFailsAndLeavesTheState) {
    // The reply is valid JSON, but an object where a list is expected, so the failure comes from
    // its shape and not from unreadable text.
    startCore({{"methods", {{"getExternalProviders", {{"data", R"({"name": "sub"})"}}}}}});
    auto container = makeContainer();
    const QList<ExternalProvider> before = container->read(providersProvider);
    EXPECT_THROW(runTask(container->read(providersProvider.notifier())->syncProviders()),
                 CoreOperationError);
    // Shared storage shows that the state was not written at all, not even with an equal list.
    EXPECT_TRUE(container->read(providersProvider).isSharedWith(before));
    EXPECT_EQ(names(container->read(providersProvider)), QStringList({"stale"}));
}

}  // namespace
}  // namespace ostrune::test
