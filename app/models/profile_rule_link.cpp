/*
 * Builds the text key of a rule link; an absent part is left out together with its separator.
 */
#include "models/profile_rule_link.h"

#include <QStringList>

namespace ostrune::ProfileRuleLinkExt {

QString key(const ProfileRuleLink& link) {
    QStringList parts;
    if (link.profileId)
        parts.append(QString::number(*link.profileId));
    parts.append(QString::number(link.ruleId));
    if (link.scene)
        parts.append(enumName(*link.scene));
    return parts.join(QLatin1Char('_'));
}

}  // namespace ostrune::ProfileRuleLinkExt
