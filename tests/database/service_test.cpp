// The database service: one worker per connection, results on the caller's thread, batches as
// transactions, watched queries, the table operations and the write guard.

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <atomic>

#include "common/app_path.h"
#include "database/database.h"
#include "database/with_rollback.h"
#include "db_test_support.h"
#include "run_task.h"
#include "temp_home.h"
#include "wait_until.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The time is derived from the id, 1000 seconds plus the id, so rows can be told apart by it: row
// 2 carries 1002. UpdateChangesOnlyTheFilledColumns reads these numbers back. The id is set
// separately because insert() takes only the label and the time.
ScriptsCompanion script(qint64 id, const QString& label) {
    auto companion = ScriptsCompanion::insert(label, QDateTime::fromSecsSinceEpoch(1000 + id));
    companion.id = id;
    return companion;
}

// Passes the write check (rule_action is converted) but breaks the table's NOT NULL.
RulesCompanion ruleWithoutAction() {
    // Because SQLite itself rejects the row, the failure comes as a DatabaseError while the
    // statements run. A companion that fails the write check gives InvalidDataError earlier, and
    // the batch tests need both kinds.
    RulesCompanion rule;
    rule.id = 3;
    return rule;
}

// Each test gets its own directory and an open service on it. Members are declared in the order
// they depend on each other: path needs home, and db needs path.
struct ServiceTest : ::testing::Test {
    TempHome home;
    QString path = home.file("database.sqlite");
    std::unique_ptr<Database> db = Database::atPath(path);

    // Closing here runs before the members are destroyed, so the file is released while home still
    // exists. Some tests have closed db themselves by then, so close() must accept a second call.
    ~ServiceTest() override { runTask(db->close()); }

    // Reads by path and not through db, so it shows what has been committed to the file. It also
    // works after db is closed.
    std::vector<std::string> labels() {
        return rowsOf(path, "SELECT label FROM scripts ORDER BY id");
    }
};

TEST_F(ServiceTest, StatementsRunOnTheWorkerAndResultsComeBackOnTheCallersThread) {
    // Atomic because the worker thread writes it and the test thread reads it.
    std::atomic<QThread*> worker{nullptr};
    auto task = db->connection()->run([&](Session&) {
        worker = QThread::currentThread();
        return 1;
    });
    EXPECT_EQ(runTask(std::move(task)), 1);
    EXPECT_NE(worker.load(), nullptr);
    EXPECT_NE(worker.load(), QThread::currentThread());

    QThread* resumedOn = nullptr;
    // The coroutine gets its state as parameters, not captures. Parameters are kept in the
    // coroutine's own frame, while captures live in the lambda object and are gone if that object
    // ends before the coroutine does.
    auto check = [](Database& d, QThread*& out) -> QCoro::Task<> {
        auto count = d.scripts.count().getSingle();
        co_await std::move(count);
        // This line runs after the suspension, so the thread seen here is the one the result was
        // delivered on, not the one the query ran on.
        out = QThread::currentThread();
    };
    runTask(check(*db, resumedOn));
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST_F(ServiceTest, StatementsRunInTheOrderIssued) {
    // Issued without waiting: each runs after the one before, whatever its size.
    std::vector<QCoro::Task<qint64>> writes;
    // All twenty writes go to the same row with labels "1" to "20". The read is issued last and
    // waited for first: it finds one row with "20" only if every write before it has run in order.
    for (int i = 1; i <= 20; ++i)
        writes.push_back(db->scripts.put(script(1, QString::number(i))));
    auto read = db->scripts.select().get();
    const auto rows = runTask(std::move(read));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].label, "20");
    for (auto& write : writes)
        EXPECT_EQ(runTask(std::move(write)), 1);
}

