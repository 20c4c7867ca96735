#include "builder/make_real_profile.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "builder/json_shape.h"
#include "builder/lane_injection.h"
#include "builder/provider_path.h"
#include "common/async.h"
#include "common/library_text.h"
#include "common/string_extension.h"
#include "common/worker_task.h"
#include "common/yaml.h"

namespace ostrune {

namespace {

using builder::arrayAt;
using builder::objectAt;
using builder::present;
using builder::throwShape;

constexpr std::string_view kSystemDns = "system://";

std::string text(const QString& value) {
    return value.toStdString();
}

template <Enumeration E>
std::string nameOf(E value) {
    return enumName(value).toStdString();
}

Json textList(const QList<QString>& values) {
    Json list = Json::array();
    for (const QString& value : values)
        list.push_back(text(value));
    return list;
}

// Several addresses become a list; a single one stays the text it was.
Json splitValue(const QString& value) {
    const QStringList parts = StringExtension::splitByMultipleSeparators(value);
    if (parts.size() < 2)
        return text(value);
    return textList(parts);
}

// The text form of a port the profile wrote as a number (the core wants texts there).
Json portText(const Json& port) {
    switch (port.type()) {
        case Json::value_t::string:
            return port;
        case Json::value_t::number_integer:
            return std::to_string(port.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(port.get<std::uint64_t>());
        case Json::value_t::number_float:
            return text(formatDouble(port.get<double>()));
        default:
            return text(JsonValue(port).toString());
    }
}

void writeOverrides(Json& m, const PatchClashConfig& p) {
    m["external-controller"] = text(enumWire(p.externalController));
    m["external-ui"] = "";
    m["interface-name"] = "";
    m["external-ui-url"] = "";
    m["tcp-concurrent"] = p.tcpConcurrent;
    m["unified-delay"] = p.unifiedDelay;
    m["ipv6"] = p.ipv6;
    m["log-level"] = nameOf(p.logLevel);
    m["port"] = p.port;
    m["socks-port"] = p.socksPort;
    m["keep-alive-interval"] = p.keepAliveInterval;
    m["mixed-port"] = p.mixedPort;
    m["redir-port"] = p.redirPort;
    m["tproxy-port"] = p.tproxyPort;
    m["find-process-mode"] = nameOf(p.findProcessMode);
    m["allow-lan"] = p.allowLan;
    m["mode"] = nameOf(p.mode);
}

void writeTun(Json& m, const Tun& tun) {
    Json& section = objectAt(m, "tun");
    section["enable"] = tun.enable;
    section["device"] = text(tun.device);
    section["dns-hijack"] = textList(tun.dnsHijack);
    section["stack"] = nameOf(tun.stack);
    section["route-address"] = textList(tun.routeAddress);
    section["auto-route"] = tun.autoRoute;
    section["auto-detect-interface"] = true;
}

void portsAsText(Json& m) {
    const auto sniffer = m.find("sniffer");
    if (sniffer == m.end() || sniffer->is_null())
        return;
    if (!sniffer->is_object())
        throwShape("sniffer", "a map", *sniffer);
    const auto sniff = sniffer->find("sniff");
    if (sniff == sniffer->end() || sniff->is_null())
        return;
    if (!sniff->is_object())
        throwShape("sniff", "a map", *sniff);
    for (auto& [protocol, settings] : sniff->items()) {
        if (!settings.is_object())
            continue;
        const auto ports = settings.find("ports");
        if (ports == settings.end() || !ports->is_array())
            continue;
        for (Json& port : *ports)
            port = portText(port);
    }
}

// Each downloaded provider of the profile gets a file of its own under the profile's folder.
void placeProviders(Json& m, std::string_view key, std::string_view kind,
                    const MakeRealProfileState& state) {
    const auto providers = m.find(key);
    if (providers == m.end() || providers->is_null())
        return;
    if (!providers->is_object())
        throwShape(key, "a map", *providers);
    for (auto& [name, provider] : providers->items()) {
        if (!provider.is_object())
            throwShape(name, "a map", provider);
        const Json* type = present(provider, "type");
        const Json* url = present(provider, "url");
        if (!type || *type != "http" || !url)
            continue;
        if (!url->is_string())
            throwShape("url", "a text", *url);
        provider["path"] = providerPath(state.profilesPath, state.profileId, kind,
                                        url->get_ref<const std::string&>());
    }
}

void writeHosts(Json& m, const OrderedTextMap& hosts) {
    Json& section = objectAt(m, "hosts");
    for (const QString& host : hosts.keys())
        section[text(host)] = splitValue(*hosts.value(host));
}

void writeDns(Json& m, const MakeRealProfileState& state) {
    const bool profileDnsOn = builder::isTrue(objectAt(m, "dns"), "enable");
    if (state.overrideDns || !profileDnsOn) {
        Dns dns = state.realPatchConfig.dns;
        if (!profileDnsOn)
            dns.nameserver.append(QString::fromLatin1(kSystemDns));
        Json section = dns.toJson();
        Json policy = Json::object();
        for (const QString& domain : dns.nameserverPolicy.keys())
            policy[text(domain)] = splitValue(*dns.nameserverPolicy.value(domain));
        section["nameserver-policy"] = std::move(policy);
        m["dns"] = std::move(section);
    }
    if (state.appendSystemDns) {
        Json& nameserver = arrayAt(m["dns"], "nameserver");
        bool listed = false;
        for (const Json& server : nameserver)
            listed = listed || server == kSystemDns;
        if (!listed)
            nameserver.push_back(kSystemDns);
    }
}

// Keys with which a profile could open the core's control interface, or reach it, beside
// "external-controller" itself. While the user keeps that interface closed, none of them passes.
bool controllerKey(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"external-controller-tls",
                                                 "external-controller-unix",
                                                 "external-controller-pipe",
                                                 "external-controller-cors",
                                                 "secret",
                                                 "external-doh-server"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

constexpr std::string_view kLoopback = "127.0.0.1";

// Whether host, brackets allowed, is a loopback address as the core reads it: 127.0.0.0/8 in
// dotted decimal or ::1. Names, the unspecified address in any spelling and every other address
// are not.
bool loopbackHost(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() >= INET6_ADDRSTRLEN || host.find('\0') != host.npos)
        return false;
    const std::string text(host);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6);
    in_addr v4{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 &&
           (ntohl(v4.s_addr) >> 24) == (INADDR_LOOPBACK >> 24);
}

// "host:port" ("[host]:port" for IPv6) with the host moved to loopback, the port kept; nullopt
// when it is on loopback already or names no port.
std::optional<std::string> loopbackAddress(std::string_view address) {
    size_t colon = std::string_view::npos;
    if (address.starts_with('[')) {
        const size_t close = address.find(']');
        if (close != std::string_view::npos && address.substr(close + 1).starts_with(':'))
            colon = close + 1;
    } else {
        colon = address.rfind(':');
    }
    if (colon == std::string_view::npos || loopbackHost(address.substr(0, colon)))
        return std::nullopt;
    return std::string(kLoopback) + std::string(address.substr(colon));
}

void localAddressAt(Json& object, const char* key) {
    const auto value = object.find(key);
    if (value == object.end() || !value->is_string())
        return;
    if (auto local = loopbackAddress(value->get_ref<const std::string&>()))
        *value = *local;
}

// Keys of the profile that hold listening addresses, beside "dns". With LAN access they pass as
// written; without it the builder reads them.
bool listeningKey(std::string_view key) {
    return key == "listeners" || key == "tunnels" || key == "external-controller-tls";
}

// Without LAN access the core's own ports listen on loopback only; every other address the
// configuration listens on moves there too, port kept: the DNS server's, the profile's listeners
// and tunnels, and the control interface's TLS port. A listener without "listen" listens on
// every address.
void keepListenersLocal(Json& m) {
    const auto dns = m.find("dns");
    if (dns != m.end() && dns->is_object())
        localAddressAt(*dns, "listen");
    localAddressAt(m, "external-controller-tls");
    const auto listeners = m.find("listeners");
    if (listeners != m.end() && listeners->is_array()) {
        for (Json& listener : *listeners) {
            if (!listener.is_object())
                continue;
            const Json* listen = present(listener, "listen");
            const bool local =
                listen ? listen->is_string() && loopbackHost(listen->get_ref<const std::string&>())
                       : present(listener, "port") == nullptr;
            if (!local)
                listener["listen"] = kLoopback;
        }
    }
    const auto tunnels = m.find("tunnels");
    if (tunnels != m.end() && tunnels->is_array()) {
        for (Json& tunnel : *tunnels) {
            if (tunnel.is_string()) {
                // network,address,target,proxy
                std::string& line = tunnel.get_ref<std::string&>();
                const size_t start = line.find(',');
                if (start == std::string::npos)
                    continue;
                const size_t end = std::min(line.find(',', start + 1), line.size());
                std::string_view address(line.data() + start + 1, end - start - 1);
                const size_t lead = address.find_first_not_of(' ');
                const size_t trail = address.find_last_not_of(' ');
                if (lead == std::string_view::npos)
                    continue;
                address = address.substr(lead, trail - lead + 1);
                if (auto local = loopbackAddress(address))
                    line.replace(start + 1 + lead, address.size(), *local);
            } else if (tunnel.is_object()) {
                localAddressAt(tunnel, "address");
            }
        }
    }
}

bool targetsMatch(const Rule& rule) {
    return rule.ruleTarget && rule.ruleTarget->toUpper() == u"MATCH";
}

// Whether a rule line can be a MATCH rule at all: its type, before the first comma, is MATCH.
// Saves parsing every line of a long profile that has no catch-all rule.
bool mayBeMatchRule(std::string_view line) {
    std::string_view type = line.substr(0, line.find(','));
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!type.empty() && isBlank(type.front()))
        type.remove_prefix(1);
    while (!type.empty() && isBlank(type.back()))
        type.remove_suffix(1);
    return type == "MATCH";
}

// The exit of the profile's final catch-all rule: the last MATCH rule that names one.
std::optional<QString> catchAllTarget(const Json::array_t& profileRules) {
    for (auto it = profileRules.rbegin(); it != profileRules.rend(); ++it) {
        const std::string& line = it->get_ref<const std::string&>();
        if (!mayBeMatchRule(line))
            continue;
        Rule rule;
        try {
            rule = Rule::parse(fromStdString(line));
        } catch (const std::invalid_argument&) {
            // "MATCH," names no exit; the parser refuses it, the scan goes on.
            continue;
        }
        if (rule.ruleAction == RuleAction::MATCH && rule.ruleTarget && !rule.ruleTarget->isEmpty())
            return rule.ruleTarget;
    }
    return std::nullopt;
}

// The rule lines before lanes: the custom overwrite's own, or the standard overwrite's added
// rules in front of the profile's. Added rules aimed at "MATCH" take the profile's catch-all exit.
// The profile's own lines follow as they are (tail) and are not copied.
struct RuleLines {
    Json head = Json::array();
    const Json* tail = nullptr;
};

RuleLines buildRules(const Json* profileRules, const MakeRealProfileState& state) {
    RuleLines rules;
    if (!state.rules.isEmpty()) {
        for (const Rule& rule : state.rules)
            rules.head.push_back(text(RuleExt::rawValue(rule)));
        return rules;
    }
    if (profileRules) {
        if (!profileRules->is_array())
            throwShape("rules", "a list", *profileRules);
        for (const Json& line : *profileRules) {
            if (!line.is_string())
                throwShape("rules", "a list of texts", *profileRules);
        }
        rules.tail = profileRules;
    }
    if (state.addedRules.isEmpty())
        return rules;

    std::optional<QString> catchAll;
    if (rules.tail && std::any_of(state.addedRules.begin(), state.addedRules.end(), targetsMatch))
        catchAll = catchAllTarget(rules.tail->get_ref<const Json::array_t&>());
    for (const Rule& rule : state.addedRules) {
        if (catchAll && targetsMatch(rule)) {
            Rule aimed = rule;
            aimed.ruleTarget = catchAll;
            rules.head.push_back(text(RuleExt::rawValue(aimed)));
        } else {
            rules.head.push_back(text(RuleExt::rawValue(rule)));
        }
    }
    return rules;
}

// Keys the builder may read, change or write. Every other key of the profile (its proxies above
// all) goes to the text unchanged and is written straight from the state, not copied.
bool builderKey(std::string_view key) {
    static constexpr std::string_view kKeys[] = {"external-controller",
                                                 "external-ui",
                                                 "interface-name",
                                                 "external-ui-url",
                                                 "tcp-concurrent",
                                                 "unified-delay",
                                                 "ipv6",
                                                 "log-level",
                                                 "port",
                                                 "socks-port",
                                                 "keep-alive-interval",
                                                 "mixed-port",
                                                 "redir-port",
                                                 "tproxy-port",
                                                 "find-process-mode",
                                                 "allow-lan",
                                                 "mode",
                                                 "tun",
                                                 "geodata-loader",
                                                 "sniffer",
                                                 "profile",
                                                 "proxy-providers",
                                                 "rule-providers",
                                                 "geox-url",
                                                 "global-ua",
                                                 "hosts",
                                                 "dns",
                                                 "proxy-groups",
                                                 "rules"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Writes the top-level map entry by entry, in the YAML writer's layout. A value that is a
// non-empty map or list is written by itself and indented under its key, so it can come from
// outside the working map; the parts of a list are written one after the other.
class TopLevelWriter {
public:
    void entry(const std::string& key, const Json& value) {
        if ((value.is_object() || value.is_array()) && !value.empty()) {
            keyLine(key);
            indented(value);
            return;
        }
        Json single = Json::object();
        single[key] = value;
        append(yaml.encode(single));
    }

    void list(const std::string& key, std::initializer_list<const Json*> parts) {
        bool empty = true;
        for (const Json* part : parts)
            empty = empty && (!part || part->empty());
        if (empty) {
            entry(key, Json::array());
            return;
        }
        keyLine(key);
        for (const Json* part : parts) {
            if (part && !part->empty())
                indented(*part);
        }
    }

    const std::string& text() const { return _out; }

private:
    // "key:" as the writer spells the key (quoted, or in the explicit "? " form when long).
    void keyLine(const std::string& key) {
        Json single = Json::object();
        single[key] = 0;
        const QByteArray entry = yaml.encode(single);
        _out.append(entry.constData(), entry.size() - (sizeof(" 0\n") - 1));
        _out += '\n';
    }

    // The value's own text with every line moved two columns right.
    void indented(const Json& value) {
        const QByteArray body = yaml.encode(value);
        const char* p = body.constData();
        const char* const end = p + body.size() - 1;  // the closing line break stays as it is
        const auto breaks = static_cast<size_t>(std::count(p, end, '\n'));
        const size_t start = _out.size();
        _out.resize(start + static_cast<size_t>(body.size()) + 2 * (breaks + 1));
        char* w = _out.data() + start;
        *w++ = ' ';
        *w++ = ' ';
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* lineEnd = nl ? nl + 1 : end;
            std::memcpy(w, p, lineEnd - p);
            w += lineEnd - p;
            if (!nl)
                break;
            *w++ = ' ';
            *w++ = ' ';
            p = lineEnd;
        }
        *w = '\n';
    }

    void append(const QByteArray& text) { _out.append(text.constData(), text.size()); }

    std::string _out;
};

}  // namespace

PreparedProfile _makeRealProfileTask(const MakeRealProfileState& state) {
    const PatchClashConfig& p = state.realPatchConfig;

    // M holds every key in its place; keys the builder leaves alone hold null there and are
    // written from the state. The profile's rules are read in place and written last.
    Json m = Json::object();
    std::map<std::string, const Json*> kept;
    const Json* profileRules = nullptr;
    const bool controllerClosed = p.externalController == ExternalControllerStatus::close;
    const Json& raw = state.rawConfig.json();
    if (!raw.is_null() && !raw.is_object())
        throwShape("the profile", "a map", raw);
    for (auto it = raw.begin(); raw.is_object() && it != raw.end(); ++it) {
        const std::string& key = it.key();
        // The interface's secret is ours alone: a profile's own would let whoever wrote the
        // profile drive the core.
        if ((controllerClosed && controllerKey(key)) || key == "secret")
            continue;
        if (key == "rules") {
            profileRules = it.value().is_null() ? nullptr : &it.value();
            m[key] = nullptr;
        } else if (builderKey(key) || (!p.allowLan && listeningKey(key))) {
            m[key] = it.value();
        } else {
            kept.emplace(key, &it.value());
            m[key] = nullptr;
        }
    }

    writeOverrides(m, p);
    if (!controllerClosed) {
        // An open control interface without a secret is open to every local process.
        if (!state.controllerSecret || state.controllerSecret->isEmpty())
            throw std::invalid_argument("The control interface has no secret");
        m["secret"] = text(*state.controllerSecret);
    }
    writeTun(m, p.tun);
    m["geodata-loader"] = nameOf(p.geodataLoader);
    portsAsText(m);
    objectAt(m, "profile");
    placeProviders(m, "proxy-providers", "proxies", state);
    placeProviders(m, "rule-providers", "rules", state);
    objectAt(m, "profile")["store-selected"] = false;
    m["geox-url"] = p.geoXUrl.toJson();
    m["global-ua"] = text(p.globalUa.value_or(state.defaultUA));
    writeHosts(m, p.hosts);
    writeDns(m, state);
    if (!p.allowLan)
        keepListenersLocal(m);

    RuleLines rules = buildRules(profileRules, state);
    if (!state.proxyGroups.isEmpty()) {
        // Written as maps, so the lane step sees the custom groups' names too.
        Json groups = Json::array();
        for (const ProxyGroup& group : state.proxyGroups)
            groups.push_back(group.toJson());
        m["proxy-groups"] = std::move(groups);
    }

    PreparedProfile prepared;
    const auto proxies = kept.find("proxies");
    injectLanes(m, proxies == kept.end() ? nullptr : proxies->second, rules.head, p.tun.enable,
                state.profilesPath, state.profileId, state.lanes, prepared.laneExits);
    m["rules"] = nullptr;

    TopLevelWriter writer;
    for (const auto& [key, value] : m.items()) {
        if (key == "rules") {
            writer.list(key, {&rules.head, rules.tail});
        } else if (const auto it = kept.find(key); it != kept.end()) {
            writer.entry(key, *it->second);
        } else {
            writer.entry(key, value);
        }
    }
    const QByteArrayView yamlText(writer.text());
    prepared.md5 =
        QString::fromLatin1(QCryptographicHash::hash(yamlText, QCryptographicHash::Md5).toHex());
    prepared.yaml = fromUtf8Text(yamlText);
    return prepared;
}

QCoro::Task<PreparedProfile> makeRealProfileTask(MakeRealProfileState state) {
    return runOnWorker([state = std::move(state)] { return _makeRealProfileTask(state); });
}

}  // namespace ostrune
