#include "builder/lane_injection.h"

#include <deque>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "builder/json_shape.h"
#include "builder/provider_path.h"
#include "common/common_print.h"
#include "common/library_text.h"

namespace ostrune {

namespace {

using builder::present;
using builder::throwShape;
// Views into the names of the proxies and groups (the JSON library keeps each text at a fixed
// heap address, so appending groups moves no text) and into the lane step's own names.
using Names = std::unordered_set<std::string_view>;

constexpr std::string_view kDirect = "DIRECT";

// The node is looked up by its exact name among the providers' nodes; names often hold dots,
// parentheses and plus signs.
std::string exactNamePattern(std::string_view name) {
    static constexpr std::string_view kMeta = "\\^$.|?*+()[]{}";
    std::string pattern = "^";
    for (char c : name) {
        if (kMeta.find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    pattern += '$';
    return pattern;
}

void collectNames(const Json* list, std::string_view key, Names& names) {
    if (!list)
        return;
    if (!list->is_array())
        throwShape(key, "a list", *list);
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const Json* name = present(entry, "name");
        if (name && name->is_string() && !name->get_ref<const std::string&>().empty())
            names.insert(name->get_ref<const std::string&>());
    }
}

// Moves the value under key out of config (its place stays), or gives fallback when it is
// missing or null.
Json takeOr(Json& config, std::string_view key, Json fallback) {
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return fallback;
    return std::move(*it);
}

Json defaultSniffer() {
    Json sniff = Json::object();
    sniff["TLS"] = {{"ports", {"443", "8443"}}};
    sniff["QUIC"] = {{"ports", {"443"}}};
    sniff["HTTP"] = {{"ports", {"80", "8080"}}};
    Json sniffer = Json::object();
    sniffer["enable"] = true;
    sniffer["parse-pure-ip"] = true;
    sniffer["sniff"] = std::move(sniff);
    return sniffer;
}

// A group that sends the lane to its node: directly when the profile has it, through the
// providers when one of them may, else straight out.
Json laneGroup(const std::string& name, const std::string& base, const std::string& target,
               const Names& names, const Json& providerKeys) {
    Json group = Json::object();
    group["name"] = name;
    group["type"] = "select";
    if (names.contains(target)) {
        group["proxies"] =
            target == kDirect ? Json::array({kDirect}) : Json::array({target, kDirect});
    } else if (!providerKeys.empty()) {
        group["use"] = providerKeys;
        group["filter"] = exactNamePattern(target);
    } else {
        commonPrint().log(
            QStringLiteral("[lane] 专线节点 \"%1\" 不在当前配置(换订阅/改名/下线?)，%2 组降级直连")
                .arg(fromStdString(target), fromStdString(base)));
        group["proxies"] = Json::array({kDirect});
    }
    return group;
}

}  // namespace

void injectLanes(Json& config, const Json* proxies, Json& rules, bool tunEnable,
                 const QString& profilesPath, qint64 profileId, const QList<ProxyLane>& lanes,
                 QMap<LaneScene, QString>& laneExits) {
    std::vector<const ProxyLane*> chosen;
    for (const ProxyLane& lane : lanes) {
        if (lane.enable && (laneSceneInfoOf(lane.scene).isDirect || lane.target))
            chosen.push_back(&lane);
    }
    if (chosen.empty())
        return;

    Json providers = takeOr(config, "rule-providers", Json::object());
    if (!providers.is_object())
        throwShape("rule-providers", "a map", providers);
    Json groups = takeOr(config, "proxy-groups", Json::array());
    if (!groups.is_array())
        throwShape("proxy-groups", "a list", groups);

    // Every name a group member may refer to. The groups are maps here, custom ones included,
    // so a lane group never takes a name the profile already uses.
    Names names{kDirect, "REJECT"};
    std::deque<std::string> laneNames;
    collectNames(proxies && !proxies->is_null() ? proxies : nullptr, "proxies", names);
    collectNames(&groups, "proxy-groups", names);

    Json providerKeys = Json::array();
    if (const Json* proxyProviders = present(config, "proxy-providers");
        proxyProviders && proxyProviders->is_object()) {
        for (const auto& [key, value] : proxyProviders->items())
            providerKeys.push_back(key);
    }

    Json laneRules = Json::array();
    for (const ProxyLane* lane : chosen) {
        const LaneSceneInfo& info = laneSceneInfoOf(lane->scene);
        std::string exit;
        if (info.isDirect) {
            exit = kDirect;
        } else {
            const std::string base = info.groupName().toStdString();
            exit = base;
            for (int n = 2; names.contains(exit); ++n)
                exit = base + " (" + std::to_string(n) + ")";
            groups.push_back(
                laneGroup(exit, base, lane->target->proxyName.toStdString(), names, providerKeys));
            names.insert(laneNames.emplace_back(exit));
        }
        laneExits[lane->scene] = fromStdString(exit);

        for (const QString& domain : lane->extraDomains) {
            const QString trimmed = domain.trimmed();
            if (!trimmed.isEmpty())
                laneRules.push_back("DOMAIN-SUFFIX," + trimmed.toStdString() + "," + exit);
        }

        const std::string key = info.sceneKey.toStdString();
        for (const LaneRuleSet& ruleSet : info.ruleSets) {
            const std::string base = "ostrune-" + key + "-" + ruleSet.name.toStdString();
            std::string name = base;
            for (int n = 2; providers.contains(name); ++n)
                name = base + "-" + std::to_string(n);
            const std::string url = ruleSet.url.toStdString();
            Json provider = Json::object();
            provider["type"] = "http";
            provider["behavior"] = info.behavior.toStdString();
            provider["format"] = info.format.toStdString();
            provider["interval"] = info.interval;
            provider["url"] = url;
            provider["path"] = providerPath(profilesPath, profileId, "rules", url);
            providers[name] = std::move(provider);
            laneRules.push_back("RULE-SET," + name + "," + exit);
        }
    }

    config["rule-providers"] = std::move(providers);
    config["proxy-groups"] = std::move(groups);
    auto& ruleList = laneRules.get_ref<Json::array_t&>();
    if (rules.is_array()) {
        auto& old = rules.get_ref<Json::array_t&>();
        ruleList.reserve(ruleList.size() + old.size());
        std::move(old.begin(), old.end(), std::back_inserter(ruleList));
    }
    rules = std::move(laneRules);

    if (tunEnable) {
        const Json* sniffer = present(config, "sniffer");
        if (!sniffer || !builder::isTrue(*sniffer, "enable"))
            config["sniffer"] = defaultSniffer();
    }
}

}  // namespace ostrune
