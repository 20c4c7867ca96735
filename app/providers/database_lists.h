#pragma once

// The lists that live in the database, mirrored in the container. Each follows a watched query,
// so a change by any writer reaches it. A write through a notifier changes the list at once and
// writes the database behind it without waiting; when that write fails the list taken before
// comes back and the query is read again. The checked writes (Profiles.putChecked,
// Scripts.putChecked, Scripts.delChecked) are awaited and fail with their write.
//
// While a write through a list is on its way, the query's deliveries are passed over: one may
// have been read before that write and would take it back out of the list, so that the next
// write (or a label or name made unique) started from an older list. The write's commit runs
// the query again, and that delivery arrives after the write has finished.

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "models/profile.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/script.h"
#include "rx/async_provider.h"
#include "rx/notifier.h"

namespace ostrune {

class Database;

// The profiles: the last list the table delivered (empty before the first, also when the query
// failed before it delivered), changed in memory by the operations below. Listeners are told
// only when the new list differs element by element.
class Profiles : public rx::Notifier<QList<Profile>>,
                 public std::enable_shared_from_this<Profiles> {
public:
    QList<Profile> build() override;
    bool updateShouldNotify(const QList<Profile>& previous,
                            const QList<Profile>& next) const override;

    // Stores a new or changed profile under a label no other profile bears; a new one shows
    // first until the table's next delivery places it.
    void put(const Profile& profile);
    // Writes first and waits; true when the list then takes the stored version, false when
    // another operation changed the same profile in memory meanwhile. A failed write fails.
    QCoro::Task<bool> putChecked(Profile profile);
    // Makes the table hold exactly the list, each profile's order being its position (in the
    // list shown too).
    void setAndReorder(QList<Profile> profiles);
    // Replaces the profile with that id by change(profile), in place; nothing without one.
    void updateProfile(qint64 id, const std::function<Profile(const Profile&)>& change);
    // The list in its new order, each profile's order being its position; only the profiles
    // whose order was not their position are written.
    void reorder(QList<Profile> profiles);
    // Removes the profile with its rule links and custom proxy groups.
    void del(qint64 id);

private:
    void writeThrough(QList<Profile> next, std::function<QCoro::Task<>(Database&)> write,
                      const QString& what);

    std::shared_ptr<int> _writesInFlight = std::make_shared<int>(0);
};

// An asynchronous list backed by a watched query. Listeners are told only when the lists the
// two states carry differ element by element (none on both sides is equal), so reloading with
// an equal list, or failing without one, is silent.
template <class T>
class DatabaseList : public rx::StreamNotifier<QList<T>>,
                     public std::enable_shared_from_this<DatabaseList<T>> {
public:
    using State = typename rx::StreamNotifier<QList<T>>::State;

    bool updateShouldNotify(const State& previous, const State& next) const override;

protected:
    // The list the notifier carries, also while it reloads or after a failure; empty only when
    // it never had one.
    QList<T> current() const;
    Database& database() const;
    Database& watchDatabase() const;
    // Shows next at once, then runs write; a failed write sets the list taken before back and
    // reads the query again, so failures in a row end at the table's content.
    void writeThrough(QList<T> next, std::function<QCoro::Task<>(Database&)> write,
                      const QString& what);
    // As writeThrough, but the returned task ends with the write: after the rollback and the
    // new read of the query it fails with the write's error.
    QCoro::Task<> writeThroughChecked(QList<T> next, std::function<QCoro::Task<>(Database&)> write);
    // The watched query's lists, without those delivered while a write through this list is on
    // its way.
    rx::Stream<QList<T>> latest(rx::Stream<QList<T>> delivered) const;

private:
    std::shared_ptr<int> _writesInFlight = std::make_shared<int>(0);
};

class Scripts : public DatabaseList<Script> {
public:
    rx::Stream<QList<Script>> build() override;
    // Replaces the script with the same id in place, or appends it.
    void put(const Script& script);
    // Nothing happens when no script has the id.
    void del(qint64 id);
    // As put and del, ending once the row is written; a failed write fails.
    QCoro::Task<> putChecked(Script script);
    QCoro::Task<> delChecked(qint64 id);
    // A script of the list has exactly this label.
    bool isExits(const QString& label) const;
};

// The global added rules and a profile's added or custom rules.
class RuleList : public DatabaseList<Rule> {
public:
    // A rule without an order key gets one before the first rule's, so it lists first; a rule
    // with a known id is replaced in place, a new one goes in front.
    void put(Rule rule);
    void delAll(const QSet<qint64>& ruleIds);
    // Moves the element at oldIndex as a drag reports it (newIndex counts positions before the
    // move) and stores a key between its new neighbours. When they admit none the list stays
    // and OrderKeyError is thrown; an index outside the list throws std::out_of_range.
    void order(qsizetype oldIndex, qsizetype newIndex);
    // As put and delAll, ending once the rows are written; a failed write fails after the
    // list is back to what it was.
    QCoro::Task<> putChecked(Rule rule);
    QCoro::Task<> delChecked(QSet<qint64> ruleIds);

protected:
    virtual QCoro::Task<> putRow(Database& database, Rule rule) = 0;
    virtual QCoro::Task<> orderRow(Database& database, QString key, qint64 ruleId) = 0;
};

class GlobalRules : public RuleList {
public:
    rx::Stream<QList<Rule>> build() override;

protected:
    QCoro::Task<> putRow(Database& database, Rule rule) override;
    QCoro::Task<> orderRow(Database& database, QString key, qint64 ruleId) override;
};

class ProfileAddedRules : public RuleList {
public:
    explicit ProfileAddedRules(qint64 profileId) : _profileId(profileId) {}
    rx::Stream<QList<Rule>> build() override;

protected:
    QCoro::Task<> putRow(Database& database, Rule rule) override;
    QCoro::Task<> orderRow(Database& database, QString key, qint64 ruleId) override;

private:
    qint64 _profileId;
};

class ProfileCustomRules : public RuleList {
public:
    explicit ProfileCustomRules(qint64 profileId) : _profileId(profileId) {}
    rx::Stream<QList<Rule>> build() override;

protected:
    QCoro::Task<> putRow(Database& database, Rule rule) override;
    QCoro::Task<> orderRow(Database& database, QString key, qint64 ruleId) override;

private:
    qint64 _profileId;
};

// The ids of the global rules switched off for a profile.
class ProfileDisabledRuleIds : public DatabaseList<qint64> {
public:
    explicit ProfileDisabledRuleIds(qint64 profileId) : _profileId(profileId) {}
    rx::Stream<QList<qint64>> build() override;
    // A new id goes in front; the link is written also when the id is listed already.
    void put(qint64 ruleId);
    void del(qint64 ruleId);

private:
    qint64 _profileId;
};

// A profile's custom proxy groups.
class ProxyGroups : public DatabaseList<ProxyGroup> {
public:
    explicit ProxyGroups(qint64 profileId) : _profileId(profileId) {}
    rx::Stream<QList<ProxyGroup>> build() override;
    // False, and nothing written, when the group would share its name with another group of
    // the profile. A rename carries the new name into the profile's custom rules and member
    // lists (not undone by a rollback). A new group goes last, keyed after the last key when
    // every group has one.
    bool put(ProxyGroup group);
    void del(const QString& name);
    // As put, ending once the renames and the row are written, in that order; a failed write
    // fails after the list is back to what it was. False, and nothing written, as for put.
    QCoro::Task<bool> putChecked(ProxyGroup group);
    // Removes the one group with this id, ending once its row is gone; groups sharing its name
    // stay.
    QCoro::Task<> delChecked(qint64 id);
    // As RuleList::order.
    void order(qsizetype oldIndex, qsizetype newIndex);

private:
    // What a put shows and writes; none when the name is refused.
    struct GroupPut {
        QList<ProxyGroup> next;
        ProxyGroup group;
        std::optional<QString> renamedFrom;
    };
    std::optional<GroupPut> preparePut(ProxyGroup group) const;

