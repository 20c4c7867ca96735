/*
 * Works out, from the values passed in, the home's module list, card sizes, card texts and lane
 * status rows, and checks and tidies recommendation entries. Nothing here keeps state, so the
 * functions can be called in any order. The span table also decides what can be added:
 * addableBeginnerModules offers only kinds that beginnerModuleSpan gives a size. Text for a
 * recommendation is trimmed the same way when it is checked and when it is stored.
 */
#include "custom/beginner/home_rules.h"

#include <QUrl>
#include <algorithm>
#include <stdexcept>

#include "custom/beginner/beginner_display.h"
#include "custom/smart_proxy/smart_proxy_country.h"
#include "custom/smart_proxy/smart_proxy_grades.h"
#include "platform/url_opener.h"

namespace ostrune::beginner {

using Module = BeginnerHomeModule;

// One pass in stored order, where the first place of a kind wins. For example, detection, daily,
// traffic becomes detection, traffic, daily: the traffic card is added behind detection and its
// later entry is dropped as a repeat.
QList<BeginnerHomeModule> normalizeBeginnerModules(const QList<BeginnerHomeModule>& stored) {
    if (stored.isEmpty() || stored.contains(Module::modePanel))
        return BeginnerHomeProps::defaultModules();
    QList<Module> result;
    for (const Module module : stored) {
        if (module == Module::customMode)
            continue;
        if (!result.contains(module))
            result.append(module);
        if (module == Module::networkDetection && !result.contains(Module::trafficUsage))
            result.append(Module::trafficUsage);
    }
    // Also covers a list holding nothing but customMode, which ends as the traffic card alone and
    // not as the defaults.
    if (!result.contains(Module::trafficUsage))
        result.append(Module::trafficUsage);
    return result;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points at a new
// module here. Without a size it would not be offered for adding.
std::optional<BeginnerModuleSpan> beginnerModuleSpan(BeginnerHomeModule module) {
    switch (module) {
        case Module::dailyMode:
        case Module::deepMode:
            // Two of these fill a 12-column row; in 8 columns each leaves 2 free.
            return BeginnerModuleSpan{.columns = 6, .rows = 4};
        case Module::networkSpeed:
            return BeginnerModuleSpan{.columns = 8, .rows = std::nullopt};
        case Module::networkDetection:
        case Module::trafficUsage:
            return BeginnerModuleSpan{.columns = 4, .rows = std::nullopt};
        case Module::modePanel:
        case Module::customMode:
            break;
    }
    return std::nullopt;
}

QList<BeginnerHomeModule> addableBeginnerModules(const QList<BeginnerHomeModule>& shown) {
    QList<Module> addable;
    for (const Module module : enumValues<Module>()) {
        if (beginnerModuleSpan(module) && !shown.contains(module))
            addable.append(module);
    }
    return addable;
}

int beginnerHomeColumns(double contentWidth) {
    return contentWidth < 760 ? 8 : 12;
}

double beginnerHomeSpacing(double textScale) {
    // Spacing follows half of the change in scale: 0.8 gives 11 * 0.9 = 9.9, while 1.5 gives a
    // factor of 1.25, which is capped to 1.
    return 11 * std::min(1.0, (textScale - 1) * 0.5 + 1);
}

ModeCardTexts modeCardTexts(BeginnerHomeMode mode, bool active,
                            const std::optional<BeginnerHomeOperation>& operation,
                            bool applyPending, const std::optional<BeginnerProxyTarget>& target) {
    ModeCardTexts texts;
    texts.name = modeLabel(mode);
    texts.description = mode == BeginnerHomeMode::daily
                            ? QStringLiteral("适合网页、聊天和日常访问，轻量稳定。")
                            : QStringLiteral("适合 App 不走代理或需要虚拟网卡接管的场景。");
    texts.badge = active ? QStringLiteral("已生效") : QStringLiteral("待选择");
    // An operation on the other mode disables this card's buttons too, but leaves its usual action
    // label.
    texts.running = operation && operation->mode == mode;
    if (texts.running)
        texts.actionLabel = operation->label;
    else
        texts.actionLabel =
            (active ? QStringLiteral("正在使用") : QStringLiteral("启用")) + texts.name;
    texts.targetLine = target ? target->groupName + QStringLiteral(" · ") + target->proxyName
                              : QStringLiteral("未选择节点");
    texts.enabled = !operation && !applyPending;
    texts.testEnabled = texts.enabled && target.has_value();
    return texts;
}

QString laneShortTitle(LaneScene scene) {
    QString title = laneSceneInfoOf(scene).title;
    return title.remove(QStringLiteral("专线")).trimmed();
}

// The order of the checks is the rule: each row assumes that the ones above it did not match, and
// the exit is looked at only for a lane that is on.
LaneStatusRow laneStatusRow(const LaneStatusInput& input) {
    if (input.busy)
        return {QStringLiteral("开启中…"), LaneStatusColor::accent, 1};
    // Comes before the check of on, so the hint still shows when the failed attempt left the lane
    // off.
    if (input.noNode)
        return {QStringLiteral("⚠ 暂无可用节点\n先去日常代理测速"), LaneStatusColor::error, 2};
    if (!input.on)
        return {laneSceneInfoOf(input.scene).subtitle, LaneStatusColor::inkMutedFaded, 1};
    if (!input.exit)
        return {QStringLiteral("未生效"), LaneStatusColor::inkMuted, 1};
    // From here on exit holds a value, which the dereferences below rely on.
    if (*input.exit == u"REJECT")
        return {QStringLiteral("出口不可用"), LaneStatusColor::inkMuted, 1};
    if (*input.exit == u"DIRECT") {
        const bool needsNode = !laneSceneInfoOf(input.scene).isDirect;
        return {needsNode ? QStringLiteral("已降级直连") : QStringLiteral("直连"),
                LaneStatusColor::inkMuted, 1};
    }
    // An empty code counts as none and gets the globe; "jp" is shown as "JP".
    const bool hasCode = input.countryCode && !input.countryCode->isEmpty();
    const QString text = QStringLiteral("出口:") +
                         (hasCode ? countryCodeToEmoji(*input.countryCode) : QStringLiteral("🌐")) +
                         u' ' + (hasCode ? input.countryCode->toUpper() : QStringLiteral("出口")) +
                         QStringLiteral(" · ") + compactDelayText(input.latency);
    return {text, LaneStatusColor::delay, 1};
}

std::optional<QString> laneExitCountryCode(const std::optional<QString>& exit,
                                           const std::optional<BeginnerProxyTarget>& target) {
    if (!exit || *exit == u"DIRECT" || *exit == u"COMPATIBLE")
        return std::nullopt;
    if (std::optional<QString> inferred = inferSmartProxyCountryCode(*exit))
        return inferred;
    // Only the node name is compared, not the group, and the result is still none if the target
    // has no stored code.
    if (target && target->proxyName == *exit)
        return target->countryCode;
    return std::nullopt;
}

std::optional<QString> recommendationNameError(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入名称");
    return std::nullopt;
}

bool isOpenableRecommendationUrl(const QString& url) {
    // The same parse and check as opening the link, so a saved entry can always be opened.
    try {
        UrlOpener::checkOpenable(QUrl(url.trimmed(), QUrl::StrictMode));
        return true;
    } catch (const std::invalid_argument&) {
        // Only std::invalid_argument means a refused address; other exceptions reach the caller.
        return false;
    }
}

std::optional<QString> recommendationUrlError(const QString& url) {
    if (!isOpenableRecommendationUrl(url))
        return QStringLiteral("请输入有效网址");
    return std::nullopt;
}

RecommendationItem trimmedRecommendation(const QString& name, const QString& url,
                                         const QString& remark) {
    return RecommendationItem{
        .name = name.trimmed(), .url = url.trimmed(), .remark = remark.trimmed()};
}

}  // namespace ostrune::beginner
