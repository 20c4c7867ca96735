#pragma once

#include <QList>
#include <QString>

#include "enum/enum_info.h"

namespace ostrune {

// The scenes a lane routes: AI services, streaming services, domestic traffic sent direct.
OSTRUNE_ENUM(LaneScene, ai, streaming, direct);

// A rule set whose domains go through a lane: its name in the rule-provider name and where the
// rule-set file is downloaded from.
struct LaneRuleSet {
    QString name;
    QString url;
};

// What a lane adds to the core's configuration. One fixed constant per scene; no JSON form.
struct LaneSceneInfo {
    // The scene's key in the names the lane adds: "AI", "Streaming", "Direct".
    QString sceneKey;
    QString emoji;
    QString title;
    QString subtitle;
    QList<LaneRuleSet> ruleSets;
    // Rule-provider settings given to the core.
    QString behavior;
    QString format;
    // Seconds between rule-set refreshes.
    qint64 interval = 0;
    // The exit is "DIRECT" and no proxy group is added.
    bool isDirect = false;
    // Two-letter country code whose nodes the lane prefers; empty for none.
    QString preferredCountry;
    // A page of the scene's services to test the lane's node against; empty for none.
    QString probeUrl;

    // The proxy group the configuration builder adds for the lane: "Ostrune-" and the key.
    QString groupName() const;
};

// The same constant on every call.
const LaneSceneInfo& laneSceneInfoOf(LaneScene scene);

}  // namespace ostrune
