#pragma once

#include <QString>
#include <tuple>

#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// Field codec for a JSON number that may be whole or real: whole values are written back as
// integers, so a count read as 1536 is written as 1536, not 1536.0.
struct JsonNumber {
    static double read(const Json& json);
    static Json write(double value);
};

// One traffic sample in bytes per second, or a running total in bytes. The zero record stands
// for an empty history.
struct Traffic {
    double up = 0;
    double down = 0;

    bool operator==(const Traffic&) const = default;
    OSTRUNE_RECORD(Traffic);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(up).codec<JsonNumber>(),
                          OSTRUNE_FIELD(down).codec<JsonNumber>()};
    }
    Json toJson() const;
    static Traffic fromJson(const Json& json);
};

namespace TrafficExt {
// up + down.
double speed(const Traffic& traffic);
// "↑ 1.5KB/s   ↓ 0B/s"
QString speedText(const Traffic& traffic);
// "1.5KB ↑ 0B ↓"
QString desc(const Traffic& traffic);
// The tray title in the short form, on two lines: "2 KB/s \n 512 B/s".
QString trayTitle(const Traffic& traffic);
}  // namespace TrafficExt

}  // namespace ostrune
