#pragma once

#include <QString>
#include <cstring>
#include <optional>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// One proxy or group as the core lists it.
struct Proxy {
    QString name;
    // The core's own type name ("Shadowsocks", "Selector", ...).
    QString type;
    // The selected member, for a group.
    std::optional<QString> now;

    // By content, as the default would compare; the texts are compared in place first: the
    // state container compares thousands of members on every re-read of the groups.
    bool operator==(const Proxy& other) const {
        return sameText(name, other.name) && sameText(type, other.type) && now == other.now;
    }
    OSTRUNE_RECORD(Proxy);
    static constexpr auto fields() {
        // Read as the core reads a profile's values: a node may be named by a bare number.
        using Text = LenientScalar<QString>;
        return std::tuple{OSTRUNE_FIELD(name).required().codec<Text>(),
                          OSTRUNE_FIELD(type).required().codec<Text>(),
                          OSTRUNE_FIELD(now).codec<Text>()};
    }
    Json toJson() const;
    static Proxy fromJson(const Json& json);

private:
    static bool sameText(const QString& a, const QString& b) {
        return a.size() == b.size() &&
               (a.constData() == b.constData() ||
                std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
    }
};

}  // namespace ostrune
