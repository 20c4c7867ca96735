#pragma once

// The probe controller in the real container against the stand-in core, on a real database
// file: three profiles ("Vendor A" with Hong Kong and Japan groups, "Vendor B" with one Hong
// Kong node, C with one Japan node), A applied and current, daily mode in force (system proxy
// on, TUN off, rule mode, proxy started, core connected, an address) and, once watch() ran, the
// mode watched as the mode switch does it. Virtual time moves only when a test moves it.

#include <QCoreApplication>

#include "../actions/setup_core_fixture.h"
#include "actions/profiles_action.h"
#include "custom/smart_proxy/smart_proxy_probe_controller.h"
#include "custom/smart_proxy/smart_proxy_probe_repository.h"
#include "custom/smart_proxy/smart_proxy_providers.h"
#include "database/row_mapping.h"
#include "providers/derived.h"

namespace ostrune::test {

inline const char* kVendorA = R"(mixed-port: 7890
proxies:
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
  - {name: HK-A2, type: ss, server: a2.example, port: 1}
  - {name: HK-A3, type: ss, server: a3.example, port: 1}
  - {name: JP-A1, type: ss, server: a4.example, port: 1}
proxy-groups:
  - {name: 香港节点, type: select, proxies: [HK-A1, DIRECT, HK-A2, HK-A3]}
  - {name: 日本节点, type: select, proxies: [JP-A1]}
rules:
  - MATCH,香港节点
)";

inline const char* kVendorB = R"(mixed-port: 7890
proxies:
  - {name: HK-B1, type: ss, server: b1.example, port: 1}
proxy-groups:
  - {name: 香港, type: select, proxies: [HK-B1]}
rules:
  - MATCH,香港
)";

inline const char* kVendorC = R"(mixed-port: 7890
proxies:
  - {name: JP-C1, type: ss, server: c1.example, port: 1}
proxy-groups:
  - {name: 日本, type: select, proxies: [JP-C1]}
rules:
  - MATCH,日本
)";

class SmartProxyProbeFixture : public SetupCoreFixture {
protected:
    using Json = nlohmann::ordered_json;
    static constexpr qint64 kA = 1;
    static constexpr qint64 kB = 2;
    static constexpr qint64 kC = 3;

    // Requests before this index belong to the set-up.
    std::size_t mark = 0;

    static Profile profile(qint64 id, const char* label, QMap<QString, QString> selected = {}) {
        Profile p;
        p.id = id;
        p.label = QString::fromUtf8(label);
        p.selectedMap = std::move(selected);
        return p;
    }

    static BeginnerProxyTarget target(
        BeginnerProxyTargetType type = BeginnerProxyTargetType::autoCountry,
        QList<BeginnerProxyTarget> backups = {}) {
        return BeginnerProxyTarget{.groupName = QStringLiteral("香港节点"),
                                   .proxyName = QStringLiteral("HK-A1"),
                                   .type = type,
                                   .countryCode = QStringLiteral("HK"),
                                   .profileId = std::nullopt,
                                   .failoverTargets = std::move(backups)};
    }
    static BeginnerProxyTarget backup(qint64 profileId, const char* group, const char* node) {
        BeginnerProxyTarget t;
        t.groupName = QString::fromUtf8(group);
        t.proxyName = QString::fromUtf8(node);
        t.type = BeginnerProxyTargetType::manual;
        t.profileId = profileId;
        return t;
    }

    std::shared_ptr<SmartProxyProbeController> probes() {
        return container().read(smartProxyProbeControllerProvider);
    }
    std::shared_ptr<Profiles> profiles() { return container().read(profilesProvider.notifier()); }

