/*
 * Keeps the editable lists in step with their database tables. Reads flow from a query stream into
 * a notifier's state. An edit builds the next list from the current one, shows it, then starts the
 * write; a failed write brings the earlier list back and queries again. Profiles::putChecked
 * differs: it stores first and shows afterwards. A counter of running writes, shared between a
 * notifier and its tasks, holds back deliveries that could undo a newer edit. Plain methods detach
 * their write, while the checked ones return a task to await.
 */
#include "providers/database_lists.h"

#include <QScopeGuard>
#include <stdexcept>
#include <utility>

#include "common/async.h"
#include "common/collection_ext.h"
#include "common/indexing.h"
#include "common/snowflake.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "database/with_rollback.h"
#include "providers/query_stream.h"
#include "providers/services.h"

namespace ostrune {

namespace {

// Lets writes with different result types fit the Task<> that writeThrough takes. The task is a
// by-value parameter and so lives in this coroutine's frame; an exception from it still reaches
// whoever awaits.
template <class V>
QCoro::Task<> dropResult(QCoro::Task<V> task) {
    co_await std::move(task);
}

// Counts the write as on its way until it has ended, either way. It ends in the same turn as its
// commit notice, before the query that notice started can deliver.
QCoro::Task<> inFlight(QCoro::Task<> write, std::shared_ptr<int> writes) {
    // QCoro runs a task at once up to its first suspension, so the count is already raised when
    // the caller gets the task back. The counter is held by shared_ptr because a write may end
    // after its notifier is gone. The guard lowers it on success and on exception alike; a count
    // that stayed up would block deliveries for good.
    ++*writes;
    const auto ended = qScopeGuard([writes] { --*writes; });
    co_await std::move(write);
}

// Rollback: the state taken before, then the query once more, so that several failed writes in
// a row do not leave the list at one of their own states.
template <class T, class Apply>
auto restorer(std::weak_ptr<T> weak, Apply apply) {
    // The weak pointer keeps a pending write from prolonging the notifier's life. If the notifier
    // is gone or unmounted when the write fails, there is no state left to restore and nothing
    // happens.
    return [weak = std::move(weak), apply = std::move(apply)](auto previous) {
        if (auto self = weak.lock(); self && self->mounted())
            apply(*self, std::move(previous));
    };
}

template <class T>
bool sameListIn(const QList<T>* a, const QList<T>* b) {
    // Null stands for no data yet. Two nulls are equal, but null and an empty list are not, so the
    // first delivery of an empty table still notifies.
    if (!a || !b)
        return a == b;
    // Two empty lists may hold no storage at all, which the element compare must not see.
    if (a->isEmpty() || b->isEmpty())
        return a->isEmpty() == b->isEmpty();
    // Lists that share storage are equal without a look at their elements, which spares the full
    // compare for an untouched copy.
    return a->isSharedWith(*b) || *a == *b;
}

// The element at oldIndex moved as a drag reports it, where it landed, and a key between its
// new neighbours (a neighbour without a key counts as absent). The key is made before anything
// changes, so neighbours that admit none leave the list as it was.
template <class T>
struct MoveForOrder {
    QList<T> list;
    qsizetype index = 0;
    QString key;
};

template <class T>
MoveForOrder<T> moveForOrder(const QList<T>& list, qsizetype oldIndex, qsizetype newIndex) {
    // newIndex names a gap between rows, so the size itself is allowed and means after the last
    // row, while oldIndex must name an existing row. An empty list therefore refuses any move.
    if (oldIndex < 0 || oldIndex >= list.size() || newIndex < 0 || newIndex > list.size()) {
        throw std::out_of_range(QStringLiteral("Cannot move item %1 to %2 in a list of %3")
                                    .arg(oldIndex)
                                    .arg(newIndex)
                                    .arg(list.size())
                                    .toStdString());
    }
    MoveForOrder<T> out;
    out.list = list;
    T item = out.list.takeAt(oldIndex);
    // The gap was counted with the item still in place, and taking the item out shifts the later
    // gaps down by one. In A, B, C, moving 0 to 3 lands at index 2 (B, C, A), moving 2 to 0 lands
    // at 0 (C, A, B), and moving 0 to 1 leaves the sequence as it was.
    out.index = oldIndex < newIndex ? newIndex - 1 : newIndex;
    out.list.insert(out.index, item);
    // The neighbours are read after the insertion, so they are the ones around the landing place.
    // At either end of the list one of them is none, which leaves that side of the key open.
    const std::optional<QString> before =
        out.index > 0 ? out.list.at(out.index - 1).order : std::nullopt;
    const std::optional<QString> after =
        out.index + 1 < out.list.size() ? out.list.at(out.index + 1).order : std::nullopt;
    out.key = indexing().generateKeyBetween(before, after);
    return out;
}

}  // namespace

// ---- Profiles ----

namespace {
// The list shows the order being stored: a profile written from it before the table's next
// delivery (an update, a put) must not store its old place and undo the move.
void placeAtPositions(QList<Profile>& profiles) {
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        // Writing through operator[] detaches a shared list, so a list whose orders already match
        // its positions keeps its shared storage.
        if (profiles.at(i).order != i)
            profiles[i].order = i;
    }
}
}  // namespace

