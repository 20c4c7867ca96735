// The engine's providers in the real container: the current profile's candidates follow its
// groups and the profile, not a node switch; another profile's candidates come from the
// stand-in core, again after the profile's record changes, and its refusal is their error.
#include <gtest/gtest.h>

#include <QStringList>

#include "../core/core_fixture.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

// Puts the fields into one string, such as 5/香港/01/HK/-, so that a failed comparison shows whole
// candidates. The dash stands for a missing provider name.
QStringList described(const QList<SmartProxyCandidate>& candidates) {
    QStringList out;
    for (const SmartProxyCandidate& c : candidates)
        out << c.profileId + "/" + c.groupName + "/" + c.proxyName + "/" + c.countryCode + "/" +
                   c.providerName.value_or("-");
    return out;
}

Group group(const QString& name, const QStringList& members, const QString& now = {}) {
    Group g;
    g.name = name;
    g.now = now;
    for (const QString& m : members)
        g.all.append(Proxy{m, QStringLiteral("Shadowsocks"), std::nullopt});
    return g;
}

TEST(SmartProxyEngineProviders, CurrentCandidatesFollowGroupsAndProfileNotASwitch) {
    rx::Container container;
    // The argument is a country filter. With nullopt the candidates of both countries are kept,
    // and the lower-case hk below still matches candidates marked HK.
    const auto all = smartProxyCandidatesProvider(std::nullopt);
    const auto hk = smartProxyCandidatesProvider(QString("hk"));
    int toldAll = 0;
    auto watchAll = container.listen(all, [&](const auto&) { ++toldAll; });
    auto watchHk = container.listen(hk, [](const auto&) {});
    EXPECT_TRUE(container.read(all).isEmpty());

    auto groups = container.read(groupsProvider.notifier());
    groups->set({group("香港", {"01", "02"}, "01"), group("Auto", {"JP-1", "HK-9"}, "JP-1")});
    // Groups without a current profile give nothing.
    EXPECT_TRUE(container.read(all).isEmpty());
    container.read(currentProfileIdProvider.notifier())->set(5);
    // The country comes from the group where the node's name has none: 01 in 香港 is HK. In Auto it
    // comes from the node, so JP-1 is JP and HK-9 is HK. The provider is missing because no
    // profile record has been added.
    EXPECT_EQ(
        described(container.read(all)),
        (QStringList{"5/香港/01/HK/-", "5/香港/02/HK/-", "5/Auto/JP-1/JP/-", "5/Auto/HK-9/HK/-"}));
    EXPECT_EQ(described(container.read(hk)),
              (QStringList{"5/香港/01/HK/-", "5/香港/02/HK/-", "5/Auto/HK-9/HK/-"}));

    const int before = toldAll;
    // The groups and members are as before and just the nodes in use differ. The list of
    // candidates stays equal, so listeners must not be told.
    groups->set({group("香港", {"01", "02"}, "02"), group("Auto", {"JP-1", "HK-9"}, "HK-9")});
    EXPECT_EQ(toldAll, before);

    groups->set({group("香港", {"01", "02", "03"}, "02")});
    EXPECT_EQ(described(container.read(hk)),
              (QStringList{"5/香港/01/HK/-", "5/香港/02/HK/-", "5/香港/03/HK/-"}));
    container.read(currentProfileIdProvider.notifier())->set(6);
    EXPECT_EQ(container.read(hk).first().profileId, "6");
    // One notice for the changed groups and one for the new profile id, which is part of each
    // candidate.
    EXPECT_EQ(toldAll, before + 2);
}

Profile profile(qint64 id, const QString& label) {
    Profile p;
    p.id = id;
    p.label = label;
    return p;
}

class SmartProxyEngineProfileCandidates : public CoreFixture {
protected:
    // The container borrows the controller, which the fixture keeps. The pointer is taken at this
    // call, so the tests start the core first, and the container must not outlive the fixture.
    std::unique_ptr<rx::Container> makeContainer(QList<Profile> profiles) {
        return std::make_unique<rx::Container>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get()),
                                      profilesProvider.overrideWithState(std::move(profiles))});
    }
};

