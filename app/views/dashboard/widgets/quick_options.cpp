/*
 * Puts a single on/off setting on a card, with a sheet of related rows behind a tap on the card. A
 * static table holds what differs between the three cards: texts, icon, how to watch the setting,
 * how to write it and which rows to build. The stored setting drives the switch, and a toggle by
 * the user writes back to the same provider. Signals are blocked during the first direction so the
 * two do not feed each other.
 */
#include "views/dashboard/widgets/quick_options.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"
#include "views/network/network_items.h"
#include "widgets/list/sections.h"
#include "widgets/material/material_switch.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

rx::Container& quickContainer() {
    return globalState().container();
}

// One row of the table: header, the field the switch shows and sets, the sheet.
struct QuickOption {
    const char* objectName;
    // The header's text: a text key, or a fixed text.
    const char* labelKey;
    // When true, labelKey is shown as it stands, as for "VPN"; when false it is looked up with
    // viewText, as for "tun".
    bool fixedLabel;
    const char* icon;
    // Fixes the switch at its size hint; of the three entries, systemProxy alone asks for it.
    bool shrinkWrap;
    // The owner is the card, passed on to rx::watch; onValue receives the bare flag, whichever
    // provider it comes from.
    std::function<void(QObject* owner, std::function<void(bool)> onValue)> watch;
    std::function<void(bool)> write;
    // Builds new widgets on every call, so each opening of the sheet has rows of its own.
    std::function<QList<QWidget*>()> rows;
};

// The entries are function-local statics, built on the first call and kept until the program ends.
// Callers may therefore hold the returned reference, even across a suspended coroutine.
const QuickOption& optionOf(DashboardWidget widget) {
    static const QuickOption tun{
        "tunButton",
        "tun",
        false,
        "stacked_line_chart",
        false,
        [](QObject* owner, std::function<void(bool)> onValue) {
            rx::watch(owner, quickContainer(),
                      patchClashConfigProvider.select(
                          [](const PatchClashConfig& config) { return config.tun.enable; }),
                      [onValue](const bool& value) { onValue(value); });
        },
        [](bool on) {
            quickContainer()
                .read(patchClashConfigProvider.notifier())
                ->update([on](PatchClashConfig c) {
                    // The update works on a copy of the whole configuration and returns it with
                    // one field changed, so the other settings keep their values.
                    c.tun.enable = on;
                    return c;
                });
        },
        [] {
            return QList<QWidget*>{new TUNItem, new AutoSetSystemDnsItem, new TunStackItem};
        }};
    static const QuickOption systemProxy{
        "systemProxyButton",
        "systemProxy",
        false,
        "shuffle",
        true,
        [](QObject* owner, std::function<void(bool)> onValue) {
            rx::watch(
                owner, quickContainer(),
                networkSettingProvider.select([](const NetworkProps& p) { return p.systemProxy; }),
                [onValue](const bool& value) { onValue(value); });
        },
        [](bool on) {
            quickContainer().read(networkSettingProvider.notifier())->update([on](NetworkProps p) {
                p.systemProxy = on;
                return p;
            });
        },
        [] {
            return QList<QWidget*>{new SystemProxyItem, new BypassDomainItem};
        }};
    static const QuickOption vpn{
        "vpnButton",
        "VPN",
        true,
        "stacked_line_chart",
        false,
        [](QObject* owner, std::function<void(bool)> onValue) {
            rx::watch(owner, quickContainer(),
                      vpnSettingProvider.select([](const VpnProps& p) { return p.enable; }),
                      [onValue](const bool& value) { onValue(value); });
        },
        [](bool on) {
            quickContainer().read(vpnSettingProvider.notifier())->update([on](VpnProps p) {
                p.enable = on;
                return p;
            });
        },
        [] {
            return QList<QWidget*>{new VPNItem, new VpnSystemProxyItem, new TunStackItem};
        }};
    switch (widget) {
        case DashboardWidget::systemProxyButton:
            return systemProxy;
        case DashboardWidget::vpnButton:
            return vpn;
        // Any value without a case, tunButton among them, gets the TUN entry; a new quick option
        // needs its own case here or it will silently act as TUN.
        default:
            return tun;
    }
}