QList<Profile> Profiles::build() {
    const rx::AsyncValue<QList<Profile>> delivered = ref().watch(profilesStreamProvider);
    // During a write the state already holds the edit and the delivery may be older, so the state
    // stands. With two quick edits the count is 2, and a delivery after the first commit is passed
    // over; the one after the second finds 0 and is taken. The stream is watched before this test,
    // so the dependency is kept on this path too.
    if (*_writesInFlight > 0)
        return state();
    if (const QList<Profile>* list = delivered.valueOrNull())
        return *list;
    return {};
}

bool Profiles::updateShouldNotify(const QList<Profile>& previous,
                                  const QList<Profile>& next) const {
    // A delivery that merely confirms what an edit already showed wakes no reader.
    return !sameListIn(&previous, &next);
}

void Profiles::writeThrough(QList<Profile> next, std::function<QCoro::Task<>(Database&)> write,
                            const QString& what) {
    // Has to be copied before set replaces the state: it is the list a failure returns to, and it
    // may include earlier edits whose writes are still running.
    QList<Profile> previous = state();
    Database& database = *ref().read(databaseProvider);
    set(std::move(next));
    auto restore = restorer(weak_from_this(), [](Profiles& self, QList<Profile> old) {
        self.set(std::move(old));
        // The query lives in the stream provider, so that is what has to run again. A DatabaseList
        // makes its query in its own build and invalidates itself instead.
        self.ref().invalidate(profilesStreamProvider);
    });
    detach(withRollback(inFlight(write(database), _writesInFlight), std::move(restore),
                        std::move(previous)),
           what);
}

void Profiles::put(const Profile& profile) {
    const QList<Profile>& list = state();
    // Worked out once and used for both the list and the row, so the two hold the same label.
    const Profile stored = ProfilesExt::optimizeLabel(list, profile);
    QList<Profile> next =
        ListExt::copyAndPut(list, stored, [&](const Profile& p) { return p.id == stored.id; });
    writeThrough(
        std::move(next),
        [stored](Database& db) {
            return dropResult(db.profiles.put(ProfilesCompanionExt::toCompanion(stored)));
        },
        QStringLiteral("Profiles.put"));
}

namespace {
QCoro::Task<bool> putCheckedIn(std::shared_ptr<Profiles> self, Database* database, Profile stored,
                               std::optional<Profile> earlier) {
    // The row is stored before the state is touched, so an exception here leaves the list as it
    // was and no rollback is needed. The shared_ptr parameter keeps the notifier alive across the
    // suspension.
    auto written = database->profiles.put(ProfilesCompanionExt::toCompanion(stored));
    co_await std::move(written);
    // The row is in the table by now; false says only that the list was not updated from here.
    if (!self->mounted())
        co_return false;
    const QList<Profile> list = self->state();
    const std::optional<Profile> present = ProfilesExt::getProfile(list, stored.id);
    // Compared as the table holds them: a delivery of the same row is no other change.
    const auto storedForm = [](const std::optional<Profile>& profile) {
        return profile ? std::optional(ProfilesCompanionExt::asStored(*profile)) : std::nullopt;
    };
    const std::optional<Profile> now = storedForm(present);
    // The list may have changed during the write. The profile is shown if its entry is still the
    // earlier one or already the stored one; anything else is another edit, which stands. A
    // profile deleted meanwhile has no entry, matches neither, and is not brought back. A new
    // profile had no entry before and has none now, so it is added.
    if (now != storedForm(earlier) && now != storedForm(stored))
        co_return false;
    self->set(
        ListExt::copyAndPut(list, stored, [&](const Profile& p) { return p.id == stored.id; }));
    co_return true;
}
}  // namespace