TEST_F(ServiceTest, PutUpsertsAndReportsTheRowItWrote) {
    // The number returned is the rowid. For scripts that is the id, 7. The link table has a TEXT
    // key, so its rowid is separate, and the first link gets 1 whatever its key says.
    EXPECT_EQ(runTask(db->scripts.put(script(7, "a"))), 7);
    auto link = ProfileRuleLinksCompanion::insert("12_7_added", 7);
    link.order = QStringLiteral("a0");
    EXPECT_EQ(runTask(db->profileRuleLinks.put(link)), 1);
    runTask(db->close());

    // A fresh connection whose first statement takes the update path: no row was inserted on it,
    // yet the write must be reported.
    db = Database::atPath(path);
    // SQLite's last inserted rowid is 0 on a connection that has inserted nothing, and the update
    // half of an upsert does not set it. A put() that relied on it would return 0 here instead of
    // 7, and likewise for the link below.
    EXPECT_EQ(runTask(db->scripts.put(script(7, "b"))), 7);
    link.order = QStringLiteral("a1");
    EXPECT_EQ(runTask(db->profileRuleLinks.put(link)), 1);
    EXPECT_EQ(labels(), std::vector<std::string>{"b"});
    EXPECT_EQ(rowsOf(path, R"(SELECT "order" FROM profile_rule_mapping)"),
              std::vector<std::string>{"a1"});

    // Absent columns keep their values on the update path.
    auto rule = RulesCompanion::insert(RuleAction::DOMAIN);
    rule.id = 4;
    rule.content = QStringLiteral("a.com");
    rule.ruleTarget = QStringLiteral("DIRECT");
    rule.noResolve = true;
    runTask(db->rules.put(rule));
    rule.content = QStringLiteral("b.com");
    // An absent value leaves the column out of the statement, so the target stays DIRECT. For
    // no_resolve the stored 1 must stay too: the column's default of 0 applies to inserted rows
    // only.
    rule.ruleTarget = Value<QString>::absent();
    rule.noResolve = Value<bool>::absent();
    EXPECT_EQ(runTask(db->rules.put(rule)), 4);
    EXPECT_EQ(rowsOf(path, "SELECT content, rule_target, no_resolve FROM rules"),
              std::vector<std::string>{"b.com|DIRECT|1"});
}

TEST_F(ServiceTest, UpdateChangesOnlyTheFilledColumns) {
    for (qint64 id : {1, 2})
        runTask(db->scripts.put(script(id, "old")));
    ScriptsCompanion relabel;
    relabel.label = QStringLiteral("new");
    // Absent required columns are fine in an update; NULL in a NOT NULL column is not.
    EXPECT_EQ(runTask(db->scripts.update(relabel, Expr::column("id").equals(qint64(2)))), 1);
    EXPECT_EQ(rowsOf(path, "SELECT label, last_update_time FROM scripts ORDER BY id"),
              (std::vector<std::string>{"old|1001", "new|1002"}));
    // null() is a filled value that writes NULL, unlike absent(), which skips the column. The
    // error is InvalidDataError, so the write check stops it before SQLite's own constraint would
    // give a DatabaseError.
    relabel.label = Value<QString>::null();
    EXPECT_THROW(runTask(db->scripts.update(relabel, Expr::constant(true))), InvalidDataError);
}

TEST_F(ServiceTest, ProbeRecordsAreNumberedAndNumbersAreNotReused) {
    auto probe = SmartProxyProbeRecordsCompanion::insert("42", "Proxy", "HK 01", "HK", "manualTest",
                                                         true, QDateTime::fromSecsSinceEpoch(1000));
    const qint64 first = runTask(db->smartProxyProbeRecords.insert(probe));
    const qint64 second = runTask(db->smartProxyProbeRecords.insert(probe));
    EXPECT_EQ(second, first + 1);
    // Deleting the newest record is the case that matters. Without AUTOINCREMENT SQLite takes the
    // largest remaining rowid plus one, which would hand out the number of the deleted record
    // again. Here the records are 1 and 2, 2 is removed, and the next one is 3.
    runTask(db->smartProxyProbeRecords.remove(Expr::column("id").equals(second)));
    EXPECT_EQ(runTask(db->smartProxyProbeRecords.insert(probe)), second + 1);
    const auto rows = runTask(db->smartProxyProbeRecords.select(std::nullopt, "id").get());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].createdAt, QDateTime::fromSecsSinceEpoch(1000));
    // The delay was never set on the companion, so it is stored as NULL and reads back as an empty
    // optional, not as 0.
    EXPECT_EQ(rows[0].delayMs, std::nullopt);
}

TEST_F(ServiceTest, ReferencesAreNotEnforced) {
    // A link to a profile and rule that do not exist, and deleting a referenced rule.
    runTask(db->rules.put(RulesCompanion::insert(RuleAction::MATCH)));
    // The rule above was written without an id into an empty table, so it got 1, the id this link
    // names. Profile 99 is never created.
    auto link = ProfileRuleLinksCompanion::insert("99_1_added", 1);
    link.profileId = 99;
    link.scene = RuleScene::added;
    runTask(db->profileRuleLinks.put(link));
    runTask(db->rules.remove(Expr::constant(true)));
    // The table declares ON DELETE CASCADE for its rule. With references enforced, writing the
    // link would have failed for want of profile 99, and deleting the rules would have taken the
    // link along. A count of 1 rules out both.
    EXPECT_EQ(runTask(db->profileRuleLinks.count().getSingle()), std::optional<qint64>(1));
}

