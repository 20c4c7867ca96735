#pragma once

// The small routines both layouts of the proxies page share: card and header heights from the
// measured line heights, the scroll offset of a group's selected member, and the accessors of
// the groups and the current profile's page choices.

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "models/group.h"
#include "models/proxy.h"

namespace ostrune {

// One line of each text style the page lays out, at the current text scale.
struct ProxiesLineHeights {
    double bodyMedium = 0;
    double bodySmall = 0;
    double labelSmall = 0;
    double titleMedium = 0;

    static ProxiesLineHeights current();
};

inline constexpr double kProxyGridSpacing = 8;

double itemHeightOf(const ProxiesLineHeights& lines, ProxyCardType type);
double listHeaderHeightOf(const ProxiesLineHeights& lines);
// The top of the row holding index, less one spacing: row 0 gives -spacing.
double scrollOffsetOfIndex(qsizetype index, qint64 columns, double itemHeight);

double getItemHeight(ProxyCardType type);
double listHeaderHeight();
// The offset of the row of the member the group uses, among members; position 0 when absent.
double getScrollToSelectedOffset(const QString& groupName, const QList<Proxy>& members);

// Whether the member's description is its type as it stands: a plain node, not a group's name.
// Such a cell need not watch its description.
bool descIsPlainType(const Proxy& member);

// The groups as last read from the core.
QList<Group> getGroups();
// The groups as the page shows them: mode and search applied.
QList<Group> getCurrentGroups();
std::optional<QString> getCurrentGroupName();
void updateCurrentGroupName(const QString& name);
void updateCurrentUnfoldSet(const QSet<QString>& set);

}  // namespace ostrune