QCoro::Task<bool> Profiles::putChecked(Profile profile) {
    const QList<Profile>& list = state();
    // Read before the write starts, as putCheckedIn needs it to tell whether the entry changed
    // while it waited.
    std::optional<Profile> earlier = ProfilesExt::getProfile(list, profile.id);
    Profile stored = ProfilesExt::optimizeLabel(list, profile);
    return putCheckedIn(shared_from_this(), ref().read(databaseProvider), std::move(stored),
                        std::move(earlier));
}

void Profiles::setAndReorder(QList<Profile> profiles) {
    QList<Profile> shown = profiles;
    // Only the shown copy is renumbered; setAll receives the list as it was passed in.
    placeAtPositions(shown);
    writeThrough(
        std::move(shown), [profiles](Database& db) { return db.profilesDao.setAll(profiles); },
        QStringLiteral("Profiles.setAndReorder"));
}

void Profiles::updateProfile(qint64 id, const std::function<Profile(const Profile&)>& change) {
    QList<Profile> next = state();
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).id != id)
            continue;
        // The change runs once, and its result goes into both the list and the row. An id that is
        // not in the list ends the loop without calling it and without a write.
        const Profile changed = change(next.at(i));
        next[i] = changed;
        writeThrough(
            std::move(next),
            [changed](Database& db) {
                return dropResult(db.profiles.put(ProfilesCompanionExt::toCompanion(changed)));
            },
            QStringLiteral("Profiles.updateProfile"));
        return;
    }
}

void Profiles::reorder(QList<Profile> profiles) {
    // Has to be gathered before placeAtPositions, after which each order equals its index and
    // nothing would look moved. For A(0), C(2), B(1), only C with order 1 and B with order 2 are
    // written, and A's row is left alone.
    QList<ProfilesCompanion> moved;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).order != i)
            moved.append(ProfilesCompanionExt::toCompanion(profiles.at(i), i));
    }
    placeAtPositions(profiles);
    // With each profile already at its stored place there is no row to write, but the passed list
    // still becomes the state.
    if (moved.isEmpty()) {
        set(std::move(profiles));
        return;
    }
    writeThrough(
        std::move(profiles), [moved](Database& db) { return db.profilesDao.putAll(moved); },
        QStringLiteral("Profiles.reorder"));
}

void Profiles::del(qint64 id) {
    QList<Profile> next = state();
    // The delete is sent even if the list does not hold the id.
    next.removeIf([id](const Profile& p) { return p.id == id; });
    writeThrough(
        std::move(next), [id](Database& db) { return db.profilesDao.deleteProfile(id); },
        QStringLiteral("Profiles.del"));
}

// ---- DatabaseList ----

template <class T>
bool DatabaseList<T>::updateShouldNotify(const State& previous, const State& next) const {
    return !sameListIn(previous.valueOrNull(), next.valueOrNull());
}

template <class T>
QList<T> DatabaseList<T>::current() const {
    // Before the first data this gives an empty list, just as an empty table does, so a caller
    // cannot tell the two apart.
    if (const QList<T>* list = this->state().valueOrNull())
        return *list;
    return {};
}

template <class T>
Database& DatabaseList<T>::database() const {
    // Read without watching: it serves the edit methods, and an edit must not add a dependency to
    // the notifier.
    return *this->ref().read(databaseProvider);
}

template <class T>
Database& DatabaseList<T>::watchDatabase() const {
    // Meant for build: when the database provider gives another database, the list is built again
    // on that one.
    return *this->ref().watch(databaseProvider);
}

