/*
 * Connects rows of the network page to the settings providers in both directions. Each constructor
 * watches one selected field, and a delivered value produces a whole new ListItem that setItem
 * swaps in for the old one. A change by the user goes to the provider's notifier as a function
 * that alters a copy of the settings and returns it. The rows do not touch their own display then;
 * it follows when the watched value changes. Flags share watchSwitch, while the bypass list opens
 * an input page and the stack offers a choice of options.
 */
#include "views/network/network_items.h"

#include <QLabel>
#include <QVBoxLayout>
#include <any>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "widgets/editor/list_input_page.h"
#include "widgets/list/list_item.h"

namespace ostrune {

namespace {

// Looks for texts in three steps: those found for the widget, then the current ones, then the key
// itself. With no texts loaded, the key "tun" is shown as "tun" instead of an empty label.
QString networkRowText(const QWidget* context, const char* key) {
    const AppLocalizations* texts = AppLocalizations::maybeOf(context);
    if (!texts)
        texts = AppLocalizations::current();
    const QString name = QString::fromLatin1(key);
    return texts ? texts->byKey(name) : name;
}

QLabel* rowLabel(const QString& value) {
    auto* label = new QLabel(value);
    // QLabel guesses the format by default, so a value with markup in it would otherwise be drawn
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// std::nullopt gives a null subtitle, so no label is made at all; an empty string would still
// create one.
ListItemProps rowProps(const QString& title, const std::optional<QString>& subtitle) {
    return ListItemProps{.title = rowLabel(title),
                         .subtitle = subtitle ? rowLabel(*subtitle) : nullptr};
}

rx::Container& rowContainer() {
    return globalState().container();
}

// A switch row over one flag: it watches the selection and writes with update.
template <typename Selection, typename Write>
void watchSwitch(NetworkItem* row, const Selection& selection, std::function<ListItemProps()> props,
                 Write write, std::function<void(ListItem*)> place) {
    // props is called for each value instead of once, because every new ListItem needs labels of
    // its own: a widget can have only one parent. It also looks the texts up again each time.
    rx::watch(row, rowContainer(), selection, [props, write, place](const bool& value) {
        place(new ListItem(
            props(), SwitchDelegate{.value = value, .onChanged = [write](bool on) { write(on); }}));
    });
}

}  // namespace

NetworkItem::NetworkItem(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void NetworkItem::setItem(ListItem* item) {
    // The new value may stem from the old item's own switch, whose handler is then still running.
    // deleteLater keeps that item alive until control is back in the event loop.
    if (_item)
        _item->deleteLater();
    // Until the deferred deletion happens the old item is still in the layout; a hidden widget
    // takes no room there, so the two items are not seen together.
    if (_item)
        _item->hide();
    _item = item;
    // Adding the item to the layout makes this row its parent, so the item is destroyed with the
    // row at the latest.
    layout()->addWidget(item);
}

SystemProxyItem::SystemProxyItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("SystemProxyItem"));
    watchSwitch(
        this, networkSettingProvider.select([](const NetworkProps& p) { return p.systemProxy; }),
        [this] {
            return rowProps(networkRowText(this, "systemProxy"),
                            networkRowText(this, "systemProxyDesc"));
        },
        [](bool on) {
            // The function receives the settings as they are at the time of the write, not as they
            // were when the item was built, so changes made to other fields in between are kept.
            rowContainer().read(networkSettingProvider.notifier())->update([on](NetworkProps p) {
                p.systemProxy = on;
                return p;
            });
        },
        [this](ListItem* item) { setItem(item); });
}

BypassDomainItem::BypassDomainItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("BypassDomainItem"));
    rx::watch(
        this, rowContainer(),
        networkSettingProvider.select([](const NetworkProps& p) { return p.bypassDomain; }),
        [this](const QList<QString>& domains) {
            const QString title = networkRowText(this, "bypassDomain");
            // The page starts from the domains known when this item was built. A later change of
            // the list builds a new item, and with it a new delegate holding the new list.
            OpenDelegate delegate{
                .page = [title,
                         domains] { return new ListInputPage(title, domains, rowContainer()); },
                .onResult =
                    [](std::optional<std::any> result) {
                        // The pointer form of any_cast yields null for a value of another type
                        // instead of throwing. A page closed without a result gives null as well,
                        // so both cases share the check below.
                        const QStringList* list =
                            result ? std::any_cast<QStringList>(&*result) : nullptr;
                        // Null leaves the setting alone. An empty list is not null: it is stored
                        // and clears the bypass domains.
                        if (!list)
                            return;
                        // list points into result, which ends with this callback, so the update
                        // function captures a copy of its own.
                        const QList<QString> next = *list;
                        rowContainer()
                            .read(networkSettingProvider.notifier())
                            ->update([next](NetworkProps p) {
                                p.bypassDomain = next;
                                return p;
                            });
                    }};
            setItem(
                new ListItem(rowProps(title, networkRowText(this, "bypassDomainDesc")), delegate));
        });
}