TEST_F(ServiceTest, RemoveCountAndSelectCount) {
    // Counting an empty table still gives a row, so the optional holds 0 and is not empty.
    EXPECT_EQ(runTask(db->scripts.count().getSingle()), std::optional<qint64>(0));
    for (qint64 id : {1, 2, 3})
        runTask(db->scripts.put(script(id, "s" + QString::number(id))));
    EXPECT_EQ(runTask(db->scripts.count().getSingle()), std::optional<qint64>(3));
    // Id 9 does not exist and simply matches nothing, which leaves rows 1 and 3. The count is
    // taken from the filtered select, so it must carry the condition along and give 2, not 3.
    const auto someRows = db->scripts.select(Expr::column("id").isIn(QList<qint64>{1, 3, 9}));
    EXPECT_EQ(runTask(someRows.count().getSingle()), 2);
    // Everything but row 2 matches, so two rows go and 2 is returned. A condition that matches
    // nothing, as in the last line, is no error and returns 0.
    EXPECT_EQ(runTask(db->scripts.remove(Expr::column("id").isNotIn(QList<qint64>{2}))), 2);
    EXPECT_EQ(labels(), std::vector<std::string>{"s2"});
    EXPECT_EQ(runTask(db->scripts.remove(Expr::constant(false))), 0);
}

TEST_F(ServiceTest, SetAllUpsertsAndDeletesInTheChosenOrder) {
    for (qint64 id : {1, 2, 3})
        runTask(db->scripts.put(script(id, "old")));
    // Replace the table: upserts, then delete whatever is not among them.
    runTask(db->batch([&](Batch& batch) {
        // Because the delete runs after the upserts here, its condition has to spare every id just
        // written. From rows 1, 2 and 3, the upserts rewrite 2 and add 4, then 1 and 3 are
        // deleted.
        db->scripts.setAll(batch, {script(2, "two"), script(4, "four")},
                           Expr::column("id").isNotIn(QList<qint64>{2, 4}));
    }));
    EXPECT_EQ(labels(), (std::vector<std::string>{"two", "four"}));
    // With preDelete the delete runs first, so it cannot remove what is written after it.
    runTask(db->batch([&](Batch& batch) {
        // The condition matches every row. Run first, it clears 2 and 4 before 5 is written;
        // without the final true it would delete row 5 as well.
        db->scripts.setAll(batch, {script(5, "five")}, Expr::constant(true), true);
    }));
    EXPECT_EQ(labels(), std::vector<std::string>{"five"});
}

TEST_F(ServiceTest, BatchIsAllOrNothing) {
    runTask(db->scripts.put(script(1, "kept")));
    // The third statement breaks a constraint of the table: the two before it are undone.
    EXPECT_THROW(runTask(db->batch([&](Batch& batch) {
                     batch.upsert(script(1, "changed"));
                     batch.upsert(script(2, "new"));
                     batch.upsert(ruleWithoutAction());
                 })),
                 DatabaseError);
    // Row 1 reads "kept" again and row 2 is missing, so the rollback covers both an update and an
    // insert.
    EXPECT_EQ(labels(), std::vector<std::string>{"kept"});

    // A companion that fails the write check stops the batch before anything runs.
    EXPECT_THROW(runTask(db->batch([&](Batch& batch) {
                     batch.upsert(script(2, "new"));
                     ScriptsCompanion undated;  // last_update_time is required
                     undated.id = 3;
                     undated.label = QStringLiteral("x");
                     batch.upsert(undated);
                 })),
                 InvalidDataError);
    EXPECT_EQ(labels(), std::vector<std::string>{"kept"});

    // The connection goes on working.
    runTask(db->batch([&](Batch& batch) { batch.upsert(script(2, "new")); }));
    EXPECT_EQ(labels(), (std::vector<std::string>{"kept", "new"}));
}

