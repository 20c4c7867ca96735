#pragma once

// Records written the way every record of the app is written; the runtime tests read and write
// them. ExampleScale is the smallest complete record; ExampleProfile uses every field kind.

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum_info.h"
#include "models/json_value.h"
#include "models/record.h"

namespace ostrune {

OSTRUNE_ENUM(ExampleDnsMode, normal, fakeIp, redirHost);
OSTRUNE_ENUM_WIRE(ExampleDnsMode, "normal", "fake-ip", "redir-host");

// An unlisted text reads as always.
OSTRUNE_ENUM(ExampleLookup, always, off);
OSTRUNE_ENUM_UNLISTED(ExampleLookup, always);

OSTRUNE_ENUM(ExampleOutcome, success, error);
template <>
struct EnumWire<ExampleOutcome> {
    static constexpr long long numbers[] = {0, -1};
};

struct ExampleScale {
    bool enable = false;
    double scale = 1.0;

    bool operator==(const ExampleScale&) const = default;
    OSTRUNE_RECORD(ExampleScale);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(enable), OSTRUNE_FIELD(scale)};
    }
    Json toJson() const;
    static ExampleScale fromJson(const Json& json);
};

// A section with a tolerant reader: damage anywhere inside gives the default section.
struct ExampleTun {
    bool enable = false;
    QString device = QStringLiteral("Ostrune");
    ExampleDnsMode mode = ExampleDnsMode::fakeIp;
    QList<QString> dnsHijack = {QStringLiteral("any:53")};

    bool operator==(const ExampleTun&) const = default;
    OSTRUNE_RECORD(ExampleTun);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(enable),
            OSTRUNE_FIELD(device),
            OSTRUNE_FIELD(mode),
            OSTRUNE_FIELD(dnsHijack).key("dns-hijack"),
        };
    }
    Json toJson() const;
    static ExampleTun fromJson(const Json& json);
    static ExampleTun safeFromJson(const Json& json);
};

struct ExampleProfile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    std::optional<qint64> order;
    bool autoUpdate = true;
    double ratio = 0;
    ExampleDnsMode mode = ExampleDnsMode::normal;
    std::optional<ExampleDnsMode> lastMode;
    ExampleLookup lookup = ExampleLookup::off;
    ExampleOutcome outcome = ExampleOutcome::success;
    QList<QString> tags;
    QSet<QString> unfoldSet;
    QMap<QString, QString> selectedMap;
    ExampleScale scale;
    std::optional<ExampleScale> extraScale;
    QList<ExampleScale> history;
    ExampleTun tun;
    JsonValue data;
    QString password;

    bool operator==(const ExampleProfile&) const = default;
    OSTRUNE_RECORD(ExampleProfile);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id).required(),
            OSTRUNE_FIELD(label),
            OSTRUNE_FIELD(currentGroupName),
            OSTRUNE_FIELD(order),
            OSTRUNE_FIELD(autoUpdate),
            OSTRUNE_FIELD(ratio),
            OSTRUNE_FIELD(mode).key("enhanced-mode"),
            OSTRUNE_FIELD(lastMode),
            OSTRUNE_FIELD(lookup),
            OSTRUNE_FIELD(outcome).key("code"),
            OSTRUNE_FIELD(tags),
            OSTRUNE_FIELD(unfoldSet),
            OSTRUNE_FIELD(selectedMap),
            OSTRUNE_FIELD(scale),
            OSTRUNE_FIELD(extraScale),
            OSTRUNE_FIELD(history),
            OSTRUNE_FIELD(tun).codec<TolerantSection<&ExampleTun::safeFromJson>>(),
            OSTRUNE_FIELD(data),
            // Read from older stored objects, never written, never shown.
            OSTRUNE_FIELD(password).notWritten().hiddenInText(),
        };
    }
    Json toJson() const;
    static ExampleProfile fromJson(const Json& json);
};

// A binding whose action has no default: absent fails with the enumeration's own text.
OSTRUNE_ENUM(ExampleAction, start, view, mode);

struct ExampleBinding {
    ExampleAction action = ExampleAction::start;
    std::optional<qint64> key;
    QSet<ExampleAction> alsoFor;

    bool operator==(const ExampleBinding&) const = default;
    OSTRUNE_RECORD(ExampleBinding);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(action).required(), OSTRUNE_FIELD(key),
                          OSTRUNE_FIELD(alsoFor)};
    }
};

// Field codecs: a list that takes its default as a whole when any element is unreadable, an id
// that the reader makes up when the key is absent, and seconds kept as microseconds in JSON.
struct ExampleActionsOrDefault {
    static QList<ExampleAction> read(const Json& json);
};
struct ExampleFreshId {
    static qint64 absent();
};
struct ExampleMicroseconds {
    static qint64 read(const Json& json);
    static Json write(const qint64& seconds);
};

struct ExampleBoard {
    qint64 id = 0;
    QList<ExampleAction> actions = {ExampleAction::start, ExampleAction::view};
    qint64 intervalSeconds = 86400;

    bool operator==(const ExampleBoard&) const = default;
    OSTRUNE_RECORD(ExampleBoard);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id).codec<ExampleFreshId>(),
            OSTRUNE_FIELD(actions).codec<ExampleActionsOrDefault>(),
            OSTRUNE_FIELD(intervalSeconds).key("interval").codec<ExampleMicroseconds>(),
        };
    }
};

}  // namespace ostrune
