#pragma once

#include <QString>
#include <QUrl>
#include <stdexcept>
#include <tuple>

#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A rejected update manifest, or none to read. what() is the fixed English reason.
class ReleaseFormatError : public std::runtime_error {
public:
    explicit ReleaseFormatError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// A release announced by the release site's manifest.
struct OstruneRelease {
    // major.minor.patch+build
    QString version;
    QString notes;

    bool operator==(const OstruneRelease&) const = default;
    OSTRUNE_RECORD(OstruneRelease);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(version), OSTRUNE_FIELD(notes)};
    }

    // The release site's root ("https", default port, path "/").
    static QUrl website();
    // "latest.json" under the website.
    static QUrl manifest();

    // The strict reader of the manifest: it must name this product on the stable channel, carry
    // a well-formed version and list an official macOS artifact on the release site itself.
    // Throws ReleaseFormatError with the first failing check's text.
    static OstruneRelease fromJson(const Json& json);
};

}  // namespace ostrune
