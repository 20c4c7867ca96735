#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// The WebDAV backup account. The password lives in the credential store: it is never written
// into JSON and never shown in the text form, but it takes part in equality.
struct DAVProps {
    QString uri;
    QString user;
    // Read only from settings written before the credential store kept it; empty otherwise.
    QString password;
    // Name of the backup file on the server.
    QString fileName = QStringLiteral("backup.zip");

    bool operator==(const DAVProps&) const = default;
    OSTRUNE_RECORD(DAVProps);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(uri).required(),
            OSTRUNE_FIELD(user).required(),
            OSTRUNE_FIELD(password).notWritten().hiddenInText(),
            OSTRUNE_FIELD(fileName),
        };
    }
    Json toJson() const;
    static DAVProps fromJson(const Json& json);
};

}  // namespace ostrune
