/*
 * Lists the loaded providers in a scrolling column and rebuilds that column whenever
 * providersProvider changes. Rows are not updated in place: each change discards them all and
 * builds new ProviderItems, so a pointer from items() is good only until the next change. The
 * sheet around the view adds an action that updates every provider through the static
 * _updateProviders, which needs no view instance.
 */
#include "views/proxies/providers_view.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/proxies/provider_item.h"
#include "widgets/list/sections.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"

namespace ostrune {

namespace {

// Without loaded localizations the key itself is shown, so a title is never blank for that reason.
QString providersText(const char* key) {
    const AppLocalizations* texts = AppLocalizations::current();
    return texts ? texts->byKey(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

}  // namespace

ProvidersView::ProvidersView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("providersView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    _content = new QWidget;
    _content->setAutoFillBackground(false);
    _column = new QVBoxLayout(_content);
    _column->setContentsMargins(0, 0, 0, 16);
    _column->setSpacing(0);
    setWidget(_content);
    // Set up last because rebuild needs _column. The list handed to the callback is ignored;
    // rebuild reads the provider again.
    rx::watch(this, globalState().container(), providersProvider,
              [this](const QList<ExternalProvider>&) { rebuild(); });
}

// Searches the whole subtree. Rows dropped by rebuild are missing from the result at once, because
// they lose their parent before they are deleted.
QList<ProviderItem*> ProvidersView::items() const {
    return _content->findChildren<ProviderItem*>();
}

// Empties the column completely, including the stretch from the last run, which is an item without
// a widget. Then it builds the proxy rows followed by the rule rows.
void ProvidersView::rebuild() {
    while (QLayoutItem* item = _column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once; deleted once the current event is done.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt gives up ownership of the layout item, so it is deleted here, apart from the
        // widget it held.
        delete item;
    }
    const QList<ExternalProvider> providers = globalState().container().read(providersProvider);
    // The type is compared exactly, so a provider that is neither "Proxy" nor "Rule" appears in no
    // section.
    const auto section = [&](const QString& type) {
        QList<QWidget*> rows;
        for (const ExternalProvider& provider : providers) {
            if (provider.type == type)
                rows << new ProviderItem(provider);
        }
        return rows;
    };
    const QList<QWidget*> proxies = section(QStringLiteral("Proxy"));
    const QList<QWidget*> rules = section(QStringLiteral("Rule"));
    const auto add = [this](const QList<QWidget*>& rows, bool first, const char* title) {
        // Rows stand apart by zero-height dividers; an empty section has no header.
        for (QWidget* part : generateSection(rows, first, providersText(title)))
            _column->addWidget(part);
    };
    add(proxies, true, "proxyProviders");
    // The rules count as the first section only when there are no proxy rows above them.
    add(rules, proxies.isEmpty(), "ruleProviders");
    // Takes up the spare height, so a short list stays at the top.
    _column->addStretch(1);
}

QCoro::Task<> ProvidersView::_updateProviders() {
    return updateAllProviders();
}

QWidget* buildProvidersView() {
    IconButtonData sync;
    sync.icon = IconData{QStringLiteral("sync")};
    sync.onPressed = [] {
        detach(ProvidersView::_updateProviders(), QStringLiteral("providersUpdateAll"));
    };
    auto* scaffold =
        new AdaptiveSheetScaffold(new ProvidersView, providersText("providers"), false, {sync});
    scaffold->setObjectName(QStringLiteral("providersSheet"));
    return scaffold;
}

}  // namespace ostrune
