#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"
#include "models/service_addresses.h"

namespace ostrune {

// Reads the dashboard card list: one unreadable element resets the whole list.
struct DashboardWidgetsField {
    static QList<DashboardWidget> read(const Json& json);
};

// Application behaviour. Read tolerantly: damage anywhere resets the whole group.
struct AppSettingProps {
    // "en", "ja", "ru" or "zh_CN"; none follows the system.
    std::optional<QString> locale;
    // The dashboard's cards in display order.
    QList<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    // The proxy is switched on when the app starts.
    bool autoRun = false;
    bool openLogs = false;
    // Changing a group's node closes all open connections; otherwise the core resets them.
    bool closeConnections = true;
    // Latency tests; the page answers with HTTP 204.
    QString testUrl = QString::fromLatin1(ServiceAddresses::kFallbackTestUrl);
    bool isAnimateToPage = true;
    bool autoCheckUpdate = true;
    bool showLabel = false;
    bool disclaimerAccepted = false;
    // Kept and written back; nothing here reads these three.
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;

    static QList<DashboardWidget> defaultDashboardWidgets() {
        return {DashboardWidget::networkSpeed,     DashboardWidget::systemProxyButton,
                DashboardWidget::tunButton,        DashboardWidget::outboundMode,
                DashboardWidget::networkDetection, DashboardWidget::trafficUsage,
                DashboardWidget::intranetIp};
    }

    bool operator==(const AppSettingProps&) const = default;
    OSTRUNE_RECORD(AppSettingProps);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(locale),
            OSTRUNE_FIELD(dashboardWidgets).codec<DashboardWidgetsField>(),
            OSTRUNE_FIELD(onlyStatisticsProxy),
            OSTRUNE_FIELD(autoLaunch),
            OSTRUNE_FIELD(silentLaunch),
            OSTRUNE_FIELD(autoRun),
            OSTRUNE_FIELD(openLogs),
            OSTRUNE_FIELD(closeConnections),
            OSTRUNE_FIELD(testUrl),
            OSTRUNE_FIELD(isAnimateToPage),
            OSTRUNE_FIELD(autoCheckUpdate),
            OSTRUNE_FIELD(showLabel),
            OSTRUNE_FIELD(disclaimerAccepted),
            OSTRUNE_FIELD(crashlyticsTip),
            OSTRUNE_FIELD(crashlytics),
            OSTRUNE_FIELD(minimizeOnExit),
            OSTRUNE_FIELD(hidden),
            OSTRUNE_FIELD(developerMode),
            OSTRUNE_FIELD(restoreStrategy),
            OSTRUNE_FIELD(showTrayTitle),
        };
    }
    Json toJson() const;
    static AppSettingProps fromJson(const Json& json);
    // Never fails: no object, or one that does not read, gives the default group.
    static AppSettingProps safeFromJson(const Json& json);
    // Null gives the default cards, and so does an array with any element that names no card;
    // any other non-array throws, which resets the whole group.
    static QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json& json);
};

}  // namespace ostrune