template <class T>
void DatabaseList<T>::writeThrough(QList<T> next, std::function<QCoro::Task<>(Database&)> write,
                                   const QString& what) {
    QList<T> previous = current();
    Database& db = database();
    // The state changes at once, so a second edit in the same turn starts from this list through
    // current() and does not lose the first.
    this->setData(std::move(next));
    auto restore = restorer(this->weak_from_this(), [](DatabaseList<T>& self, QList<T> old) {
        self.setData(std::move(old));
        self.ref().invalidateSelf();
    });
    detach(
        withRollback(inFlight(write(db), _writesInFlight), std::move(restore), std::move(previous)),
        what);
}

// Takes the same steps as writeThrough but hands the task back, so the caller can wait for the
// outcome. It is no coroutine itself: the list is shown and the write started before it returns,
// whether or not the task is awaited yet.
template <class T>
QCoro::Task<> DatabaseList<T>::writeThroughChecked(QList<T> next,
                                                   std::function<QCoro::Task<>(Database&)> write) {
    QList<T> previous = current();
    Database& db = database();
    this->setData(std::move(next));
    auto restore = restorer(this->weak_from_this(), [](DatabaseList<T>& self, QList<T> old) {
        self.setData(std::move(old));
        self.ref().invalidateSelf();
    });
    return withRollback(inFlight(write(db), _writesInFlight), std::move(restore),
                        std::move(previous));
}

template <class T>
rx::Stream<QList<T>> DatabaseList<T>::latest(rx::Stream<QList<T>> delivered) const {
    // The stream captures the counter and not the notifier, so it does not depend on the
    // notifier's lifetime.
    return rx::Stream<QList<T>>([delivered = std::move(delivered), writes = _writesInFlight](
                                    rx::StreamSink<QList<T>> sink) -> std::function<void()> {
        auto subscription = std::make_shared<rx::StreamSubscription>(delivered.listen(
            [sink, writes](const QList<T>& list) {
                // A list that arrives during a write is dropped rather than kept, as it may lack
                // the edit on show. The query started by the last commit delivers after the count
                // has fallen to 0 and brings the stored rows. Errors pass through whatever the
                // count.
                if (*writes == 0)
                    sink.add(list);
            },
            [sink](std::exception_ptr error) { sink.addError(std::move(error)); }));
        // The returned function owns the subscription, and calling it ends the inner listen as
        // well.
        return [subscription] { subscription->cancel(); };
    });
}

// The member bodies live in this source file, so each element type needs its instantiation here; a
// list of another type would fail to link without one.
template class DatabaseList<Script>;
template class DatabaseList<Rule>;
template class DatabaseList<qint64>;
template class DatabaseList<ProxyGroup>;

// ---- Scripts ----

rx::Stream<QList<Script>> Scripts::build() {
    return latest(queryStream(watchDatabase().scriptsDao.query()));
}

