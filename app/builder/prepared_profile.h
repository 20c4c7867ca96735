#pragma once

#include <QMap>
#include <QString>
#include <tuple>

#include "models/lane_scene_info.h"
#include "models/record.h"

namespace ostrune {

// What the configuration builder hands back: the text written to "config.yaml", its MD5 (which
// lets an apply skip an unchanged configuration) and the exit each injected lane got. All empty
// when there is no current profile.
struct PreparedProfile {
    QString yaml;
    // 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
    QString md5;
    // A proxy group name or "DIRECT" per lane scene.
    QMap<LaneScene, QString> laneExits;

    bool operator==(const PreparedProfile&) const = default;
    OSTRUNE_RECORD(PreparedProfile);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(yaml).hiddenInText(), OSTRUNE_FIELD(md5),
                          OSTRUNE_FIELD(laneExits)};
    }
};

}  // namespace ostrune