// DIRECT is listed in the first group to show that built-in nodes are left out. HK-01 is in both
// groups and is expected once for each.
const char* kBackupProfile = R"(proxies:
  - {name: HK-01, type: ss, server: a.example, port: 1}
  - {name: JP-1, type: ss, server: b.example, port: 2}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [DIRECT, HK-01]}
  - {name: Auto, type: url-test, proxies: [JP-1, HK-01]}
rules:
  - MATCH,DIRECT
)";

TEST_F(SmartProxyEngineProfileCandidates, ReadsTheFileAgainAfterTheRecordChanges) {
    writeFile("profiles/5.yaml", kBackupProfile);
    startCore();
    auto container = makeContainer({profile(5, "  Backup ")});
    const auto provider = smartProxyProfileCandidatesProvider(5);
    // The provider name is the profile's label without its outer spaces. DIRECT is gone, which
    // leaves one candidate from 香港节点 and two from Auto.
    EXPECT_EQ(described(runTask(container->read(provider.future()))),
              (QStringList{"5/香港节点/HK-01/HK/Backup", "5/Auto/JP-1/JP/Backup",
                           "5/Auto/HK-01/HK/Backup"}));

    // HK-02 is added as a node and as a member of 香港节点, where it takes the place of DIRECT. The
    // second replacement hits just the list at the top, because the groups have their members on
    // the same line as the key.
    writeFile("profiles/5.yaml", QByteArray(kBackupProfile)
                                     .replace("[DIRECT, HK-01]", "[HK-01, HK-02]")
                                     .replace("proxies:\n",
                                              "proxies:\n  - {name: HK-02, "
                                              "type: ss, server: c.example, "
                                              "port: 3}\n"));
    // The file alone changed: the candidates stay until the record does.
    EXPECT_EQ(runTask(container->read(provider.future())).size(), 3);
    container->read(profilesProvider.notifier())->set({profile(5, "Backup 2")});
    // The old three candidates may still be held while the new ones load, so the wait asks for a
    // finished load as well as for the size of four.
    ASSERT_TRUE(waitUntil([&] {
        const auto value = container->read(provider);
        return !value.isLoading() && value.hasValue() && value.value().size() == 4;
    }));
    EXPECT_EQ(described(container->read(provider).value()),
              (QStringList{"5/香港节点/HK-01/HK/Backup 2", "5/香港节点/HK-02/HK/Backup 2",
                           "5/Auto/JP-1/JP/Backup 2", "5/Auto/HK-01/HK/Backup 2"}));

    // No such profile: nothing, and nothing asked of the core.
    const auto asked = requests().size();
    // An id without a record gives an empty list and not an error. The request count shows that
    // this is settled before the core is involved.
    EXPECT_TRUE(
        runTask(container->read(smartProxyProfileCandidatesProvider(9).future())).isEmpty());
    EXPECT_EQ(requests().size(), asked);
}

TEST_F(SmartProxyEngineProfileCandidates, TheCoresRefusalIsTheError) {
    // The brackets are left open, so the core cannot parse the file and has to refuse it.
    writeFile("profiles/6.yaml", "proxy-groups: [[[\n  - {name");
    startCore();
    auto container = makeContainer({profile(6, "Broken")});
    // Stays empty until the listener is first called. That call may bring the loading state, so
    // the wait below checks for both.
    std::optional<rx::AsyncValue<QList<SmartProxyCandidate>>> seen;
    auto subscription = container->listen(
        smartProxyProfileCandidatesProvider(6),
        [&](const rx::AsyncValue<QList<SmartProxyCandidate>>& v) { seen = v; },
        rx::Fire::immediately);
    ASSERT_TRUE(waitUntil([&] { return seen && !seen->isLoading(); }));
    EXPECT_TRUE(seen->hasError());
    // The error has to come without a value, so that a refused profile cannot be mistaken for one
    // with an empty list of candidates.
    EXPECT_FALSE(seen->hasValue());
    EXPECT_FALSE(seen->errorText().isEmpty());
}

}  // namespace
}  // namespace ostrune::test