void Scripts::put(const Script& script) {
    QList<Script> next = current();
    bool replaced = false;
    // A script with a known id keeps its place in the list; a new one goes to the end.
    for (Script& s : next) {
        if (s.id == script.id) {
            s = script;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        next.append(script);
    writeThrough(
        std::move(next),
        [script](Database& db) {
            return dropResult(db.scripts.put(ScriptsCompanionExt::toCompanion(script)));
        },
        QStringLiteral("Scripts.put"));
}

void Scripts::del(qint64 id) {
    QList<Script> next = current();
    // removeIf returns how many entries it dropped. With none, both the state change and the write
    // are skipped, whereas delChecked goes on to write.
    if (next.removeIf([id](const Script& s) { return s.id == id; }) == 0)
        return;
    writeThrough(
        std::move(next),
        [id](Database& db) { return dropResult(db.scripts.remove(Expr::column("id").equals(id))); },
        QStringLiteral("Scripts.del"));
}

namespace {
// The list is a by-value parameter, so the replacement or the append happens on a copy and the
// state stays as it is until writeThroughChecked shows the result.
QList<Script> withScript(QList<Script> list, const Script& script) {
    for (Script& s : list) {
        if (s.id == script.id) {
            s = script;
            return list;
        }
    }
    list.append(script);
    return list;
}
}  // namespace

QCoro::Task<> Scripts::putChecked(Script script) {
    return writeThroughChecked(withScript(current(), script), [script](Database& db) {
        return dropResult(db.scripts.put(ScriptsCompanionExt::toCompanion(script)));
    });
}

QCoro::Task<> Scripts::delChecked(qint64 id) {
    QList<Script> next = current();
    next.removeIf([id](const Script& s) { return s.id == id; });
    // Written also when the list lacks it: the row may still be on disk.
    return writeThroughChecked(std::move(next), [id](Database& db) {
        return dropResult(db.scripts.remove(Expr::column("id").equals(id)));
    });
}

bool Scripts::isExits(const QString& label) const {
    for (const Script& s : current()) {
        // An exact, case-sensitive match against the list on show. Before the first data the
        // answer is false.
        if (s.label == label)
            return true;
    }
    return false;
}

// ---- Rules ----

void RuleList::put(Rule rule) {
    // A rule never stored takes its own id here: rows and links are keyed by it, so two new
    // rules under -1 would overwrite each other.
    if (rule.id < 0)
        rule.id = snowflake().id();
    const QList<Rule> list = current();
    // autoOrder is given the key of the first row, or none for an empty list. The keyed rule then
    // goes into both the list and the row, so they agree on its place.
    const Rule keyed = RuleExt::autoOrder(rule, list.isEmpty() ? std::nullopt : list.first().order);
    QList<Rule> next =
        ListExt::copyAndPut(list, keyed, [&](const Rule& r) { return r.id == keyed.id; });
    // writeThrough calls this function before it returns, so the captured this is not used after
    // the edit. Which table link is written depends on the subclass's putRow.
    writeThrough(
        std::move(next), [this, keyed](Database& db) { return putRow(db, keyed); },
        QStringLiteral("Rules.put"));
}

void RuleList::delAll(const QSet<qint64>& ruleIds) {
    QList<Rule> next = current();
    next.removeIf([&](const Rule& r) { return ruleIds.contains(r.id); });
    // The ids are captured by value, as the caller's set is only a reference. The delete is sent
    // even when no rule on show matches.
    writeThrough(
        std::move(next), [ruleIds](Database& db) { return db.rulesDao.delRules(ruleIds); },
        QStringLiteral("Rules.delAll"));
}

QCoro::Task<> RuleList::putChecked(Rule rule) {
    if (rule.id < 0)
        rule.id = snowflake().id();
    const QList<Rule> list = current();
    // Id and key are both settled before the list is built, so what is shown and what is stored
    // carry the same ones.
    const Rule keyed = RuleExt::autoOrder(rule, list.isEmpty() ? std::nullopt : list.first().order);
    QList<Rule> next =
        ListExt::copyAndPut(list, keyed, [&](const Rule& r) { return r.id == keyed.id; });
    return writeThroughChecked(std::move(next),
                               [this, keyed](Database& db) { return putRow(db, keyed); });
}

QCoro::Task<> RuleList::delChecked(QSet<qint64> ruleIds) {
    QList<Rule> next = current();
    next.removeIf([&](const Rule& r) { return ruleIds.contains(r.id); });
    return writeThroughChecked(std::move(next),
                               [ruleIds](Database& db) { return db.rulesDao.delRules(ruleIds); });
}

void RuleList::order(qsizetype oldIndex, qsizetype newIndex) {
    MoveForOrder<Rule> move = moveForOrder(current(), oldIndex, newIndex);
    // Has to be read before the list is moved into writeThrough below.
    const qint64 ruleId = move.list.at(move.index).id;
    writeThrough(
        std::move(move.list),
        [this, key = move.key, ruleId](Database& db) { return orderRow(db, key, ruleId); },
        QStringLiteral("Rules.order"));
}

rx::Stream<QList<Rule>> GlobalRules::build() {
    // The global, added and custom rule lists differ in the query they deliver and in the DAO
    // calls behind putRow and orderRow; the editing itself is shared in RuleList. The last two are
    // bound to one profile by _profileId.
    return latest(queryStream(watchDatabase().rulesDao.queryGlobalAddedRules()));
}

QCoro::Task<> GlobalRules::putRow(Database& database, Rule rule) {
    return dropResult(database.rulesDao.putGlobalRule(std::move(rule)));
}

QCoro::Task<> GlobalRules::orderRow(Database& database, QString key, qint64 ruleId) {
    return dropResult(database.rulesDao.orderGlobalRule(std::move(key), ruleId));
}

rx::Stream<QList<Rule>> ProfileAddedRules::build() {
    return latest(queryStream(watchDatabase().rulesDao.queryProfileAddedRules(_profileId)));
}

QCoro::Task<> ProfileAddedRules::putRow(Database& database, Rule rule) {
    return dropResult(database.rulesDao.putProfileAddedRule(_profileId, std::move(rule)));
}

QCoro::Task<> ProfileAddedRules::orderRow(Database& database, QString key, qint64 ruleId) {
    return dropResult(database.rulesDao.orderProfileAddedRule(_profileId, std::move(key), ruleId));
}

rx::Stream<QList<Rule>> ProfileCustomRules::build() {
    return latest(queryStream(watchDatabase().rulesDao.queryProfileCustomRules(_profileId)));
}

QCoro::Task<> ProfileCustomRules::putRow(Database& database, Rule rule) {
    return dropResult(database.rulesDao.putProfileCustomRule(_profileId, std::move(rule)));
}

QCoro::Task<> ProfileCustomRules::orderRow(Database& database, QString key, qint64 ruleId) {
    return dropResult(database.rulesDao.orderProfileCustomRule(_profileId, std::move(key), ruleId));
}

// ---- Disabled rule ids ----

rx::Stream<QList<qint64>> ProfileDisabledRuleIds::build() {
    // The rules are reduced to their ids before they reach the state, so a disabled rule that
    // changes in some other way does not wake the readers of this list.
    return latest(
        mapStream(queryStream(watchDatabase().rulesDao.queryProfileDisabledRules(_profileId)),
                  [](const QList<Rule>& rules) {
                      QList<qint64> ids;
                      ids.reserve(rules.size());
                      for (const Rule& rule : rules)
                          ids.append(rule.id);
                      return ids;
                  }));
}

void ProfileDisabledRuleIds::put(qint64 ruleId) {
    QList<qint64> next = current();
    // A repeated put must not list the id twice, though the link is still written. A new id goes
    // to the front.
    if (!next.contains(ruleId))
        next.prepend(ruleId);
    writeThrough(
        std::move(next),
        [profileId = _profileId, ruleId](Database& db) {
            return dropResult(db.rulesDao.putDisabledLink(profileId, ruleId));
        },
        QStringLiteral("ProfileDisabledRuleIds.put"));
}

void ProfileDisabledRuleIds::del(qint64 ruleId) {
    QList<qint64> next = current();
    next.removeAll(ruleId);
    writeThrough(
        std::move(next),
        [profileId = _profileId, ruleId](Database& db) {
            return dropResult(db.rulesDao.delDisabledLink(profileId, ruleId));
        },
        QStringLiteral("ProfileDisabledRuleIds.del"));
}

// ---- Proxy groups ----

rx::Stream<QList<ProxyGroup>> ProxyGroups::build() {
    return latest(queryStream(watchDatabase().proxyGroupsDao.query(_profileId)));
}

std::optional<ProxyGroups::GroupPut> ProxyGroups::preparePut(ProxyGroup group) const {
    // put and putChecked share this step: it works out the next list, the group as it will be
    // stored and the old name of a renamed one, and leaves the state alone. None means the name
    // was refused.
    const QList<ProxyGroup> list = current();
    qsizetype index = -1;
    bool nameTaken = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // The group's own row is recognised by its id and is no clash with itself; an equal name
        // on another row is. If id 5 "A" is saved as "B" while id 6 is already "B", index points
        // at id 5, nameTaken is set, and the save is refused.
        if (list.at(i).id == group.id)
            index = i;
        else if (list.at(i).name == group.name)
            nameTaken = true;
    }
    // A new group or a rename onto a taken name is refused: the rename cascade would merge the
    // two names for good, and the core rejects two groups of one name.
    const bool renamed = index >= 0 && list.at(index).name != group.name;
    // An existing group that keeps its name passes even when another row has the same one, so its
    // other fields can still be edited.
    if (nameTaken && (index < 0 || renamed))
        return std::nullopt;
    GroupPut put;
    if (renamed)
        put.renamedFrom = list.at(index).name;
    put.next = list;
    if (index >= 0) {
        put.next[index] = group;
    } else {
        // Keyed after the others as the stores key them, so a later move has neighbours with
        // keys; among keyless groups it stays keyless and lists last all the same.
        if (!group.order) {
            // The greatest key is sought, whatever row holds it, and keys compare as strings. With
            // "a0" and "a1" present the new key sorts after "a1"; in an empty list last stays none
            // and the key is open on both sides. A single keyless group ends the search and leaves
            // the new one keyless.
            std::optional<QString> last;
            bool allKeyed = true;
            for (const ProxyGroup& g : list) {
                if (!g.order) {
                    allKeyed = false;
                    break;
                }
                if (!last || *g.order > *last)
                    last = g.order;
            }
            if (allKeyed)
                group.order = indexing().generateKeyBetween(last, std::nullopt);
        }
        // Appended once the key is set and before the group is moved away, so the list and
        // put.group carry the same key.
        put.next.append(group);
    }
    put.group = std::move(group);
    return put;
}

bool ProxyGroups::put(ProxyGroup group) {
    std::optional<GroupPut> put = preparePut(std::move(group));
    if (!put)
        return false;
    Database& db = database();
    // Rules and other groups refer to a group by its name, so a rename has to reach them as well.
    // These writes and the icon's are detached on their own; the rollback in writeThrough covers
    // the shown list and the group's row.
    if (put->renamedFrom) {
        detach(dropResult(db.rulesDao.renameCustomRuleTarget(_profileId, put->group.name,
                                                             *put->renamedFrom)),
               QStringLiteral("ProxyGroups.put rename rules"));
        detach(db.proxyGroupsDao.renameProxies(_profileId, put->group.name, *put->renamedFrom),
               QStringLiteral("ProxyGroups.put rename members"));
    }
    if (put->group.icon && !put->group.icon->isEmpty())
        detach(db.iconRecordsDao.put(*put->group.icon), QStringLiteral("ProxyGroups.put icon"));
    writeThrough(
        std::move(put->next),
        [group = put->group, profileId = _profileId](Database& db) {
            return dropResult(
                db.proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group, profileId)));
        },
        QStringLiteral("ProxyGroups.put"));
    return true;
}

