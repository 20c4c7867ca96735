/*
 * Builds a menu whose rows carry page factories, which nothing here calls, so a page costs nothing
 * until its row asks for it. AdvancedConfigView puts the rows into one section inside a scaffold
 * and keeps no state of its own. The DNS page adds an action to its frame: the button starts
 * handleDnsReset as a detached coroutine, which asks first and only then writes to
 * patchClashConfigProvider.
 */
#include "views/config/advanced_config_view.h"

#include <QVBoxLayout>

#include "providers/settings.h"
#include "views/common/setting_rows.h"
#include "views/dns/dns_list_view.h"
#include "views/network/network_list_view.h"
#include "views/on_demand/on_demand_view.h"
#include "views/rules/added_rules_view.h"
#include "views/scripts/scripts_view.h"
#include "widgets/list/sections.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// Moves the factory into the row's delegate. A factory has to return a new widget on every call,
// as the five below do, since nothing here keeps a page for reuse.
ListItem* openRow(const QString& name, RowTexts texts, std::function<QWidget*()> page) {
    auto* row = new ListItem(rowProps(texts), OpenDelegate{.page = std::move(page)});
    row->setObjectName(name);
    return row;
}

QWidget* networkPage() {
    return BaseScaffold{.title = textOf(&AppLocalizations::network), .body = new NetworkListView}
        .build();
}

}  // namespace

QCoro::Task<> handleDnsReset() {
    auto asked =
        globalState().showMessage(styledText(textOf(&AppLocalizations::resetTip)),
                                  MessageOptions{.title = textOf(&AppLocalizations::reset)});
    const std::optional<bool> answer = co_await std::move(asked);
    // An answer of false and no answer at all both differ from true, so either one ends here with
    // the settings untouched.
    if (answer != true)
        co_return;
    // Replaces one member of the record in place instead of writing back a copy taken before the
    // question, so other settings changed while it was open are kept.
    updateSetting(patchClashConfigProvider, [](PatchClashConfig& config) { config.dns = Dns{}; });
}

QWidget* dnsPage() {
    auto* reset = new IconButton(IconButtonKind::standard, QStringLiteral("replay"));
    reset->setObjectName(QStringLiteral("dnsReset"));
    reset->setToolTip(textOf(&AppLocalizations::reset));
    // The button is also the context object, so the connection ends with it. A slot cannot await,
    // hence the detached coroutine with a label.
    QObject::connect(reset, &QAbstractButton::clicked, reset,
                     [] { detach(handleDnsReset(), QStringLiteral("DNS reset")); });
    CommonScaffoldState* page =
        BaseScaffold{.title = QStringLiteral("DNS"), .actions = {reset}, .body = new DnsListView}
            .build();
    // The page is a scaffold without a class of its own, so it gets its name here.
    page->setObjectName(QStringLiteral("DnsPage"));
    return page;
}

AdvancedConfigView::AdvancedConfigView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdvancedConfigView"));
    // The order here is the order of the menu.
    const QList<QWidget*> rows{
        openRow(QStringLiteral("NetworkItem"),
                {QStringLiteral("key"), keyText(&AppLocalizations::network),
                 keyText(&AppLocalizations::networkDesc)},
                networkPage),
        openRow(QStringLiteral("OnDemandItem"),
                {QStringLiteral("ssid_chart"), keyText(&AppLocalizations::onDemand),
                 keyText(&AppLocalizations::onDemandDesc)},
                [] { return new OnDemandView; }),
        openRow(QStringLiteral("DnsItem"),
                {QStringLiteral("dns"), fixedText(QStringLiteral("DNS")),
                 keyText(&AppLocalizations::dnsDesc)},
                dnsPage),
        openRow(QStringLiteral("AddedRulesItem"),
                {QStringLiteral("auto_stories"), keyText(&AppLocalizations::addedRules),
                 keyText(&AppLocalizations::controlGlobalAddedRules)},
                []() -> QWidget* { return new AddedRulesView; }),
        openRow(QStringLiteral("ScriptItem"),
                {QStringLiteral("rocket_launch"), keyText(&AppLocalizations::script),
                 keyText(&AppLocalizations::overrideScript)},
                []() -> QWidget* { return new ScriptsView; }),
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the scaffold to the layout makes it a child of this view, which then owns it.
    layout->addWidget(BaseScaffold{.title = textOf(&AppLocalizations::advancedConfig),
                                   .body = settingsListView(generateSection(rows, true))}
                          .build());
}

}  // namespace ostrune
