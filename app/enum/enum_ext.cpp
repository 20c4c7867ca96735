/*
 * Turns enumeration values into core spellings, text keys, value lists and constant objects, and
 * turns group type texts and grid items back into values. The functions keep no changing state and
 * can be called in any order. Most texts are built from enumName() or enumWire(), so renaming an
 * enumerator also changes the keys derived from it. Dashboard lookups in both directions rest on
 * one constant array, whose order must follow DashboardWidget.
 */
#include "enum/enum_ext.h"

#include <array>

namespace ostrune {

// Replaces every underscore, not just the first: SRC_IP_ASN gives "SRC-IP-ASN".
QString value(RuleAction action) {
    QString text = enumName(action);
    text.replace(QLatin1Char('_'), QLatin1Char('-'));
    return text;
}

namespace RuleActionExt {

// A rule type added to the enumeration lands in default and gets false, with no compiler warning
// about the unhandled case.
bool hasParams(RuleAction action) {
    switch (action) {
        case RuleAction::GEOIP:
        case RuleAction::IP_ASN:
        case RuleAction::SRC_IP_ASN:
        case RuleAction::IP_CIDR:
        case RuleAction::IP_CIDR6:
        case RuleAction::IP_SUFFIX:
        case RuleAction::RULE_SET:
            return true;
        default:
            return false;
    }
}

QString getDescKey(RuleAction action) {
    // "DOMAIN_SUFFIX" gives "ruleActionDomainSuffixDesc": each word capitalised, joined.
    QString key = QStringLiteral("ruleAction");
    const auto words = enumName(action).split(QLatin1Char('_'));
    // Lowering the tail is needed because the names are all capitals: IP_CIDR6 splits into IP and
    // CIDR6 and gives "ruleActionIpCidr6Desc".
    for (const QString& word : words)
        key += word.left(1).toUpper() + word.mid(1).toLower();
    return key + QLatin1String("Desc");
}

}  // namespace RuleActionExt

QList<RuleAction> addedRuleActions() {
    QList<RuleAction> actions;
    // Filters by exclusion, so a newly declared rule type is offered unless it is added to this
    // condition.
    for (RuleAction action : enumValues<RuleAction>()) {
        if (action != RuleAction::RULE_SET && action != RuleAction::SUB_RULE &&
            action != RuleAction::MATCH)
            actions.append(action);
    }
    return actions;
}

QStringList baseTargets() {
    QStringList targets;
    for (RuleTarget target : enumValues<RuleTarget>())
        targets.append(enumName(target));
    return targets;
}

// Comes from the wire table, since "select" cannot be derived from the name Selector.
QString value(GroupType type) {
    return enumWire(type);
}

GroupType parseGroupType(QStringView text) {
    // Lowering the text first lets one comparison cover the enumerator's name too: "URLTest"
    // becomes "urltest". Texts from both value() and valueList() can therefore be read back.
    const QString lower = text.toString().toLower();
    if (lower == QLatin1String("url-test") || lower == QLatin1String("urltest"))
        return GroupType::URLTest;
    if (lower == QLatin1String("select") || lower == QLatin1String("selector"))
        return GroupType::Selector;
    if (lower == QLatin1String("fallback"))
        return GroupType::Fallback;
    if (lower == QLatin1String("load-balance") || lower == QLatin1String("loadbalance"))
        return GroupType::LoadBalance;
    if (lower == QLatin1String("relay"))
        return GroupType::Relay;
    // Empty text ends here as well.
    throw UnimplementedError();
}

namespace GroupTypeExtension {

bool isComputedSelected(GroupType type) {
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

QStringList valueList() {
    QStringList names;
    for (GroupType type : enumValues<GroupType>())
        names.append(enumName(type));
    return names;
}

}  // namespace GroupTypeExtension

QString value(ExternalControllerStatus status) {
    return enumWire(status);
}

QString textKey(RestoreStrategy strategy) {
    return QLatin1String("restoreStrategy_") + enumName(strategy);
}

QString textKey(HotAction action) {
    return QLatin1String("action_") + enumName(action);
}

namespace {

// One object per card, indexed by DashboardWidget.
const DashboardGridItem gridItems[] = {
    {"NetworkSpeed", 8}, {"OutboundModeV2", 8},       {"OutboundMode", 4},
    {"TrafficUsage", 4}, {"NetworkDetectionCard", 4}, {"TUNButton", 4},
    {"VpnButton", 4},    {"SystemProxyButton", 4},    {"IntranetIP", 4},
    {"MemoryInfo", 4},
};
// Catches a missing or surplus entry, but not two swapped ones: those still compile and give each
// widget the other's card.
static_assert(std::size(gridItems) == enumCount<DashboardWidget>());

}  // namespace

const DashboardGridItem& gridItem(DashboardWidget widget) {
    return gridItems[enumIndex(widget)];
}

QList<SupportPlatform> platforms(DashboardWidget widget) {
    switch (widget) {
        case DashboardWidget::tunButton:
        case DashboardWidget::systemProxyButton:
            return {SupportPlatform::Windows, SupportPlatform::MacOS, SupportPlatform::Linux};
        case DashboardWidget::vpnButton:
            return {SupportPlatform::Android};
        // A new card is offered on all four platforms unless it gets its own case.
        default:
            return {SupportPlatform::Windows, SupportPlatform::MacOS, SupportPlatform::Linux,
                    SupportPlatform::Android};
    }
}

DashboardWidget getDashboardWidget(const DashboardGridItem& item) {
    for (DashboardWidget widget : enumValues<DashboardWidget>()) {
        // Compares addresses, not contents, so a separately built item with the same card and
        // width matches nothing.
        if (&gridItem(widget) == &item)
            return widget;
    }
    throw std::invalid_argument("grid item belongs to no dashboard widget");
}

SupportPlatform currentPlatform() {
    return SupportPlatform::MacOS;
}

QList<PhysicalKey> physicalKeys(KeyboardModifier modifier) {
    // Where a modifier has two keys, they share a Qt code and only the usage tells them apart; the
    // right key's is the left's plus 4, as in 0xe2 and 0xe6 for Alt.
    switch (modifier) {
        case KeyboardModifier::alt:
            return {{"Alt Left", 0x000700e2, Qt::Key_Alt}, {"Alt Right", 0x000700e6, Qt::Key_Alt}};
        case KeyboardModifier::capsLock:
            return {{"Caps Lock", 0x00070039, Qt::Key_CapsLock}};
        case KeyboardModifier::control:
            return {{"Control Left", 0x000700e0, Qt::Key_Control},
                    {"Control Right", 0x000700e4, Qt::Key_Control}};
        case KeyboardModifier::fn:
            // Fn has no usage on the keyboard page; keyboards report it outside it.
            return {{"Fn", 0x00000012, Qt::Key_unknown}};
        case KeyboardModifier::meta:
            return {{"Meta Left", 0x000700e3, Qt::Key_Meta},
                    {"Meta Right", 0x000700e7, Qt::Key_Meta}};
        case KeyboardModifier::shift:
            return {{"Shift Left", 0x000700e1, Qt::Key_Shift},
                    {"Shift Right", 0x000700e5, Qt::Key_Shift}};
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return {};
}

}  // namespace ostrune
