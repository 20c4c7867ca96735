/*
 * Builds the network page once, in its constructor: two generated sections of setting rows are
 * joined into one list, which a single list view shows without margins.
 */
#include "views/network/network_list_view.h"

#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "views/common/setting_rows.h"
#include "views/network/network_items.h"
#include "widgets/list/sections.h"

namespace ostrune {

NetworkListView::NetworkListView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NetworkListView"));
    QList<QWidget*> items = generateSection({new SystemProxyItem, new BypassDomainItem}, true,
                                            textOf(&AppLocalizations::system));
    // Appended after the first section, so the call order sets the row order.
    items += generateSection({new TUNItem, new AutoSetSystemDnsItem, new TunStackItem}, false,
                             textOf(&AppLocalizations::options));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsListView(items));
}

}  // namespace ostrune
