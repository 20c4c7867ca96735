#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <tuple>

#include "enum/enum_info.h"
#include "models/beginner_profile_preset.h"
#include "models/record.h"

namespace ostrune {

// The cards of the beginner home. Stored lists may name all seven; the home itself shows neither
// modePanel nor customMode.
OSTRUNE_ENUM(BeginnerHomeModule, modePanel, dailyMode, deepMode, customMode, networkSpeed,
             networkDetection, trafficUsage);

// A subscription provider on the recommendations page.
struct RecommendationItem {
    QString name;
    // The provider's web address.
    QString url;
    // A short note shown with the entry.
    QString remark;

    bool operator==(const RecommendationItem&) const = default;
    OSTRUNE_RECORD(RecommendationItem);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(name).required(), OSTRUNE_FIELD(url).required(),
                          OSTRUNE_FIELD(remark)};
    }
    Json toJson() const;
    static RecommendationItem fromJson(const Json& json);
};

// The persisted state of the beginner home.
struct BeginnerHomeProps {
    // The home's cards in display order.
    QList<BeginnerHomeModule> modules = defaultModules();
    // One preset per profile, keyed by the profile id in decimal.
    QMap<QString, BeginnerProfilePreset> profiles;
    QList<RecommendationItem> recommendations = defaultRecommendations();
    bool onboardingDismissed = false;

    static QList<BeginnerHomeModule> defaultModules() {
        return {BeginnerHomeModule::dailyMode, BeginnerHomeModule::deepMode,
                BeginnerHomeModule::networkSpeed, BeginnerHomeModule::networkDetection,
                BeginnerHomeModule::trafficUsage};
    }
    // The built-in entries, shown until the stored settings hold a list of their own.
    static QList<RecommendationItem> defaultRecommendations();

    bool operator==(const BeginnerHomeProps&) const = default;
    OSTRUNE_RECORD(BeginnerHomeProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(modules), OSTRUNE_FIELD(profiles),
                          OSTRUNE_FIELD(recommendations), OSTRUNE_FIELD(onboardingDismissed)};
    }
    Json toJson() const;
    // The only reader of the group, and it never fails: damage is dropped at the smallest unit
    // that holds it (a lane, a preset, a recommendation, a module name); a wrong type at the top
    // gives that field's default; no object gives the default group.
    static BeginnerHomeProps safeFromJson(const Json& json);
};

}  // namespace ostrune
