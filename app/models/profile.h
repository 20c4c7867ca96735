#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/microseconds.h"
#include "models/record.h"
#include "models/subscription_info.h"

namespace ostrune {

// Reads and writes the update time as ISO-8601 text (defined in profile.cpp).
struct ProfileDateCodec;

// One proxy configuration of the user: a subscription (url set) or an imported file (url
// empty). Its configuration text lives in "profiles/<id>.yaml".
struct Profile {
    qint64 id = 0;
    // May be empty; shown through ProfileExtension::realLabel.
    QString label;
    // The group last shown in the tab layout of the proxies page.
    std::optional<QString> currentGroupName;
    QString url;
    // Local time the file was last written.
    std::optional<QDateTime> lastUpdateDate;
    Microseconds autoUpdateDuration;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    // Group name to the proxy chosen in it.
    QMap<QString, QString> selectedMap;
    // Groups shown expanded in the list layout.
    QSet<QString> unfoldSet;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    // Place in the user's list; profiles without one sort last.
    std::optional<qint64> order;

    bool operator==(const Profile&) const = default;
    OSTRUNE_RECORD(Profile);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id).required(),
            OSTRUNE_FIELD(label),
            OSTRUNE_FIELD(currentGroupName),
            OSTRUNE_FIELD(url),
            OSTRUNE_FIELD(lastUpdateDate).codec<ProfileDateCodec>(),
            OSTRUNE_FIELD(autoUpdateDuration).required(),
            OSTRUNE_FIELD(subscriptionInfo),
            OSTRUNE_FIELD(autoUpdate),
            OSTRUNE_FIELD(selectedMap),
            OSTRUNE_FIELD(unfoldSet),
            OSTRUNE_FIELD(overwriteType),
            OSTRUNE_FIELD(scriptId),
            OSTRUNE_FIELD(order),
        };
    }
    Json toJson() const;
    static Profile fromJson(const Json& json);

    // A new profile: fresh id, the label ("" when none), the URL, daily automatic updates.
    static Profile normal(const std::optional<QString>& label = std::nullopt,
                          const QString& url = QString());
};

namespace ProfileExtension {
// The label without surrounding blanks, or the id when that is empty: the name to show.
QString realLabel(const Profile& profile);
// "profile_<id>": marks the profile as being updated.
QString updatingKey(const Profile& profile);
}  // namespace ProfileExtension

namespace ProfilesExt {
// The first profile with that id; none for an absent id.
std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id);
// The profile with a label no other profile of the list has: "Work" becomes "Work(1)", then
// "Work(2)", ... A label that is free, also an empty one, stays as it is.
Profile optimizeLabel(const QList<Profile>& profiles, const Profile& profile);
}  // namespace ProfilesExt

}  // namespace ostrune