TUNItem::TUNItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("TUNItem"));
    // Only the flag inside tun is selected, so choosing another stack, which lies in the same
    // structure, does not rebuild this row.
    watchSwitch(
        this,
        patchClashConfigProvider.select([](const PatchClashConfig& p) { return p.tun.enable; }),
        [this] { return rowProps(networkRowText(this, "tun"), networkRowText(this, "tunDesc")); },
        [](bool on) {
            rowContainer()
                .read(patchClashConfigProvider.notifier())
                ->update([on](PatchClashConfig p) {
                    p.tun.enable = on;
                    return p;
                });
        },
        [this](ListItem* item) { setItem(item); });
}

AutoSetSystemDnsItem::AutoSetSystemDnsItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("AutoSetSystemDnsItem"));
    // This switch has no description: std::nullopt leaves the subtitle out.
    watchSwitch(
        this,
        networkSettingProvider.select([](const NetworkProps& p) { return p.autoSetSystemDns; }),
        [this] { return rowProps(networkRowText(this, "autoSetSystemDns"), std::nullopt); },
        [](bool on) {
            rowContainer().read(networkSettingProvider.notifier())->update([on](NetworkProps p) {
                p.autoSetSystemDns = on;
                return p;
            });
        },
        [this](ListItem* item) { setItem(item); });
}

TunStackItem::TunStackItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("TunStackItem"));
    // Watches directly instead of through watchSwitch, since the value is one of several stacks
    // and not a flag.
    rx::watch(this, rowContainer(), patchClashConfigProvider.select([](const PatchClashConfig& p) {
        return p.tun.stack;
    }),
              [this](const TunStack& stack) {
                  const QString title = networkRowText(this, "stackMode");
                  OptionsDelegate<TunStack> delegate{
                      .title = title,
                      .options = {TunStack::gvisor, TunStack::system, TunStack::mixed},
                      .value = stack,
                      .textBuilder =
                          [](const std::optional<TunStack>& value) {
                              // The value is optional here, and a missing one becomes an empty
                              // text.
                              return value ? enumName(*value) : QString();
                          },
                      .onChanged =
                          [](std::optional<TunStack> value, bool dismissed) {
                              // Closing the choice without picking must not write anything, so
                              // both the dismissed flag and a missing value end here.
                              if (dismissed || !value)
                                  return;
                              const TunStack chosen = *value;
                              rowContainer()
                                  .read(patchClashConfigProvider.notifier())
                                  ->update([chosen](PatchClashConfig p) {
                                      p.tun.stack = chosen;
                                      return p;
                                  });
                          }};
                  // The subtitle is the enum's own name, untranslated, and so matches the text of
                  // the same entry among the options.
                  setItem(new ListItem(rowProps(title, enumName(stack)), delegate));
              });
}

VPNItem::VPNItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("VPNItem"));
    // This flag belongs to the VPN settings and is separate from tun.enable, so switching one
    // writes nothing to the other. The title is fixed; only the description is looked up.
    watchSwitch(
        this, vpnSettingProvider.select([](const VpnProps& p) { return p.enable; }),
        [this] { return rowProps(QStringLiteral("VPN"), networkRowText(this, "vpnEnableDesc")); },
        [](bool on) {
            rowContainer().read(vpnSettingProvider.notifier())->update([on](VpnProps p) {
                p.enable = on;
                return p;
            });
        },
        [this](ListItem* item) { setItem(item); });
}

VpnSystemProxyItem::VpnSystemProxyItem(QWidget* parent) : NetworkItem(parent) {
    setObjectName(QStringLiteral("VpnSystemProxyItem"));
    // Shows the same title and description as SystemProxyItem but works on the VPN settings' own
    // systemProxy field. The two can hold different values, and a write here leaves the network
    // setting as it is.
    watchSwitch(
        this, vpnSettingProvider.select([](const VpnProps& p) { return p.systemProxy; }),
        [this] {
            return rowProps(networkRowText(this, "systemProxy"),
                            networkRowText(this, "systemProxyDesc"));
        },
        [](bool on) {
            rowContainer().read(vpnSettingProvider.notifier())->update([on](VpnProps p) {
                p.systemProxy = on;
                return p;
            });
        },
        [this](ListItem* item) { setItem(item); });
}

}  // namespace ostrune
