/*
 * Builds the fixed description of each lane: its texts, the rule sets to download, the preferred
 * country and the page to probe. The first call of laneSceneInfoOf creates the constants through
 * makeInfo, and callers receive references to them. The scene key later becomes part of the proxy
 * group's name.
 */
#include "models/lane_scene_info.h"

#include <QStringList>

namespace ostrune {

namespace {

// Geosite rule sets in the core's compiled format, from a public rule repository.
QString ruleSetUrl(const QString& category) {
    // The category goes into the address unchanged, so it must equal the file's base name: "cn"
    // ends the address in "cn.mrs".
    return QStringLiteral("https://rules-data.example/geosite/") + category +
           QStringLiteral(".mrs");
}

LaneSceneInfo makeInfo(const char* sceneKey, const char* emoji, const char* title,
                       const char* subtitle, QList<LaneRuleSet> ruleSets, bool isDirect,
                       const char* preferredCountry, const char* probeUrl) {
    LaneSceneInfo info;
    // The literals hold emoji and Chinese text, so they are decoded as UTF-8.
    info.sceneKey = QString::fromUtf8(sceneKey);
    info.emoji = QString::fromUtf8(emoji);
    info.title = QString::fromUtf8(title);
    info.subtitle = QString::fromUtf8(subtitle);
    info.ruleSets = std::move(ruleSets);
    info.behavior = QStringLiteral("domain");
    // Must agree with the ".mrs" suffix that ruleSetUrl appends; all scenes share this setting.
    info.format = QStringLiteral("mrs");
    // One day: 24 * 60 * 60 seconds.
    info.interval = 86400;
    info.isDirect = isDirect;
    info.preferredCountry = QString::fromUtf8(preferredCountry);
    info.probeUrl = QString::fromUtf8(probeUrl);
    return info;
}

QList<LaneRuleSet> streamingRuleSets() {
    QList<LaneRuleSet> sets;
    for (const auto* name :
         {"netflix", "youtube", "disney", "primevideo", "hbo", "spotify", "tiktok"}) {
        // One text serves as both set name and category here, whereas the AI set is named "aicn"
        // but downloads another category.
        const QString text = QString::fromLatin1(name);
        sets.append({text, ruleSetUrl(text)});
    }
    return sets;
}

}  // namespace

QString LaneSceneInfo::groupName() const {
    // Direct scenes get a name as well, so check isDirect before expecting such a group to exist.
    return QStringLiteral("Ostrune-") + sceneKey;
}

const LaneSceneInfo& laneSceneInfoOf(LaneScene scene) {
    // All three statics are built on the first call, whichever scene is asked for, and initialised
    // once even when threads race. The returned references stay valid until the program exits.
    static const LaneSceneInfo ai =
        makeInfo("AI", "\U0001F916", "AI 专线", "ChatGPT·Claude 等更稳",
                 {{QStringLiteral("aicn"), ruleSetUrl(QStringLiteral("category-ai-!cn"))}}, false,
                 "US", "https://chatgpt.com/cdn-cgi/trace");
    static const LaneSceneInfo streaming =
        makeInfo("Streaming", "\U0001F3AC", "流媒体专线", "Netflix·油管 看片不卡区",
                 streamingRuleSets(), false, "", "https://www.netflix.com/");
    static const LaneSceneInfo direct =
        makeInfo("Direct", "\U0001F517", "国内直连", "国内站·网银 更快更稳",
                 {{QStringLiteral("cn"), ruleSetUrl(QStringLiteral("cn"))}}, true, "", "");
    switch (scene) {
        case LaneScene::ai:
            return ai;
        case LaneScene::streaming:
            return streaming;
        case LaneScene::direct:
            return direct;
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new scene is not handled.
    return ai;
}

}  // namespace ostrune
