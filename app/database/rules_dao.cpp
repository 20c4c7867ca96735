/*
 * Reads and writes rules together with the links that place them in a list. A rule row holds the
 * content; a link row adds the profile, the scene and the order key, with a NULL profile meaning a
 * global rule. Queries join the two and give each rule the order key of the link it came through.
 * Single writes store rule and link in one transaction, while the batch methods queue whole-list
 * replacements whose cleanup steps depend on their order.
 */
#include "database/rules_dao.h"

#include <string>
#include <vector>

#include "common/indexing.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "database/schema_upgrade.h"

namespace ostrune {

namespace {

// A listed rule depends on its content and on its link, so joined reads and paired writes both
// name the two tables.
const TableSet bothTables =
    schema::tableBit(schema::rules) | schema::tableBit(schema::profileRuleLinks);

Expr linkColumn(std::string_view name) {
    return Expr::column(name, "l");
}

SqlValue sceneValue(RuleScene scene) {
    return SqlAdapter<RuleScene>::toSql(scene);
}

// The rule's columns under the alias "r", then the order key of the link it was found through.
const std::string& joinedSelect() {
    static const std::string sql =
        "SELECT " + selectColumnsSql(schema::rules, "r") +
        R"(, "l"."order" AS "l.order" FROM "rules" AS "r")"
        R"( INNER JOIN "profile_rule_mapping" AS "l" ON "l"."rule_id" = "r"."id")";
    return sql;
}

Rule readJoined(const RowReader& row) {
    // joinedSelect puts the order key straight after the rule's columns. With eight of those, at 0
    // to 7, it sits at index 8; anything inserted between them would shift it.
    static const int orderColumn = static_cast<int>(schema::rules.columns.size());
    const RawRule raw = readRow<RawRule>(row, "r");
    return RawRuleExt::toRule(raw,
                              SqlAdapter<std::optional<QString>>::fromSql(row.value(orderColumn)));
}

// An upsert that tells whether it wrote a row, and which: the row id comes from the statement
// itself, so the update path of a fresh connection is seen as a write too.
template <CompanionRecord C>
std::optional<qint64> upsertReturning(Session& session, const C& companion) {
    // The statement's columns and the values appended below come from the same companion and must
    // keep the same order.
    const SqlText sql = writeSql(C::table, presentColumns(companion), WriteMode::upsertReturning);
    std::vector<SqlValue> values;
    appendValues(companion, values);
    // Stays empty when the statement returns no row, which _put takes as nothing written.
    std::optional<qint64> rowId;
    session.query(*sql, values,
                  [&](const RowReader& row) { rowId = SqlAdapter<qint64>::fromSql(row.value(0)); });
    return rowId;
}

// Each missing part needs IS NULL, since in SQL a comparison with NULL using "=" matches no row.
// The columns carry no alias because this condition serves statements on the link table alone, not
// the join.
Expr listCondition(std::optional<qint64> profileId, std::optional<RuleScene> scene) {
    const Expr profile = profileId ? Expr::column("profile_id").equals(*profileId)
                                   : Expr::column("profile_id").isNull();
    const Expr sceneMatch =
        scene ? Expr::column("scene").equals(sceneValue(*scene)) : Expr::column("scene").isNull();
    return profile && sceneMatch;
}

}  // namespace

Selectable<Rule> RulesDao::_getSelectStatement(std::optional<qint64> profileId,
                                               RuleScene scene) const {
    // Without a profile the scene is ignored: each link with a NULL profile counts as global,
    // whatever scene the caller passes.
    const Expr where = profileId ? (linkColumn("profile_id").equals(*profileId) &&
                                    linkColumn("scene").isNotNull() &&
                                    linkColumn("scene").equals(sceneValue(scene)))
                                 : linkColumn("profile_id").isNull();
    return _database.customSelect<Rule>(
        joinedSelect() + " WHERE " + where.text() + R"( ORDER BY "l"."order" ASC)", where.args(),
        bothTables, readJoined);
}

Selectable<Rule> RulesDao::queryGlobalAddedRules() const {
    return _getSelectStatement(std::nullopt, RuleScene::added);
}

Selectable<Rule> RulesDao::queryProfileAddedRules(qint64 profileId) const {
    return _getSelectStatement(profileId, RuleScene::added);
}

Selectable<Rule> RulesDao::queryProfileCustomRules(qint64 profileId) const {
    return _getSelectStatement(profileId, RuleScene::custom);
}

Selectable<Rule> RulesDao::queryProfileDisabledRules(qint64 profileId) const {
    return _getSelectStatement(profileId, RuleScene::disabled);
}

Selectable<qint64> RulesDao::profileCustomRulesCount(qint64 profileId) const {
    return queryProfileCustomRules(profileId).count();
}

// A disabled link hides a rule without deleting it. If global rule 5 has a disabled link for
// profile 7, the query for 7 leaves it out while the query for profile 8 still returns it. The
// profile's own added rules are filtered in the same way.
Selectable<Rule> RulesDao::queryAddedRules(qint64 profileId) const {
    // Global links first (the CASE gives 1 for them and NULL, which sorts last when
    // descending, for the profile's own), each group by order key descending.
    const std::string sql =
        joinedSelect() +
        R"( WHERE ("l"."profile_id" IS NULL OR ("l"."profile_id" = ? AND "l"."scene" = ?)))"
        R"( AND "l"."rule_id" NOT IN (SELECT "rule_id" FROM "profile_rule_mapping")"
        R"( WHERE "profile_id" = ? AND "scene" = ?))"
        R"( ORDER BY CASE WHEN "l"."profile_id" IS NULL THEN 1 END DESC, "l"."order" DESC)";
    // The values bind to the question marks by position: profile and added scene for the outer
    // condition, then profile and disabled scene for the subquery.
    return _database.customSelect<Rule>(
        sql, {profileId, sceneValue(RuleScene::added), profileId, sceneValue(RuleScene::disabled)},
        bothTables, readJoined);
}

// Stores the rule and its link as a unit and returns the row id of the link, not of the rule, or 0
// when either upsert wrote no row.
QCoro::Task<qint64> RulesDao::_put(Rule rule, std::optional<qint64> profileId,
                                   std::optional<RuleScene> scene) {
    const RulesCompanion row = RulesCompanionExt::toCompanion(rule);
    const ProfileRuleLinksCompanion link = ProfileRuleLinksCompanionExt::toCompanion(
        ProfileRuleLink{profileId, rule.id, scene, rule.order});
    // Before anything runs, as in a batch.
    checkCompanion(row, true);
    checkCompanion(link, true);
    // The companions are captured by value because the work runs on the connection's worker, apart
    // from this coroutine's own flow.
    auto written = _database.connection()->run(
        [row, link](Session& session) {
            return session.transaction([&]() -> qint64 {
                // The rule goes first because the link refers to its id. When it wrote nothing,
                // the link is not attempted.
                if (!upsertReturning(session, row))
                    return 0;
                return upsertReturning(session, link).value_or(0);
            });
        },
        bothTables);
    co_return co_await std::move(written);
}

QCoro::Task<qint64> RulesDao::putGlobalRule(Rule rule) {
    return _put(std::move(rule), std::nullopt, std::nullopt);
}

QCoro::Task<qint64> RulesDao::putProfileAddedRule(qint64 profileId, Rule rule) {
    return _put(std::move(rule), profileId, RuleScene::added);
}

QCoro::Task<qint64> RulesDao::putProfileCustomRule(qint64 profileId, Rule rule) {
    return _put(std::move(rule), profileId, RuleScene::custom);
}

// Sets one slot, so the link keeps its id, profile and scene. The condition covers profile, scene
// and rule together, because one rule can have links in several lists and just one of them should
// move.
QCoro::Task<int> RulesDao::_order(QString order, qint64 ruleId, std::optional<qint64> profileId,
                                  std::optional<RuleScene> scene) {
    ProfileRuleLinksCompanion changed;
    changed.order = std::move(order);
    const Expr where = listCondition(profileId, scene) && Expr::column("rule_id").equals(ruleId);
    return _database.profileRuleLinks.update(changed, where);
}

QCoro::Task<int> RulesDao::orderGlobalRule(QString order, qint64 ruleId) {
    return _order(std::move(order), ruleId, std::nullopt, std::nullopt);
}

QCoro::Task<int> RulesDao::orderProfileAddedRule(qint64 profileId, QString order, qint64 ruleId) {
    return _order(std::move(order), ruleId, profileId, RuleScene::added);
}

QCoro::Task<int> RulesDao::orderProfileCustomRule(qint64 profileId, QString order, qint64 ruleId) {
    return _order(std::move(order), ruleId, profileId, RuleScene::custom);
}

QCoro::Task<> RulesDao::delRules(QSet<qint64> ruleIds) {
    auto removed = _database.rules.remove(
        Expr::column("id").isIn(QList<qint64>(ruleIds.begin(), ruleIds.end())));
    co_await std::move(removed);
}

// The link carries no order, as it marks a rule as switched off and gives it no place in a list.
QCoro::Task<qint64> RulesDao::putDisabledLink(qint64 profileId, qint64 ruleId) {
    return _database.profileRuleLinks.put(ProfileRuleLinksCompanionExt::toCompanion(
        ProfileRuleLink{profileId, ruleId, RuleScene::disabled, std::nullopt}));
}

QCoro::Task<bool> RulesDao::delDisabledLink(qint64 profileId, qint64 ruleId) {
    // The key has to be built from the same profile, rule and scene as in putDisabledLink; the
    // result is true if a row was removed.
    const QString key =
        ProfileRuleLinkExt::key(ProfileRuleLink{profileId, ruleId, RuleScene::disabled, {}});
    auto removed = _database.profileRuleLinks.remove(Expr::column("id").equals(key));
    co_return co_await std::move(removed) > 0;
}

// Touches rules whose target equals oldName exactly and that this profile links as custom. The
// target lives in the shared rule row, so another list linking to the same rule shows the new name
// too.
QCoro::Task<int> RulesDao::renameCustomRuleTarget(qint64 profileId, QString newName,
                                                  QString oldName) {
    RulesCompanion changed;
    changed.ruleTarget = std::move(newName);
    const Expr where = Expr::column("rule_target").equals(std::move(oldName)) &&
                       Expr::sql(R"(("id" IN (SELECT "rule_id" FROM "profile_rule_mapping")"
                                 R"( WHERE "profile_id" = ? AND "scene" = ?)))",
                                 {profileId, sceneValue(RuleScene::custom)});
    return _database.rules.update(changed, where);
}

// Replaces the profile's custom list. The old links go before the new ones are queued, so a rule
// dropped from the list does not keep its place. The orphan sweep must come last: any earlier, new
// rules would have no link yet and would be deleted.
void RulesDao::_setWithBatch(Batch& batch, const QList<Rule>& rules, qint64 profileId) const {
    putRulesWithBatch(batch, rules);
    batch.deleteWhere(schema::profileRuleLinks, listCondition(profileId, RuleScene::custom));
    // One key per rule, paired by index, so the position in the given list becomes the order of
    // the custom query. Order values held by the rules themselves are not used.
    const QStringList keys = indexing().generateNKeysBetween(static_cast<int>(rules.size()));
    for (qsizetype i = 0; i < rules.size(); ++i)
        batch.upsert(ProfileRuleLinksCompanionExt::toCompanion(
            ProfileRuleLink{profileId, rules[i].id, RuleScene::custom, std::nullopt}, keys[i]));
    // Orphans of this replacement or of any earlier deletion, whatever profile they served.
    batch.deleteWhere(schema::rules,
                      Expr::sql(R"(("id" NOT IN (SELECT "rule_id" FROM "profile_rule_mapping")))"));
}

// Makes both tables match the given lists: entries are upserted first, then rows whose ids are not
// listed are deleted. Links outside the list are removed for every profile and scene, unlike in
// _setWithBatch.
void RulesDao::restoreWithBatch(Batch& batch, const QList<Rule>& rules,
                                const QList<ProfileRuleLink>& links) const {
    putRulesWithBatch(batch, rules);
    QList<qint64> ruleIds;
    ruleIds.reserve(rules.size());
    for (const Rule& rule : rules)
        ruleIds.append(rule.id);
    batch.deleteWhere(schema::rules, Expr::column("id").isNotIn(ruleIds));

    // Links get fresh keys by their position in the list, replacing the order they bring along.
    const QStringList keys = indexing().generateNKeysBetween(static_cast<int>(links.size()));
    QList<QString> linkIds;
    linkIds.reserve(links.size());
    for (qsizetype i = 0; i < links.size(); ++i) {
        const ProfileRuleLinksCompanion companion =
            ProfileRuleLinksCompanionExt::toCompanion(links[i], keys[i]);
        // The id is taken from the companion, where the conversion placed the derived key, so the
        // deletion below spares exactly the rows just queued.
        linkIds.append(companion.id.value());
        batch.upsert(companion);
    }
    batch.deleteWhere(schema::profileRuleLinks, Expr::column("id").isNotIn(linkIds));
}

QCoro::Task<> RulesDao::resetOrders() {
    // The order keys are rewritten in the link table alone, so the rules table is not named as
    // changed.
    return _database.connection()->run([](Session& session) { resetLinkOrders(session); },
                                       schema::tableBit(schema::profileRuleLinks));
}

void RulesDao::putRulesWithBatch(Batch& batch, const QList<Rule>& rules) const {
    // Room is made on top of what the batch already holds: one statement per rule and one value
    // per column. Ten rules with eight columns add 10 statements and 80 values, because
    // toCompanion fills each slot, NULLs included.
    batch.reserve(batch.size() + static_cast<std::size_t>(rules.size()),
                  batch.values().size() +
                      static_cast<std::size_t>(rules.size()) * schema::rules.columns.size());
    for (const Rule& rule : rules)
        batch.upsert(RulesCompanionExt::toCompanion(rule));
}

}  // namespace ostrune