namespace {

// The renames first, so that a failed one leaves the group under its old name, then the row.
QCoro::Task<> writeCheckedGroup(Database& db, qint64 profileId, ProxyGroup group,
                                std::optional<QString> renamedFrom) {
    if (renamedFrom) {
        // Each step is awaited before the next one starts, so an exception ends the sequence
        // there. group and renamedFrom are by-value parameters because the lambda that passes them
        // may be gone when the coroutine resumes.
        auto rules = db.rulesDao.renameCustomRuleTarget(profileId, group.name, *renamedFrom);
        co_await std::move(rules);
        auto members = db.proxyGroupsDao.renameProxies(profileId, group.name, *renamedFrom);
        co_await std::move(members);
    }
    auto row = db.proxyGroups.put(ProxyGroupsCompanionExt::toCompanion(group, profileId));
    co_await std::move(row);
}

}  // namespace

QCoro::Task<bool> ProxyGroups::putChecked(ProxyGroup group) {
    std::optional<GroupPut> put = preparePut(std::move(group));
    if (!put)
        co_return false;
    // The icon is a suggestion for later: its record failing does not fail the save.
    if (put->group.icon && !put->group.icon->isEmpty())
        detach(database().iconRecordsDao.put(*put->group.icon),
               QStringLiteral("ProxyGroups.putChecked icon"));
    // All use of this comes before the co_await below, and only the result is returned after it,
    // so the notifier need not outlive the write. The false above is given before anything is
    // shown or written.
    auto writing = writeThroughChecked(
        std::move(put->next),
        [group = put->group, renamedFrom = put->renamedFrom, profileId = _profileId](Database& db) {
            return writeCheckedGroup(db, profileId, group, renamedFrom);
        });
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<> ProxyGroups::delChecked(qint64 id) {
    QList<ProxyGroup> next = current();
    next.removeIf([&](const ProxyGroup& g) { return g.id == id; });
    return writeThroughChecked(std::move(next), [profileId = _profileId, id](Database& db) {
        // Both columns are compared, which confines the delete to this profile's groups.
        return dropResult(db.proxyGroups.remove(Expr::column("profile_id").equals(profileId) &&
                                                Expr::column("id").equals(id)));
    });
}

void ProxyGroups::del(const QString& name) {
    QList<ProxyGroup> next = current();
    // Goes by name where delChecked goes by id, so it drops each group of that name in the
    // profile, from the list and from the table alike.
    next.removeIf([&](const ProxyGroup& g) { return g.name == name; });
    writeThrough(
        std::move(next),
        [profileId = _profileId, name](Database& db) {
            return dropResult(db.proxyGroups.remove(Expr::column("profile_id").equals(profileId) &&
                                                    Expr::column("name").equals(name)));
        },
        QStringLiteral("ProxyGroups.del"));
}

void ProxyGroups::order(qsizetype oldIndex, qsizetype newIndex) {
    MoveForOrder<ProxyGroup> move = moveForOrder(current(), oldIndex, newIndex);
    // Copied before the list is moved away. It still carries its old order; the new key is passed
    // beside it.
    const ProxyGroup group = move.list.at(move.index);
    writeThrough(
        std::move(move.list),
        [profileId = _profileId, key = move.key, group](Database& db) {
            return db.proxyGroupsDao.order(profileId, key, group);
        },
        QStringLiteral("ProxyGroups.order"));
}

// ---- Providers ----

const rx::StreamProvider<QList<Profile>> profilesStreamProvider{
    "profilesStreamProvider",
    [](rx::Ref& ref) { return queryStream(ref.watch(databaseProvider)->profilesDao.query()); }};

const rx::NotifierProvider<Profiles> profilesProvider{"profilesProvider", {rx::keepAlive}};

const rx::StreamNotifierProvider<Scripts> scriptsProvider{"scriptsProvider"};

namespace {
QCoro::Task<std::optional<Script>> scriptWithId(rx::Ref& ref, std::optional<qint64> id) {
    // Without an id nothing is watched and the answer stays none. With one, the watch is
    // registered before the first suspension, and a change of the script list runs this again. The
    // id is a by-value parameter because it is needed after the co_await, when the family's
    // reference may have ended.
    if (!id)
        co_return std::nullopt;
    auto scripts = ref.watch(scriptsProvider.future());
    const QList<Script> list = co_await std::move(scripts);
    co_return ScriptsExt::get(list, id);
}
}  // namespace

const rx::FutureProviderFamily<std::optional<qint64>, std::optional<Script>> scriptProvider{
    "scriptProvider",
    [](rx::Ref& ref, const std::optional<qint64>& id) { return scriptWithId(ref, id); }};

const rx::StreamNotifierProvider<GlobalRules> globalRulesProvider{"globalRulesProvider"};
const rx::StreamNotifierProviderFamily<ProfileAddedRules, qint64> profileAddedRulesProvider{
    "profileAddedRulesProvider"};
const rx::StreamNotifierProviderFamily<ProfileCustomRules, qint64> profileCustomRulesProvider{
    "profileCustomRulesProvider"};
const rx::StreamNotifierProviderFamily<ProfileDisabledRuleIds, qint64>
    profileDisabledRuleIdsProvider{"profileDisabledRuleIdsProvider"};
const rx::StreamNotifierProviderFamily<ProxyGroups, qint64> proxyGroupsProvider{
    "proxyGroupsProvider"};

const rx::StreamProviderFamily<qint64, qint64> customRulesCountProvider{
    "customRulesCountProvider", [](rx::Ref& ref, const qint64& profileId) {
        // The number comes from a count query, so showing it does not load the rules themselves.
        return singleQueryStream(
            ref.watch(databaseProvider)->rulesDao.profileCustomRulesCount(profileId));
    }};

const rx::StreamProviderFamily<qint64, qint64> proxyGroupsCountProvider{
    "proxyGroupsCountProvider", [](rx::Ref& ref, const qint64& profileId) {
        return singleQueryStream(ref.watch(databaseProvider)->proxyGroupsDao.count(profileId));
    }};

}  // namespace ostrune
