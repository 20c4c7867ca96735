/*
 * Creates profiles, stores them as JSON and works out the names they are shown and told apart by.
 * The date codec stands before toJson and fromJson because the record functions used there need
 * its full definition. Label handling falls back to the id wherever a label is blank, both for
 * display and when looking for duplicates.
 */
#include "models/profile.h"

#include <chrono>

#include "common/snowflake.h"
#include "common/string_extension.h"
#include "common/utils.h"
#include "models/record_json.h"

namespace ostrune {

struct ProfileDateCodec {
    // Local time without offset and with milliseconds: 2025-03-04T05:06:07.000.
    static Json write(const std::optional<QDateTime>& value) {
        if (!value)
            return nullptr;
        // The text carries no offset, so it is read back in the time zone then in force on the
        // machine.
        return value->toLocalTime().toString(Qt::ISODateWithMs).toStdString();
    }
    // Any ISO-8601 form, also with a UTC mark or an offset; kept as local time.
    static std::optional<QDateTime> read(const Json& json) {
        const QString text = JsonAdapter<QString>::read(json);
        QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            throw JsonReadError(QStringLiteral("Invalid date format: ") + text);
        return time.toLocalTime();
    }
};

Json Profile::toJson() const {
    return recordToJson(*this);
}

Profile Profile::fromJson(const Json& json) {
    return recordFromJson<Profile>(json);
}

Profile Profile::normal(const std::optional<QString>& label, const QString& url) {
    Profile profile;
    // Only the id, label, URL and update interval are set; the rest keeps its defaults, so
    // lastUpdateDate stays absent.
    profile.id = snowflake().id();
    profile.label = label.value_or(QString());
    profile.url = url;
    profile.autoUpdateDuration = std::chrono::days(1);
    return profile;
}

namespace ProfileExtension {

QString realLabel(const Profile& profile) {
    return StringNullExt::takeFirstValid(profile.label, {QString::number(profile.id)});
}

QString updatingKey(const Profile& profile) {
    return QStringLiteral("profile_") + QString::number(profile.id);
}

}  // namespace ProfileExtension

namespace ProfilesExt {

std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    for (const Profile& profile : profiles) {
        if (profile.id == *id)
            return profile;
    }
    return std::nullopt;
}

// Tries candidates until no other profile carries the name. The comparison uses the shown name, so
// a blank label on profile 12 is tested as "12" and is renamed only if another profile's label is
// "12". The loop ends only because getOverwriteLabel gives a different name each time.
Profile optimizeLabel(const QList<Profile>& profiles, const Profile& profile) {
    const auto taken = [&](const QString& label) {
        for (const Profile& other : profiles) {
            // The profile's own entry is skipped by id, so saving it again under its present label
            // does not rename it.
            if (other.id != profile.id && other.label == label)
                return true;
        }
        return false;
    };
    QString label = profile.label;
    for (;;) {
        const QString candidate =
            StringNullExt::takeFirstValid(label, {QString::number(profile.id)});
        if (!taken(candidate))
            break;
        label = utils().getOverwriteLabel(candidate);
    }
    Profile result = profile;
    // When the first candidate is free, this is the original label, not the candidate, so the id
    // is not written into a blank label.
    result.label = label;
    return result;
}

}  // namespace ProfilesExt

}  // namespace ostrune
