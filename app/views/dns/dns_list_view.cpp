/*
 * Builds a settings page for DNS, in which each row reads one value and writes back that value
 * alone. Most rows bind to a value selected from the shared overrides and make their list item
 * from it, so what they show comes from the provider. An edit goes the other way: a switch changes
 * the record through its setter, the other rows through writeDns or, for the nested filter,
 * writeFilter. Template helpers supply the common kinds of row, and two functions list the rows in
 * order. The override switch stands apart, with a provider of its own.
 */
#include "views/dns/dns_list_view.h"

#include <QVBoxLayout>
#include <any>

#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/editor/map_input_page.h"
#include "widgets/list/sections.h"

namespace ostrune {

namespace {

using C = PatchClashConfig;

// Writes one value of the DNS record into a copy of the overrides.
template <typename Set>
void writeDns(Set set) {
    // The record is taken from the config that updateSetting hands in, not from what the row
    // showed, so values changed by other rows in the meantime are kept. The lambdas capture by
    // reference, which holds only as long as updateSetting runs them before it returns.
    updateSetting(patchClashConfigProvider, [&](C& config) {
        Dns dns = config.dns;
        set(dns);
        config.dns = dns;
    });
}

// Writes one value of the fallback filter into a copy of the DNS record.
template <typename Set>
void writeFilter(Set set) {
    // Nested in writeDns, so filter, record and config change in one update. Setting geoipCode,
    // for example, copies the record, copies its filter, changes the one string and assigns both
    // back on the way out; geosite, ipcidr and domain keep their values.
    writeDns([&](Dns& dns) {
        FallbackFilter filter = dns.fallbackFilter;
        set(filter);
        dns.fallbackFilter = filter;
    });
}

// Lifts a getter and setter for a Dns value to the whole config, which is what switchRow works on.
// Both are captured by value, because the row calls them after this function has returned.
template <typename Get, typename Set>
SettingRow* dnsSwitch(const char* name, RowTexts texts, Get get, Set set) {
    return switchRow(
        QString::fromLatin1(name), std::move(texts), patchClashConfigProvider,
        [get](const C& c) { return get(c.dns); },
        [set](C& c, bool on) {
            Dns dns = c.dns;
            set(dns, on);
            c.dns = dns;
        });
}

// Adds one more level on top of dnsSwitch. For geoip a tap runs three nested setters: the config's
// passes on a Dns copy, the one here a filter copy, and the row's own changes the flag; the copies
// are then assigned back from the inside out.
template <typename Get, typename Set>
SettingRow* filterSwitch(const char* name, RowTexts texts, Get get, Set set) {
    return dnsSwitch(
        name, std::move(texts), [get](const Dns& d) { return get(d.fallbackFilter); },
        [set](Dns& d, bool on) {
            FallbackFilter filter = d.fallbackFilter;
            set(filter, on);
            d.fallbackFilter = filter;
        });
}

// A row that shows its text and edits it in the one-field dialog, refusing only the empty text.
template <typename Get, typename Write>
SettingRow* textRow(const char* name, TextOf title, Get get, Write write) {
    auto* row = new SettingRow(QString::fromLatin1(name));
    row->bind(patchClashConfigProvider.select([get](const C& c) { return get(c.dns); }),
              [title, write](const QString& value) {
                  const QString heading = textOf(title);
                  return new ListItem(
                      rowProps({{}, keyText(title), [value] { return value; }}),
                      InputDelegate{
                          .title = heading,
                          .value = value,
                          .onChanged =
                              [write](std::optional<QString> text) {
                                  // No text means there is nothing to store. An empty string is a
                                  // different case and would be written here; the validator is
                                  // what refuses it.
                                  if (text)
                                      write(*text);
                              },
                          .validator = [heading](const QString& text) -> std::optional<QString> {
                              // A returned text is the refusal and nullopt the consent. Only
                              // emptiness is checked, so a single space passes.
                              if (text.isEmpty())
                                  return AppLocalizations().emptyTip(heading);
                              return std::nullopt;
                          }});
              });
    return row;
}

// A row that opens the list editor titled like the row; leaving it stores the list it hands back.
template <typename Get, typename Write>
SettingRow* listRow(const char* name, RowTexts texts, Get get, Write write) {
    auto* row = new SettingRow(QString::fromLatin1(name));
    row->bind(patchClashConfigProvider.select([get](const C& c) { return get(c.dns); }),
              [texts, write](const QList<QString>& list) {
                  return new ListItem(
                      rowProps(texts),
                      OpenDelegate{.page =
                                       [title = texts.title, list] {
                                           // The title is a function, called when the page opens,
                                           // whereas the list is the value the row was last built
                                           // with, copied into the lambda.
                                           return new ListInputPage(title(), list,
                                                                    globalState().container());
                                       },
                                   .onResult =
                                       [write](std::optional<std::any> result) {
                                           // The pointer form of any_cast gives null for a result
                                           // of another type instead of throwing, and the type
                                           // must match exactly. So the editor has to hand back a
                                           // QStringList; with anything else, or with no result,
                                           // the stored list stays. An empty list is still a
                                           // result and clears the value.
                                           const auto* edited =
                                               result ? std::any_cast<QStringList>(&*result)
                                                      : nullptr;
                                           if (edited)
                                               write(QList<QString>(*edited));
                                       }});
              });
    return row;
}

// The one row whose value is a map of texts, so it has its own page and result type instead of
// going through listRow: an OrderedTextMap goes into MapInputPage and the same type is expected
// back.
SettingRow* nameserverPolicyItem() {
    auto* row = new SettingRow(QStringLiteral("NameserverPolicyItem"));
    row->bind(patchClashConfigProvider.select([](const C& c) { return c.dns.nameserverPolicy; }),
              [](const OrderedTextMap& policy) {
                  return new ListItem(
                      rowProps({{},
                                keyText(&AppLocalizations::nameserverPolicy),
                                keyText(&AppLocalizations::nameserverPolicyDesc)}),
                      OpenDelegate{.page =
                                       [policy] {
                                           return new MapInputPage(
                                               textOf(&AppLocalizations::nameserverPolicy), policy,
                                               globalState().container());
                                       },
                                   .onResult =
                                       [](std::optional<std::any> result) {
                                           // The pointer leads into result, which lives until this
                                           // callback ends, so the write must be done by then. As
                                           // in listRow, no result or another type changes
                                           // nothing, while an empty map replaces the policy.
                                           const auto* map =
                                               result ? std::any_cast<OrderedTextMap>(&*result)
                                                      : nullptr;
                                           if (map)
                                               writeDns([&](Dns& d) { d.nameserverPolicy = *map; });
                                       }});
              });
    return row;
}

SettingRow* dnsModeItem() {
    auto* row = new SettingRow(QStringLiteral("DnsModeItem"));
    row->bind(
        patchClashConfigProvider.select([](const C& c) { return c.dns.enhancedMode; }),
        [](DnsMode mode) {
            // The delegate works with optional values, hence the wrapped list, though each option
            // added here holds a mode.
            QList<std::optional<DnsMode>> options;
            for (DnsMode each : enumValues<DnsMode>())
                options.append(each);
            return new ListItem(
                rowProps(
                    {{}, keyText(&AppLocalizations::dnsMode), [mode] { return enumName(mode); }}),
                OptionsDelegate<DnsMode>{.title = textOf(&AppLocalizations::dnsMode),
                                         .options = options,
                                         .value = mode,
                                         .textBuilder =
                                             [](const std::optional<DnsMode>& v) {
                                                 return v ? enumName(*v) : QString();
                                             },
                                         .onChanged =
                                             [](std::optional<DnsMode> value, bool) {
                                                 if (value)
                                                     writeDns(
                                                         [&](Dns& d) { d.enhancedMode = *value; });
                                             }});
        });
    return row;
}

// This provider's state is a bare bool, not a record, so the getter returns it as it is and the
// setter assigns it directly. A tap writes only this flag and leaves the DNS record alone,
// whichever way it is switched.
SettingRow* overrideItem() {
    return switchRow(
        QStringLiteral("OverrideItem"),
        {{}, keyText(&AppLocalizations::overrideDns), keyText(&AppLocalizations::overrideDnsDesc)},
        overrideDnsProvider, [](bool on) { return on; },
        [](bool& stored, bool on) { stored = on; });
}

// Getter and setter of a row are paired by hand. Many fields share a type, so a getter for
// nameserver with a writer for fallback would compile, show one list and change the other; adapt
// both when copying a row. The order here is the order handed to the section.
QList<QWidget*> dnsOptions() {
    using T = AppLocalizations;
    return {
        dnsSwitch(
            "StatusItem", {{}, keyText(&T::status), keyText(&T::statusDesc)},
            [](const Dns& d) { return d.enable; }, [](Dns& d, bool on) { d.enable = on; }),
        textRow(
            "ListenItem", &T::listen, [](const Dns& d) { return d.listen; },
            [](const QString& text) { writeDns([&](Dns& d) { d.listen = text; }); }),
        dnsSwitch(
            "UseHostsItem", {{}, keyText(&T::useHosts), {}},
            [](const Dns& d) { return d.useHosts; }, [](Dns& d, bool on) { d.useHosts = on; }),
        dnsSwitch(
            "UseSystemHostsItem", {{}, keyText(&T::useSystemHosts), {}},
            [](const Dns& d) { return d.useSystemHosts; },
            [](Dns& d, bool on) { d.useSystemHosts = on; }),
        dnsSwitch(
            "IPv6Item", {{}, fixedText(QStringLiteral("IPv6")), {}},
            [](const Dns& d) { return d.ipv6; }, [](Dns& d, bool on) { d.ipv6 = on; }),
        dnsSwitch(
            "RespectRulesItem", {{}, keyText(&T::respectRules), keyText(&T::respectRulesDesc)},
            [](const Dns& d) { return d.respectRules; },
            [](Dns& d, bool on) { d.respectRules = on; }),
        dnsSwitch(
            "PreferH3Item", {{}, fixedText(QStringLiteral("PreferH3")), keyText(&T::preferH3Desc)},
            [](const Dns& d) { return d.preferH3; }, [](Dns& d, bool on) { d.preferH3 = on; }),
        dnsModeItem(),
        textRow(
            "FakeIpRangeItem", &T::fakeipRange, [](const Dns& d) { return d.fakeIpRange; },
            [](const QString& text) { writeDns([&](Dns& d) { d.fakeIpRange = text; }); }),
        listRow(
            "FakeIpFilterItem", {{}, keyText(&T::fakeipFilter), {}},
            [](const Dns& d) { return d.fakeIpFilter; },
            [](const QList<QString>& list) { writeDns([&](Dns& d) { d.fakeIpFilter = list; }); }),
        listRow(
            "DefaultNameserverItem",
            {{}, keyText(&T::defaultNameserver), keyText(&T::defaultNameserverDesc)},
            [](const Dns& d) { return d.defaultNameserver; },
            [](const QList<QString>& list) {
                writeDns([&](Dns& d) { d.defaultNameserver = list; });
            }),
        nameserverPolicyItem(),
        listRow(
            "NameserverItem", {{}, keyText(&T::nameserver), keyText(&T::nameserverDesc)},
            [](const Dns& d) { return d.nameserver; },
            [](const QList<QString>& list) { writeDns([&](Dns& d) { d.nameserver = list; }); }),
        listRow(
            "FallbackItem", {{}, keyText(&T::fallback), keyText(&T::fallbackDesc)},
            [](const Dns& d) { return d.fallback; },
            [](const QList<QString>& list) { writeDns([&](Dns& d) { d.fallback = list; }); }),
        listRow(
            "ProxyServerNameserverItem",
            {{}, keyText(&T::proxyNameserver), keyText(&T::proxyNameserverDesc)},
            [](const Dns& d) { return d.proxyServerNameserver; },
            [](const QList<QString>& list) {
                writeDns([&](Dns& d) { d.proxyServerNameserver = list; });
            }),
    };
}

// Text and list rows take getters on the whole Dns record, as their helpers bind to it, so these
// reach through d.fallbackFilter, and their writers use writeFilter to change the same nested
// value. The switch takes its getter on the filter itself, because filterSwitch does that step.
QList<QWidget*> fallbackFilterOptions() {
    using T = AppLocalizations;
    return {
        filterSwitch(
            "GeoipItem", {{}, fixedText(QStringLiteral("Geoip")), {}},
            [](const FallbackFilter& f) { return f.geoip; },
            [](FallbackFilter& f, bool on) { f.geoip = on; }),
        textRow(
            "GeoipCodeItem", &T::geoipCode, [](const Dns& d) { return d.fallbackFilter.geoipCode; },
            [](const QString& text) {
                writeFilter([&](FallbackFilter& f) { f.geoipCode = text; });
            }),
        listRow(
            "GeositeItem", {{}, fixedText(QStringLiteral("Geosite")), {}},
            [](const Dns& d) { return d.fallbackFilter.geosite; },
            [](const QList<QString>& list) {
                writeFilter([&](FallbackFilter& f) { f.geosite = list; });
            }),
        listRow(
            "IpcidrItem", {{}, keyText(&T::ipcidr), {}},
            [](const Dns& d) { return d.fallbackFilter.ipcidr; },
            [](const QList<QString>& list) {
                writeFilter([&](FallbackFilter& f) { f.ipcidr = list; });
            }),
        listRow(
            "DomainItem", {{}, keyText(&T::domain), {}},
            [](const Dns& d) { return d.fallbackFilter.domain; },
            [](const QList<QString>& list) {
                writeFilter([&](FallbackFilter& f) { f.domain = list; });
            }),
    };
}

}  // namespace

DnsListView::DnsListView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DnsListView"));
    // The override row is added bare, outside both sections, and comes first.
    QList<QWidget*> items{overrideItem()};
    items += generateSection(dnsOptions(), false, textOf(&AppLocalizations::options));
    items +=
        generateSection(fallbackFilterOptions(), false, textOf(&AppLocalizations::fallbackFilter));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsListView(items));
}

}  // namespace ostrune
