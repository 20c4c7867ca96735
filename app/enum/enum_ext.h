#pragma once

// Constant data and small operations of the enumerations.

#include <QtCore/qnamespace.h>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "enum/enum.h"

namespace ostrune {

// Thrown by parseGroupType for a text it does not know; it names no value on purpose.
class UnimplementedError : public std::runtime_error {
public:
    UnimplementedError() : std::runtime_error("UnimplementedError") {}
};

// ---- Rules ----

// The rule type as the core's rule text spells it: "DOMAIN-SUFFIX", "MATCH".
QString value(RuleAction action);

namespace RuleActionExt {
// GEOIP, IP_ASN, SRC_IP_ASN, IP_CIDR, IP_CIDR6, IP_SUFFIX and RULE_SET write "src" and
// "no-resolve" into their rule text.
bool hasParams(RuleAction action);
// The text key of the localised description ("ruleActionDomainSuffixDesc"); the localisation
// layer turns it into text in the current language.
QString getDescKey(RuleAction action);
}  // namespace RuleActionExt

// The rule types offered when the user adds a rule: all but RULE_SET, SUB_RULE and MATCH, in order.
QList<RuleAction> addedRuleActions();

// The names of the built-in targets in order, each once: "DIRECT", "REJECT".
QStringList baseTargets();

// ---- Proxy groups ----

// The core's spelling and the wire text: "select", "url-test", "fallback", ...
QString value(GroupType type);

// Reads the group types that the core and older stored data use, regardless of letter case
// ("url-test" or "urltest", "select" or "selector", ...). Anything else throws
// UnimplementedError; nothing reads as a default.
GroupType parseGroupType(QStringView text);

namespace GroupTypeExtension {
// URLTest and Fallback: the core chooses their member itself.
bool isComputedSelected(GroupType type);
// The names in order, as the core's proxy list names the type of a group entry.
QStringList valueList();
}  // namespace GroupTypeExtension

// "" (no control API) or "127.0.0.1:9090"; also the wire text.
QString value(ExternalControllerStatus status);

// ---- Settings ----

// Text keys: "restoreStrategy_compatible", "action_start".
QString textKey(RestoreStrategy strategy);
QString textKey(HotAction action);

// A card of the dashboard grid: which card, its width in grid columns and its height in grid
// rows (none: the card's content decides). One constant per DashboardWidget, compared by
// identity, so it cannot be copied; the dashboard maps `card` to the card component.
struct DashboardGridItem {
    constexpr DashboardGridItem(std::string_view cardName, int columns,
                                std::optional<int> rows = std::nullopt)
        : card(cardName), crossAxisCellCount(columns), mainAxisCellCount(rows) {}
    DashboardGridItem(const DashboardGridItem&) = delete;
    DashboardGridItem& operator=(const DashboardGridItem&) = delete;

    std::string_view card;
    int crossAxisCellCount;
    std::optional<int> mainAxisCellCount;
};

// The same object on every call.
const DashboardGridItem& gridItem(DashboardWidget widget);
QList<SupportPlatform> platforms(DashboardWidget widget);
// The value whose grid item is that very object; any other object is a caller error and throws
// std::invalid_argument.
DashboardWidget getDashboardWidget(const DashboardGridItem& item);

// Always MacOS, the platform this app is for.
SupportPlatform currentPlatform();

// A key that counts as a hotkey modifier: its USB HID usage (the code hotkey bindings store) and
// the key code Qt reports for it (Qt does not tell left from right, and has none for Fn).
struct PhysicalKey {
    std::string_view name;
    quint32 usbHidUsage;
    Qt::Key qtKey;
};

// alt: left and right Alt; capsLock; control: left and right Control; fn; meta: left and right
// Meta (Command); shift: left and right Shift.
QList<PhysicalKey> physicalKeys(KeyboardModifier modifier);

// ---- Interface ----

// Where items[position] stands among the items that are not set apart: set-apart items and
// lists with nothing left are middle; a single remaining item is startAndEnd.
template <class T>
ItemPosition calculateVisualPosition(qsizetype position, const QList<T>& items,
                                     const QSet<T>& setApart) {
    if (setApart.contains(items.at(position)))
        return ItemPosition::middle;
    const qsizetype visible = items.size() - setApart.size();
    if (visible <= 0)
        return ItemPosition::middle;
    qsizetype before = 0;
    for (qsizetype i = 0; i < position; ++i)
        before += setApart.contains(items.at(i)) ? 1 : 0;
    const qsizetype visualPosition = position - before;
    if (visible == 1)
        return ItemPosition::startAndEnd;
    if (visualPosition == visible - 1)
        return ItemPosition::end;
    if (visualPosition == 0)
        return ItemPosition::start;
    return ItemPosition::middle;
}

// The colours of the current scheme that log levels use; a theme may lack some of them.
template <class Color>
struct LogLevelPalette {
    std::optional<Color> onSurfaceVariant;
    std::optional<Color> onSurface;
    std::optional<Color> tertiary;
    std::optional<Color> secondary;
    std::optional<Color> error;
    std::optional<Color> outline;
    std::optional<Color> onBackground;
};

namespace LogLevelExt {
// The colour of a log line's level; none for info, which keeps the text's default colour.
template <class Color>
std::optional<Color> color(LogLevel level, const LogLevelPalette<Color>& palette) {
    switch (level) {
        case LogLevel::debug:
            return palette.onSurfaceVariant ? palette.onSurfaceVariant : palette.onSurface;
        case LogLevel::info:
            return std::nullopt;
        case LogLevel::warning:
            return palette.tertiary ? palette.tertiary : palette.secondary;
        case LogLevel::error:
            return palette.error;
        case LogLevel::silent:
            return palette.outline ? palette.outline : palette.onBackground;
    }
    return std::nullopt;
}
}  // namespace LogLevelExt

}  // namespace ostrune
