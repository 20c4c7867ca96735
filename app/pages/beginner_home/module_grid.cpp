/*
 * Turns home modules into grid items and reads them back. Going out, the span is looked up first
 * and the card is then built and wrapped. Coming back, no module id is stored anywhere: the module
 * is worked out from the card's dynamic type, and for a mode card from its mode(). A new module
 * therefore needs both a case in the factory and a matching cast, or it drops out when the items
 * are read back.
 */
#include "pages/beginner_home/module_grid.h"

#include <QPointer>

#include "common/async.h"
#include "custom/beginner/home_rules.h"
#include "custom/ui/home/metric_cards.h"
#include "pages/beginner_home/mode_card.h"
#include "views/dashboard/widgets/traffic_usage.h"
#include "widgets/grid/grid_item.h"

namespace ostrune {

QWidget* beginnerModuleCard(BeginnerHomeModule module, rx::Container& container) {
    switch (module) {
        case BeginnerHomeModule::dailyMode:
            return new BeginnerModeCard(BeginnerHomeMode::daily, container);
        case BeginnerHomeModule::deepMode:
            return new BeginnerModeCard(BeginnerHomeMode::deep, container);
        case BeginnerHomeModule::networkSpeed:
            return new OstruneNetworkSpeedCard(container);
        case BeginnerHomeModule::networkDetection:
            return new OstruneNetworkDetectionCard(container);
        case BeginnerHomeModule::trafficUsage: {
            auto* card = new OstruneTrafficUsageCard(container, {});
            // The sheet opens in the page's own context, over the card that was tapped.
            QPointer<QWidget> self(card);
            // The handler is set after construction because it needs a pointer to the finished
            // card; the guarded pointer turns null once the card is deleted.
            card->panel()->setOnTap([self] {
                if (self)
                    detach(showTrafficUsageDetails(self), QStringLiteral("traffic details"));
            });
            return card;
        }
        // Named instead of covered by a default label, so a compiler with switch warnings on can
        // point out an enumerator added later.
        case BeginnerHomeModule::modePanel:
        case BeginnerHomeModule::customMode:
            break;
    }
    return nullptr;
}

GridItem* _gridItemForModule(BeginnerHomeModule module, rx::Container& container) {
    const std::optional<beginner::BeginnerModuleSpan> span = beginner::beginnerModuleSpan(module);
    // Checked before the card is built, so a module without a span leaves no parentless widget
    // behind.
    if (!span)
        return nullptr;
    QWidget* card = beginnerModuleCard(module, container);
    if (!card)
        return nullptr;
    return new GridItem(card, span->columns, span->rows);
}

std::optional<BeginnerHomeModule> _moduleFromGridItem(const GridItem* item) {
    if (!item || !item->child())
        return std::nullopt;
    QWidget* card = item->child();
    if (auto* mode = qobject_cast<BeginnerModeCard*>(card)) {
        return mode->mode() == BeginnerHomeMode::daily ? BeginnerHomeModule::dailyMode
                                                       : BeginnerHomeModule::deepMode;
    }
    if (qobject_cast<OstruneNetworkSpeedCard*>(card))
        return BeginnerHomeModule::networkSpeed;
    if (qobject_cast<OstruneNetworkDetectionCard*>(card))
        return BeginnerHomeModule::networkDetection;
    if (qobject_cast<OstruneTrafficUsageCard*>(card))
        return BeginnerHomeModule::trafficUsage;
    return std::nullopt;
}

QList<BeginnerHomeModule> modulesOfGridItems(const QList<GridItem*>& items) {
    QList<BeginnerHomeModule> modules;
    // Order and duplicates are kept: speed, an unknown card, then traffic gives speed, traffic.
    // Null items are skipped too.
    for (const GridItem* item : items) {
        if (const std::optional<BeginnerHomeModule> module = _moduleFromGridItem(item))
            modules << *module;
    }
    return modules;
}

}  // namespace ostrune
