#pragma once

// The store of the tables "rules" and "profile_rule_mapping". A rule is one row of "rules";
// where it applies, and at which place, is told by its links: global (no profile, no scene),
// or a profile's added, disabled or custom list. Every read joins links with rules, so a link
// whose rule is gone is never listed.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "database/selectable.h"
#include "enum/enum.h"
#include "models/profile_rule_link.h"
#include "models/rule.h"

namespace ostrune {

class Batch;
class Database;

class RulesDao {
public:
    explicit RulesDao(Database& database) : _database(database) {}

    // Reads: each rule carries the order key of the link it was found through, and the lists
    // come by that key ascending.
    // Every rule with a global link (no profile), whatever its scene.
    Selectable<Rule> queryGlobalAddedRules() const;
    Selectable<Rule> queryProfileAddedRules(qint64 profileId) const;
    Selectable<Rule> queryProfileCustomRules(qint64 profileId) const;
    // The global rules switched off for the profile.
    Selectable<Rule> queryProfileDisabledRules(qint64 profileId) const;
    Selectable<qint64> profileCustomRulesCount(qint64 profileId) const;
    // The added rules that apply to the profile, for the final configuration: the global ones
    // not disabled for it, then its own, each group from its highest order key to its lowest.
    Selectable<Rule> queryAddedRules(qint64 profileId) const;

    // Writes the rule's row and its link with the rule's own order key, in one transaction; a
    // rule that exists is updated and its link moved to the new key. Gives the row id of the
    // link, or 0 when the rule's write wrote nothing (then no link is written).
    QCoro::Task<qint64> putGlobalRule(Rule rule);
    QCoro::Task<qint64> putProfileAddedRule(qint64 profileId, Rule rule);
    QCoro::Task<qint64> putProfileCustomRule(qint64 profileId, Rule rule);

    // Sets the order key of the rule's link in that list; gives the number of links changed.
    QCoro::Task<int> orderGlobalRule(QString order, qint64 ruleId);
    QCoro::Task<int> orderProfileAddedRule(qint64 profileId, QString order, qint64 ruleId);
    QCoro::Task<int> orderProfileCustomRule(qint64 profileId, QString order, qint64 ruleId);

    // Deletes the rules' rows; their links stay (reads skip them).
    QCoro::Task<> delRules(QSet<qint64> ruleIds);

    // Switches a global rule off for the profile: a disabled link without an order key.
    QCoro::Task<qint64> putDisabledLink(qint64 profileId, qint64 ruleId);
    // True when a link was deleted.
    QCoro::Task<bool> delDisabledLink(qint64 profileId, qint64 ruleId);

    // Points the profile's custom rules that sent to oldName at newName (a custom group was
    // renamed); other profiles' rules and the added and global ones stay. Gives the number of
    // rules changed.
    QCoro::Task<int> renameCustomRuleTarget(qint64 profileId, QString newName, QString oldName);

    // Queues the replacement of the profile's custom rules: every rule written, the profile's
    // custom links replaced by fresh ones in list order, then every rule that no link uses any
    // more deleted (whatever profile it belonged to).
    void _setWithBatch(Batch& batch, const QList<Rule>& rules, qint64 profileId) const;

    // Queues the replacement of both tables: afterwards they hold exactly the given rules and
    // links, and each link's order key follows its position in the given list.
    void restoreWithBatch(Batch& batch, const QList<Rule>& rules,
                          const QList<ProfileRuleLink>& links) const;

    // Gives every rule link a fresh order key, reversing the order within each list (the
    // upgrade from version 1 runs the same step inside its transaction).
    QCoro::Task<> resetOrders();

    // Queues a write of every rule's row into the caller's batch: an insert, or an update of
    // all its columns when the id exists. Links are left alone.
    void putRulesWithBatch(Batch& batch, const QList<Rule>& rules) const;

    // The rules joined with their links: with no profile, the global links; with a profile,
    // its links of that scene. By link order ascending.
    Selectable<Rule> _getSelectStatement(std::optional<qint64> profileId, RuleScene scene) const;

private:
    QCoro::Task<qint64> _put(Rule rule, std::optional<qint64> profileId,
                             std::optional<RuleScene> scene);
    QCoro::Task<int> _order(QString order, qint64 ruleId, std::optional<qint64> profileId,
                            std::optional<RuleScene> scene);

    Database& _database;
};

}  // namespace ostrune
