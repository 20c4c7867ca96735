#pragma once

#include <QList>
#include <QString>
#include <tuple>

#include "enum/enum.h"
#include "models/group.h"
#include "models/record.h"

namespace ostrune {

// A list of proxy groups to show. The groups carry no selection (a group's now is "", a
// member's none), so a change of the member in use alone gives an equal value and wakes no
// reader.
struct GroupsState {
    QList<Group> value;

    bool operator==(const GroupsState&) const = default;
    OSTRUNE_RECORD(GroupsState);
    static constexpr auto fields() { return std::tuple{OSTRUNE_FIELD(value)}; }
};

namespace GroupsStateExt {
// The groups to show for the outbound mode, selections blanked and members cut to name and
// type: rule, those not hidden and not "GLOBAL"; global, all; direct, none.
GroupsState forMode(const QList<Group>& groups, Mode mode);
// Each group keeps the members whose name contains query (case ignored, not trimmed); groups
// left without members are dropped. An empty query changes nothing.
GroupsState filter(const GroupsState& state, const QString& query);
}  // namespace GroupsStateExt

}  // namespace ostrune