TEST_F(ServiceTest, WatchedQueryRunsAgainAfterEveryCommittedWriteToItsTables) {
    QList<QList<RawScript>> seen;
    std::vector<std::string> errors;
    auto watch = db->scripts.select(std::nullopt, "id")
                     .watch([&](const QList<RawScript>& rows) { seen.append(rows); },
                            [&](std::exception_ptr error) {
                                // The content of an exception_ptr can only be reached by throwing
                                // it again.
                                try {
                                    std::rethrow_exception(error);
                                } catch (const std::exception& e) {
                                    errors.push_back(e.what());
                                }
                            });
    // The first result comes from the query's own initial run, before any write, so an empty table
    // is delivered as an empty list. It has to be waited for here so that the next write is
    // counted as a separate run.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].isEmpty());

    runTask(db->scripts.put(script(1, "a")));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 1);
    EXPECT_EQ(seen[1][0].label, "a");

    // Two statements in one batch must lead to a single run after the commit. The callback then
    // sees only the final state, with row 2 added and row 1 already gone.
    runTask(db->batch([&](Batch& batch) {
        batch.upsert(script(2, "b"));
        batch.deleteWhere(schema::scripts, Expr::column("id").equals(qint64(1)));
    }));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    ASSERT_EQ(seen[2].size(), 1);
    EXPECT_EQ(seen[2][0].label, "b");

    // Writes to other tables, and failed writes, leave it alone.
    runTask(db->rules.put(RulesCompanion::insert(RuleAction::MATCH)));
    EXPECT_THROW(runTask(db->batch([&](Batch& b) { b.upsert(ruleWithoutAction()); })),
                 DatabaseError);
    // A run that must not happen cannot be waited for, so the count is checked only after giving a
    // late one the chance to arrive.
    settle();
    EXPECT_EQ(seen.size(), 3);

    // A row that does not read reaches the error callback.
    runTask(db->customStatement("UPDATE scripts SET last_update_time = 'x'", {},
                                schema::tableBit(schema::scripts)));
    // SQLite stores the text 'x' in an INTEGER column because it cannot be turned into a number,
    // so the write succeeds and only reading the row fails. The mask passed with the raw statement
    // names scripts as the table written, which is what makes the watch run again.
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_NE(errors[0].find("scripts.last_update_time"), std::string::npos);

    // Row 2 still holds the unreadable time, so a run after cancel() would add either a result or
    // an error. Both counts are checked for that reason.
    watch.cancel();
    runTask(db->scripts.put(script(3, "c")));
    settle();
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(ServiceTest, WritesDuringARunGiveOneMoreRun) {
    int runs = 0;
    QList<RawScript> last;
    auto watch = db->scripts.select(std::nullopt, "id").watch([&](const QList<RawScript>& rows) {
        ++runs;
        last = rows;
    });
    // Issued before the first run was delivered.
    std::vector<QCoro::Task<qint64>> writes;
    for (qint64 id = 1; id <= 5; ++id)
        writes.push_back(db->scripts.put(script(id, "s")));
    for (auto& write : writes)
        runTask(std::move(write));
    // Waits for the content and not for a number of runs, because how many runs the writes are
    // merged into depends on timing.
    ASSERT_TRUE(waitUntil([&] { return last.size() == 5; }));
    settle();
    EXPECT_EQ(last.size(), 5);
    // One run per write on top of the first would make six. Three is an upper limit that leaves
    // room for a run that started while the writes were still going on.
    EXPECT_LE(runs, 3);
}

QCoro::Task<> failingWrite() {
    // The short sleep makes the task suspend first, so the error arrives later through the
    // awaiting code and not out of the call that creates the task.
    co_await sleepFor(std::chrono::milliseconds(1));
    throw DatabaseError("disk full");
}

QCoro::Task<> succeedingWrite() {
    co_await sleepFor(std::chrono::milliseconds(1));
}

TEST(WithRollbackTest, RollsBackOnceWithThePreviousValueAndRethrows) {
    VirtualScheduler clock;
    // Each call adds one entry, so the list shows both how often the rollback ran and which value
    // it was given.
    QList<QList<QString>> rolledBack;
    auto rollback = [&](QList<QString> previous) { rolledBack.append(previous); };
    try {
        runTask(withRollback(failingWrite(), rollback, QList<QString>{"old"}), &clock);
        // Reached only if the error was swallowed. Without it, a wrapper that rolls back but does
        // not rethrow would pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.message(), "disk full");
    }
    EXPECT_EQ(rolledBack, QList<QList<QString>>{{"old"}});

    // The successful write must leave the list at one entry, with "other" never handed to the
    // rollback.
    runTask(withRollback(succeedingWrite(), rollback, QList<QString>{"other"}), &clock);
    EXPECT_EQ(rolledBack.size(), 1);
}

