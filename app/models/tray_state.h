#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <tuple>
#include "enum/enum.h"
#include "models/brightness.h"
#include "models/group.h"
#include "models/record.h"

namespace ostrune {

// Everything the tray menu shows; the tray rebuilds the whole menu when it changes.
struct TrayState {
    Mode mode = Mode::rule;
    // Mixed port.
    qint64 port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    // The proxy is running.
    bool isStart = false;
    // Interface language setting.
    std::optional<QString> locale;
    Brightness brightness = Brightness::light;
    // The groups to show, as GroupsState gives them.
    QList<Group> groups;
    QMap<QString, QString> selectedMap;
    bool showTrayTitle = false;

    bool operator==(const TrayState&) const = default;
    OSTRUNE_RECORD(TrayState);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(mode),        OSTRUNE_FIELD(port),         OSTRUNE_FIELD(autoLaunch),
            OSTRUNE_FIELD(systemProxy), OSTRUNE_FIELD(tunEnable),    OSTRUNE_FIELD(isStart),
            OSTRUNE_FIELD(locale),      OSTRUNE_FIELD(brightness),   OSTRUNE_FIELD(groups),
            OSTRUNE_FIELD(selectedMap), OSTRUNE_FIELD(showTrayTitle)};
    }
};

}  // namespace ostrune
