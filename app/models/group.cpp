/*
 * Reads and writes the core's proxy groups, settles which member a group shows as selected, and
 * finds groups by name.
 */
#include "models/group.h"

#include "enum/enum_ext.h"
#include "models/record_json.h"

namespace ostrune {

GroupType GroupTypeFromCore::read(const Json& json) {
    const QString text = readJson<QString>(json);
    try {
        return parseGroupType(text);
    } catch (const UnimplementedError&) {
        // The parser's own error type is turned into JsonReadError, so an unknown group type
        // reaches callers like other JSON damage.
        throw JsonReadError(QLatin1Char('`') + text +
                            QLatin1String("` is not one of the supported values: ") +
                            enumWireList<GroupType>());
    }
}

Json Group::toJson() const {
    return recordToJson(*this);
}

Group Group::fromJson(const Json& json) {
    return recordFromJson<Group>(json);
}

QString GroupExt::getCurrentSelectedName(const Group& group, const QString& proxyName) {
    const QString now = group.now.value_or(QString());
    // An empty choice yields to the other one: with now "A" and the user's "B", a computed group
    // gives A and others B.
    if (GroupTypeExtension::isComputedSelected(group.type))
        return now.isEmpty() ? proxyName : now;
    return proxyName.isEmpty() ? now : proxyName;
}

std::optional<Group> GroupsExt::getGroup(const QList<Group>& groups, const QString& groupName) {
    for (const Group& group : groups) {
        if (group.name == groupName)
            return group;
    }
    return std::nullopt;
}

}  // namespace ostrune