TEST_F(ServiceTest, CloseFinishesWhatWasIssuedThenRefuses) {
    // The write is issued but not awaited before close(). Its task must still give 1 afterwards,
    // so closing lets the queue run out instead of dropping it.
    auto write = db->scripts.put(script(1, "a"));
    runTask(db->close());
    EXPECT_EQ(runTask(std::move(write)), 1);
    // After close() a statement fails and does not open the file again, unlike after a failed
    // open, where the next statement tries once more.
    EXPECT_THROW(runTask(db->scripts.count().get()), DatabaseError);
    EXPECT_EQ(labels(), std::vector<std::string>{"a"});
}

TEST(ProcessDatabaseTest, OpensDatabaseSqliteInTheHomeDirectory) {
    TempHome home;
    TempHome temp;
    const AppPath paths(AppDirs{home.path(), temp.path(), home.path(), home.path(), home.path()});
    // Only a pointer is handed over, so paths must live for as long as it is set. It is reset to
    // nullptr before this local object goes out of scope.
    setAppPath(&paths);
    Database db(Database::_openConnection());
    EXPECT_FALSE(QFile::exists(home.file("database.sqlite")));  // opened by the first statement
    runTask(db.scripts.put(script(1, "a")));
    runTask(db.close());
    setAppPath(nullptr);
    EXPECT_EQ(rowsOf(home.file("database.sqlite"), "SELECT label FROM scripts"),
              std::vector<std::string>{"a"});
}

TEST(DatabaseJournalTest, OurFileKeepsAWriteAheadLogAFileFromOutsideItsJournal) {
    struct Case {
        Trust trust;
        std::string journal;
        // 1: the log is flushed when copied into the file; 2: at every commit.
        std::string synchronous;
    };
    for (const Case& c :
         {Case{Trust::trusted, "wal", "1"}, Case{Trust::untrusted, "delete", "2"}}) {
        SCOPED_TRACE(c.journal);
        TempHome home;
        const QString path = home.file("database.sqlite");
        // An untrusted open does not create a file, so a trusted one prepares it first.
        if (c.trust == Trust::untrusted) {
            auto made = Database::atPath(path);
            runTask(made->scripts.put(script(1, "a")));
            // The WAL setting is stored in the file itself. Without this switch the file would
            // arrive in WAL mode and the case would not show which journal a file from outside
            // keeps.
            runTask(made->customStatement("PRAGMA journal_mode = DELETE"));
            runTask(made->close());
        }
        auto db = Database::atPath(path, c.trust);
        runTask(db->scripts.put(script(2, "b")));
        const auto pragma = [&](std::string name) {
            return runTask(db->connection()->run([name](Session& session) {
                std::string value;
                session.query("PRAGMA " + name, {}, [&](const RowReader& row) {
                    const SqlValue v = row.value(0);
                    if (const auto* text = std::get_if<QString>(&v))
                        value = text->toStdString();
                    else if (const auto* number = std::get_if<qint64>(&v))
                        value = std::to_string(*number);
                });
                return value;
            }));
        };
        EXPECT_EQ(pragma("journal_mode"), c.journal);
        EXPECT_EQ(pragma("synchronous"), c.synchronous);
        // Another reader sees the commit while the log is not yet in the file.
        EXPECT_EQ(rowsOf(path, "SELECT label FROM scripts WHERE id = 2"),
                  std::vector<std::string>{"b"});
        runTask(db->close());
    }
}

TEST_F(ServiceTest, ResetOrdersReversesEachList) {
    // Builds one list for profile 5 with keys a0, a1 and a2 in the order of the ids. The rules 0
    // to 2 need not exist, as references are not enforced.
    runTask(db->batch([&](Batch& batch) {
        for (int i = 0; i < 3; ++i) {
            auto link = ProfileRuleLinksCompanion::insert(QStringLiteral("5_%1_added").arg(i), i);
            link.profileId = 5;
            link.scene = RuleScene::added;
            link.order = QStringLiteral("a%1").arg(i);
            batch.upsert(link);
        }
    }));
    // The same three keys are dealt out from the other end: 5_0_added goes from a0 to a2,
    // 5_1_added keeps a1, and 5_2_added goes from a2 to a0.
    runTask(db->rulesDao.resetOrders());
    EXPECT_EQ(rowsOf(path, R"(SELECT id, "order" FROM profile_rule_mapping ORDER BY id)"),
              (std::vector<std::string>{"5_0_added|a2", "5_1_added|a1", "5_2_added|a0"}));
}

}  // namespace