    // Everything but the watch: the core with script, A applied, daily mode's settings.
    void ready(const Json& script = Json::object()) {
        readyCore(script.is_null() ? Json::object() : script);
        // Built first, as the root does, so it sees every change after.
        (void)probes();
        profiles()->put(profile(kA, "Vendor A", {{"香港节点", "HK-A1"}}));
        profiles()->put(profile(kB, "Vendor B"));
        profiles()->put(profile(kC, "C"));
        writeFile(QStringLiteral("profiles/1.yaml"), kVendorA);
        writeFile(QStringLiteral("profiles/2.yaml"), kVendorB);
        writeFile(QStringLiteral("profiles/3.yaml"), kVendorC);
        ASSERT_TRUE(waitUntil([&] { return storedRow(kC).has_value(); }));
        container().read(runTimeProvider.notifier())->set(0);
        container().read(localIpProvider.notifier())->set(QStringLiteral("10.0.0.9"));
        ASSERT_TRUE(settle(setup()->applyProfileChecked(true, true)));
        ASSERT_EQ(groupNow("香港节点"), QStringLiteral("HK-A1"));
        mark = requests().size();
    }

    // ready(), then the watch as switching the daily mode on sets it.
    void watch(const Json& script, const BeginnerProxyTarget& t) {
        ready(script);
        if (HasFatalFailure())
            return;
        probes()->markManualSelect();
        probes()->activate(SmartProxyPolicy::daily, t);
    }

    // The daily target on HK-A1 stored for A, as the mode switch leaves it.
    void storeDailyTarget() {
        container().read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps p) {
            p.profiles.insert(QStringLiteral("1"), BeginnerProfilePreset{.daily = target()});
            return p;
        });
    }

    void pass(SmartProxyProbeEventType event = SmartProxyProbeEventType::manualTest) {
        settle(probes()->probeCurrentMode(event));
    }
    // Moves virtual time to at seconds after the start, then runs a background pass.
    void backgroundAt(qint64 seconds) {
        clock.advance(std::chrono::milliseconds(seconds * 1000 - clock.elapsedMs()));
        pass(SmartProxyProbeEventType::backgroundProbe);
    }

    std::optional<QString> groupNow(const char* group) {
        const std::optional<Group> g =
            GroupsExt::getGroup(container().read(groupsProvider), QString::fromUtf8(group));
        return g ? g->now : std::nullopt;
    }

    // The profile as its row in the database file holds it.
    std::optional<Profile> storedRow(qint64 id) {
        for (const RawProfile& row : runTask(db->profiles.select(std::nullopt, R"("id")").get())) {
            if (row.id == id)
                return RawProfileExt::toProfile(row);
        }
        return std::nullopt;
    }
    QList<SmartProxyProbeSample> storedSamples() {
        QList<SmartProxyProbeSample> out;
        for (const SmartProxyProbeRecord& row :
             runTask(db->smartProxyProbeRecords.select(std::nullopt, R"("id")").get()))
            out << SmartProxyProbeRecordExt::toSample(row);
        return out;
    }
    QList<SmartProxyProbeSample> memory() { return container().read(smartProxyProbeStoreProvider); }

    // The bodies of one method's requests since the set-up.
    std::vector<Json> bodies(const std::string& method) const {
        std::vector<Json> out;
        const auto all = requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].value("method", "") != method)
                continue;
            const Json& data = all[i]["data"];
            out.push_back(data.is_string() ? Json::parse(data.get<std::string>(), nullptr, false)
                                           : data);
        }
        return out;
    }
    // The nodes latency-tested since the set-up, in order.
    QStringList tested() const {
        QStringList out;
        for (const Json& body : bodies("asyncTestDelay"))
            out << QString::fromStdString(body.value("proxy-name", ""));
        return out;
    }
    QStringList switches() const {
        QStringList out;
        for (const Json& body : bodies("changeProxy")) {
            out << QString::fromStdString(body.value("group-name", "") + " -> " +
                                          body.value("proxy-name", ""));
        }
        return out;
    }
    std::size_t setups() const { return bodies("setupConfig").size(); }
    QStringList markers() {
        QStringList out;
        for (const SmartProxyProbeSample& sample : storedSamples()) {
            if (sample.eventType == SmartProxyProbeEventType::switchEvent)
                out << sample.candidate.proxyName + " " + sample.failureReason.value_or("");
        }
        return out;
    }
};

}  // namespace ostrune::test