QString optionLabel(const QuickOption& option, const QObject* context) {
    const QString key = QString::fromLatin1(option.labelKey);
    return option.fixedLabel ? key : viewText(context, key);
}

}  // namespace

QuickOptionCard::QuickOptionCard(DashboardWidget widget, QWidget* parent)
    : DashboardCard(1, parent), _widget(widget) {
    const QuickOption& option = optionOf(widget);
    setObjectName(QString::fromLatin1(option.objectName));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    row->setContentsMargins(qRound(insets.left()), 4, 8, 8);
    row->setSpacing(8);
    auto* options = new TooltipText(
        TextElement{.data = viewText(this, QStringLiteral("options")), .style = {}, .maxLines = 1});
    options->setObjectName(QStringLiteral("optionsText"));
    row->addWidget(options, 1, Qt::AlignBottom);
    _switch = new MaterialSwitch;
    _switch->setObjectName(QStringLiteral("quickSwitch"));
    if (option.shrinkWrap)
        _switch->setFixedSize(_switch->sizeHint());
    row->addWidget(_switch, 0, Qt::AlignRight | Qt::AlignBottom);
    // The tap callback is stored in the card's frame and may outlive a plain this, so it checks a
    // guarded pointer before starting the sheet.
    QPointer<QuickOptionCard> self(this);
    setBody(body, Info{optionLabel(option, this), QString::fromLatin1(option.icon)}, [self] {
        if (self)
            detach(self->showOptionsSheet(), QStringLiteral("quick options sheet"));
    });
    option.watch(this, [this](bool value) {
        // Without the blocker, a stored change from off to on would make setChecked emit toggled,
        // and the handler below would write the same value back to the provider. The block ends
        // with this callback.
        const QSignalBlocker blocker(_switch);
        _switch->setChecked(value);
    });
    // The write function is copied into the lambda. Programmatic changes are blocked above, so
    // what arrives here is a toggle made on the switch.
    connect(_switch, &QAbstractButton::toggled, this,
            [write = option.write](bool on) { write(on); });
}

QCoro::Task<> QuickOptionCard::showOptionsSheet() {
    const QuickOption& option = optionOf(_widget);
    const QString title = optionLabel(option, this);
    // The title and the row builder are captured by value, and the rows are not created until the
    // sheet asks for its content.
    auto shown = showSheet<Unit>(
        [title, rows = option.rows](QWidget*) {
            return new AdaptiveSheetScaffold(generateListView(generateSection(rows(), true)), title,
                                             false, {});
        },
        this);
    // No member of the card is read after this suspension.
    co_await std::move(shown);
}

void QuickOptionCard::restyle() {
    // Found by the object name given in the constructor; the two names must agree, as the result
    // is dereferenced at once.
    auto* options = findChild<TooltipText*>(QStringLiteral("optionsText"));
    TextElement element = options->element();
    // Derived afresh from the theme's titleSmall each time, so repeated calls do not shrink the
    // text further.
    element.style = TextStyleExtension::adjustSize(
        TextStyleExtension::toLight(AppTheme::of(this).textTheme.titleSmall), -2);
    options->setElement(std::move(element));
}

TUNButton::TUNButton(QWidget* parent) : QuickOptionCard(DashboardWidget::tunButton, parent) {}

SystemProxyButton::SystemProxyButton(QWidget* parent)
    : QuickOptionCard(DashboardWidget::systemProxyButton, parent) {}

// The subclass does no more than fix the table key; label, provider and sheet rows all follow from
// it.
VpnButton::VpnButton(QWidget* parent) : QuickOptionCard(DashboardWidget::vpnButton, parent) {}

}  // namespace ostrune
