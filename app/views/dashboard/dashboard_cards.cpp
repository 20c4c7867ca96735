/*
 * Supplies what the dashboard's cards have in common: text lookup, the platform check, the factory
 * and the base frame. A subclass of DashboardCard passes its row count to the constructor and its
 * content to setBody(). Its restyle() first runs when the card is shown, since only then is the
 * theme around it looked up.
 */
#include "views/dashboard/dashboard_cards.h"

#include <QVBoxLayout>

#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/num_ext_scale.h"
#include "views/dashboard/widgets/intranet_ip.h"
#include "views/dashboard/widgets/memory_info.h"
#include "views/dashboard/widgets/network_detection_card.h"
#include "views/dashboard/widgets/network_speed.h"
#include "views/dashboard/widgets/outbound_mode.h"
#include "views/dashboard/widgets/quick_options.h"
#include "views/dashboard/widgets/traffic_usage.h"
#include "widgets/card/common_card.h"

namespace ostrune {

QString viewText(const QObject* context, const QString& key) {
    // The language around the context comes first, then the current one; with neither, the key
    // itself is returned, so the caller still gets a text to show.
    const AppLocalizations* texts = context ? AppLocalizations::maybeOf(context) : nullptr;
    if (!texts)
        texts = AppLocalizations::current();
    return texts ? texts->byKey(key) : key;
}

bool isDashboardWidgetSupported(DashboardWidget widget) {
    return platforms(widget).contains(currentPlatform());
}

QWidget* buildDashboardCard(DashboardWidget widget, QWidget* parent) {
    switch (widget) {
        case DashboardWidget::networkSpeed:
            return new NetworkSpeed(parent);
        case DashboardWidget::outboundModeV2:
            return new OutboundModeV2(parent);
        case DashboardWidget::outboundMode:
            return new OutboundMode(parent);
        case DashboardWidget::trafficUsage:
            return new TrafficUsage(parent);
        case DashboardWidget::networkDetection:
            return new NetworkDetectionCard(parent);
        case DashboardWidget::tunButton:
            return new TUNButton(parent);
        case DashboardWidget::vpnButton:
            return new VpnButton(parent);
        case DashboardWidget::systemProxyButton:
            return new SystemProxyButton(parent);
        case DashboardWidget::intranetIp:
            return new IntranetIP(parent);
        case DashboardWidget::memoryInfo:
            return new MemoryInfo(parent);
    }
    // A value outside the cases gets an empty widget instead of null, so callers can put the
    // result in a grid without a check.
    return new QWidget(parent);
}

DashboardCard::DashboardCard(int rows, QWidget* parent) : QWidget(parent) {
    setFixedHeight(qRound(getWidgetHeight(rows)));
    // The grid decides the width: a card never widens its cell.
    setMinimumWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void DashboardCard::setBody(QWidget* body, std::optional<Info> info,
                            std::function<void()> onPressed) {
    // Until this has run, card() returns null.
    _card = new CommonCard(CommonCardType::plain, body,
                           CommonCardOptions{.onPressed = std::move(onPressed), .info = info});
    layout()->addWidget(_card);
}

void DashboardCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The result is kept so that showing the card again does not register a second callback; if it
    // was false, the next show tries again.
    if (!_listening)
        _listening = AppTheme::dependOn(this, [this] { restyle(); });
    // Runs on every show, as the subscription is only asked to report later changes.
    restyle();
}

}  // namespace ostrune
