// Writing 100,000 rule rows through the store layer in one batch (companions, write check,
// converters, the worker's transaction), against the same rows inserted with one bare prepared
// statement in one transaction.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench_await.h"
#include "bench_ratio.h"
#include "database/database.h"

namespace {

using namespace ostrune;

// Both benchmarks write the same rules() list into a new file from freshFile for each iteration,
// with preparation and closing kept outside the timed part. BM_StoreBatch goes through the store's
// batch and checks the row count afterwards. BM_BarePreparedStatement calls SQLite directly, from
// BEGIN to COMMIT.
constexpr int kRules = 100000;

const QList<Rule>& rules() {
    // Built once on first use and kept until exit. Later calls return the same list, which also
    // keeps its strings alive for the statement bindings.
    static const QList<Rule> all = [] {
        QList<Rule> list;
        list.reserve(kRules);
        for (int i = 0; i < kRules; ++i) {
            Rule rule;
            rule.id = 7000000000000000000LL + i;
            // Four rule shapes in turn: rule 5 is an address rule with noResolve, rule 6 a rule
            // set named set6 whose content is left unset.
            switch (i % 4) {
                case 0:
                    rule.ruleAction = RuleAction::DOMAIN_SUFFIX;
                    rule.content = QStringLiteral("host%1.example.com").arg(i);
                    rule.ruleTarget = QStringLiteral("Proxy");
                    break;
                case 1:
                    rule.ruleAction = RuleAction::IP_CIDR;
                    rule.content = QStringLiteral("10.%1.%2.0/24").arg(i % 250).arg(i % 200);
                    rule.ruleTarget = QStringLiteral("DIRECT");
                    rule.noResolve = true;
                    break;
                case 2:
                    rule.ruleAction = RuleAction::RULE_SET;
                    rule.ruleProvider = QStringLiteral("set%1").arg(i % 40);
                    rule.ruleTarget = QStringLiteral("REJECT");
                    break;
                default:
                    rule.ruleAction = RuleAction::PROCESS_NAME;
                    rule.content = QStringLiteral("app%1").arg(i);
                    rule.ruleTarget = QStringLiteral("Proxy");
                    break;
            }
            list.append(rule);
        }
        return list;
    }();
    return all;
}

// A new file with the schema in place, so neither side pays for creating it.
QString freshFile(const QTemporaryDir& dir, int run) {
    const QString path = dir.filePath(QStringLiteral("rules-%1.sqlite").arg(run));
    auto db = Database::atPath(path);
    // Waiting for a query makes sure the file has been opened and the rules table exists before it
    // is closed.
    bench::await(db->rules.count().get());
    bench::await(db->close());
    return path;
}

void BM_StoreBatch(benchmark::State& state) {
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = Database::atPath(freshFile(dir, run++));
        bench::await(db->rules.count().get());  // opened
        state.ResumeTiming();
        // The wait ends once the batch has finished, so the locals captured by reference are still
        // valid while it runs.
        bench::await(
            db->batch([&](Batch& batch) { db->rulesDao.putRulesWithBatch(batch, rules()); }));
        state.PauseTiming();
        // Checked with the timer paused: a batch that lost rows would otherwise just look fast.
        if (bench::await(db->rules.count().getSingle()) != kRules)
            throw std::runtime_error("rows missing");
        bench::await(db->close());
        state.ResumeTiming();
    }
}

// The length is in bytes, two for each UTF-16 unit, so "hi" passes 4. SQLITE_STATIC means SQLite
// makes no copy, so the characters must stay in place until the step is done. A missing value is
// bound as NULL, an empty string as empty text.
void bindText(sqlite3_stmt* statement, int index, const std::optional<QString>& text) {
    if (text)
        sqlite3_bind_text16(statement, index, text->utf16(), static_cast<int>(text->size() * 2),
                            SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, index);
}

void BM_BarePreparedStatement(benchmark::State& state) {
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        // Without the create flag the open needs an existing file, which freshFile has just
        // provided.
        sqlite3_open_v2(freshFile(dir, run++).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        state.ResumeTiming();
        // One explicit transaction around the loop; otherwise each of the 100,000 inserts would
        // commit on its own.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO rules (id, rule_action, content, rule_target, "
                           "rule_provider, sub_rule, no_resolve, src) VALUES (?, ?, ?, ?, ?, ?, "
                           "?, ?)",
                           -1, &insert, nullptr);
        for (const Rule& rule : rules()) {
            sqlite3_bind_int64(insert, 1, rule.id);
            const auto name = enumNameView(rule.ruleAction);
            sqlite3_bind_text(insert, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            bindText(insert, 3, rule.content);
            bindText(insert, 4, rule.ruleTarget);
            bindText(insert, 5, rule.ruleProvider);
            bindText(insert, 6, rule.subRule);
            sqlite3_bind_int(insert, 7, rule.noResolve ? 1 : 0);
            sqlite3_bind_int(insert, 8, rule.src ? 1 : 0);
            if (sqlite3_step(insert) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            // Makes the statement ready to run again. Reset keeps the old bindings, but all eight
            // parameters are bound anew for the next rule.
            sqlite3_reset(insert);
        }
        // sqlite3_close refuses to close a connection that still has an unfinalized statement.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

}  // namespace

// Wall time is used because the calling thread's processor time would miss work done on the
// store's worker.
BENCHMARK(BM_StoreBatch)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_BarePreparedStatement)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Builds the list now, so the first timed iteration does not pay for it.
    rules();
    return ostrune::bench::runWithRatio(argc, argv, "BM_StoreBatch/iterations:8/real_time",
                                        "BM_BarePreparedStatement/iterations:8/real_time");
}
