#pragma once

// The beginner home's rules that need no window: which modules show and at what size, how many
// columns the grid has, the mode cards' texts, the lane tiles' status rows, and which
// recommendation addresses are taken.

#include <QList>
#include <QString>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "models/beginner_home_props.h"
#include "models/beginner_proxy_target.h"
#include "models/lane_scene_info.h"

namespace ostrune::beginner {

// ---- the module grid ----

// The list the home shows: the defaults for an empty list or one holding modePanel; else the
// stored order without modePanel, customMode and repeats, the traffic card right behind a
// detection card that comes before it, and the traffic card always present.
QList<BeginnerHomeModule> normalizeBeginnerModules(const QList<BeginnerHomeModule>& stored);

// A module's size in the grid: columns across, and rows of square cells down, or none when the
// card takes the height it needs.
struct BeginnerModuleSpan {
    int columns = 0;
    std::optional<int> rows;

    bool operator==(const BeginnerModuleSpan&) const = default;
};

// None for the two modules the home never shows.
std::optional<BeginnerModuleSpan> beginnerModuleSpan(BeginnerHomeModule module);

// Every shown kind that the list lacks, in the enumeration's order.
QList<BeginnerHomeModule> addableBeginnerModules(const QList<BeginnerHomeModule>& shown);

// 8 below a content width of 760, else 12.
int beginnerHomeColumns(double contentWidth);
// 11, shrinking with a text scale below 1 and never growing above 11.
double beginnerHomeSpacing(double textScale);

// ---- the mode cards ----

struct ModeCardTexts {
    QString name;
    QString description;
    // "已生效" or "待选择".
    QString badge;
    QString actionLabel;
    // "未选择节点" or "group · node".
    QString targetLine;
    // Every button of the card; off while the home is busy with anything.
    bool enabled = true;
    // The test button also needs a target.
    bool testEnabled = true;
    // The operation in progress names this card's mode.
    bool running = false;

    bool operator==(const ModeCardTexts&) const = default;
};

// operation: what holds the home's lock, if anything; applyPending: an enable still on its way.
ModeCardTexts modeCardTexts(BeginnerHomeMode mode, bool active,
                            const std::optional<BeginnerHomeOperation>& operation,
                            bool applyPending, const std::optional<BeginnerProxyTarget>& target);

// ---- the lane tiles ----

// "AI", "流媒体", "国内直连": the scene's title without "专线".
QString laneShortTitle(LaneScene scene);

// Which colour of the home's palette a status row takes.
enum class LaneStatusColor {
    accent,
    error,
    // The delay colour of the exit's latency.
    delay,
    inkMuted,
    // inkMuted at 70 % opacity.
    inkMutedFaded,
};

struct LaneStatusRow {
    QString text;
    LaneStatusColor color = LaneStatusColor::inkMuted;
    int lines = 1;

    bool operator==(const LaneStatusRow&) const = default;
};

struct LaneStatusInput {
    LaneScene scene = LaneScene::ai;
    bool on = false;
    bool busy = false;
    // The last attempt to switch the lane on found no node.
    bool noNode = false;
    // The node (or "DIRECT", "REJECT") the lane leaves through; none unless on and running.
    std::optional<QString> exit;
    std::optional<QString> countryCode;
    std::optional<qint64> latency;
};

// The first matching row: busy, no node, an exit node, no exit, REJECT, DIRECT, off.
LaneStatusRow laneStatusRow(const LaneStatusInput& input);

// The exit's country: none for no exit, "DIRECT" or "COMPATIBLE"; else inferred from the name,
// or the stored target's when the exit is that target's node.
std::optional<QString> laneExitCountryCode(const std::optional<QString>& exit,
                                           const std::optional<BeginnerProxyTarget>& target);

// ---- recommendations ----

// "请输入名称" for a name that is blank once trimmed.
std::optional<QString> recommendationNameError(const QString& name);
// "请输入有效网址" unless the trimmed text is an address the home can open.
std::optional<QString> recommendationUrlError(const QString& url);
// An http or https address with a host, after trimming: what opening a link accepts.
bool isOpenableRecommendationUrl(const QString& url);
// The entry as stored: every text trimmed.
RecommendationItem trimmedRecommendation(const QString& name, const QString& url,
                                         const QString& remark);

}  // namespace ostrune::beginner