    qint64 _profileId;
};

// The watched profiles query, whole table per delivery.
extern const rx::StreamProvider<QList<Profile>> profilesStreamProvider;
// Lives as long as the container, and keeps the stream alive with it.
extern const rx::NotifierProvider<Profiles> profilesProvider;
extern const rx::StreamNotifierProvider<Scripts> scriptsProvider;
// The script with that id from scriptsProvider, once that has a list; none for no id or no
// such script.
extern const rx::FutureProviderFamily<std::optional<qint64>, std::optional<Script>> scriptProvider;
extern const rx::StreamNotifierProvider<GlobalRules> globalRulesProvider;
extern const rx::StreamNotifierProviderFamily<ProfileAddedRules, qint64> profileAddedRulesProvider;
extern const rx::StreamNotifierProviderFamily<ProfileCustomRules, qint64>
    profileCustomRulesProvider;
extern const rx::StreamNotifierProviderFamily<ProfileDisabledRuleIds, qint64>
    profileDisabledRuleIdsProvider;
extern const rx::StreamNotifierProviderFamily<ProxyGroups, qint64> proxyGroupsProvider;
// Watched counts of a profile's custom rules and custom proxy groups.
extern const rx::StreamProviderFamily<qint64, qint64> customRulesCountProvider;
extern const rx::StreamProviderFamily<qint64, qint64> proxyGroupsCountProvider;

}  // namespace ostrune
