// The custom rules page over 20,000 custom rules aimed at 50 custom groups, delivered by the
// profile's custom rule list: the first painted frame, 20 page-down frames, select all and its
// frame, clearing it and its frame, then one group renamed so that 400 rows change validity, and
// its frame. Against a QListView with uniform rows over a QStringListModel of the same rule
// texts: the first frame, 20 page-down frames, selectAll and clearSelection each to their frame,
// and dataChanged over every row to its frame. Wall time, the median of five rounds each. Last
// line: "ratio=<ours/baseline>".
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "actions/global_state.h"
#include "bench_await.h"
#include "bench_window.h"
#include "common/indexing.h"
#include "database/database.h"
#include "database/expr.h"
#include "database/row_mapping.h"
#include "l10n/app_localizations.h"
#include "models/profile.h"
#include "models/profile_rule_link.h"
#include "models/proxy_group.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "views/rules/custom_rules_view.h"
#include "views/rules/rule_list_view.h"
#include "widgets/list/reorderable_list.h"

namespace {

using namespace ostrune;
using bench::ms;
using bench::until;

// main fills one temporary database, then alternates runPage and runBaseline for each round, so
// slow drift of the machine touches both sides alike. Both return a Times with the same five
// steps, and the ratio comes from the medians of their totals. The database outlives the rounds,
// so a group renamed in one round still has that name in the next, which is why runPage takes the
// round number.
constexpr int kRules = 20000;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kPages = 20;
constexpr int kRounds = 5;

// 20,000 rules over 50 groups gives 400 rules for each group.
constexpr int kGroups = 50;
constexpr qint64 kProfileId = 42;

// Rule targets and group names both come from here, which is what makes a rule's target match an
// existing group.
QString groupName(int i) {
    return QStringLiteral("Group %1").arg(i);
}

QList<Rule> makeRules() {
    QList<Rule> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) {
        Rule rule;
        rule.id = 7000000000000000000LL + i;
        rule.ruleAction = i % 2 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR;
        rule.content = i % 2 ? QStringLiteral("host%1.example.com").arg(i)
                             : QStringLiteral("10.%1.%2.0/24").arg(i % 250).arg(i % 200);
        rule.ruleTarget = groupName(i % kGroups);
        rules.append(rule);
    }
    return rules;
}

QList<ProxyGroup> makeGroups() {
    QList<ProxyGroup> groups;
    for (int i = 0; i < kGroups; ++i) {
        ProxyGroup group;
        group.id = 8000000000000000000LL + i;
        group.profileId = kProfileId;
        group.name = groupName(i);
        group.proxies = QList<QString>{QStringLiteral("DIRECT")};
        groups.append(group);
    }
    return groups;
}

struct Frame : bench::ThemedWindow {
    Frame() : ThemedWindow(QSize(kWidth, kHeight)) {}
};

// Milliseconds for each step. For the baseline, validity holds the dataChanged step, so total()
// adds up the same number of steps on both sides.
struct Times {
    double first = 0;
    double pages = 0;
    double selectAll = 0;
    double clear = 0;
    double validity = 0;
    double total() const { return first + pages + selectAll + clear + validity; }
};

Times runPage(Database& db, int round) {
    rx::Container container{{databaseProvider.overrideWithValue(&db),
                             appSettingProvider.overrideWithState(AppSettingProps{})}};
    // The global state keeps a pointer to this local container, so it is reset before the function
    // returns. The inner block destroys the window first, while the container is still alive.
    globalState().setContainer(&container);
    Times times;
    {
        Frame frame;
        QElapsedTimer timer;
        // Started before the page is built, so the first frame includes construction and the wait
        // for the database's rows.
        timer.start();
        auto* page = new CustomRulesView(kProfileId, &frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        // Rules and target names are waited for together, as a page with only one of them would be
        // timed half loaded. The 50 group names alone do not satisfy the second condition; it
        // needs at least one more target.
        until([&] {
            return page->listView()->rules().size() == kRules &&
                   page->names().ruleTargets.size() > kGroups;
        });
        ReorderableList* list = page->listView()->list();
        QCoreApplication::processEvents();
        // repaint() draws before it returns, whereas update() would only queue the paint and leave
        // it outside the measured time.
        list->viewport()->repaint();
        times.first = ms(timer);

        timer.restart();
        QScrollBar* bar = list->verticalScrollBar();
        for (int i = 0; i < kPages; ++i) {
            // The scroll bar clamps at its maximum, so a step past the end is harmless. A value
            // still at 0 after the loop means no step had any effect.
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
            list->viewport()->repaint();
        }
        times.pages = ms(timer);
        if (bar->value() == 0)
            std::printf("the page did not scroll\n");

        timer.restart();
        // The same handler is called twice: this call is waited on until all 20,000 rules are
        // selected, the next until none are.
        page->_handleSelectAll();
        until([&] { return page->listView()->selection().size() == kRules; });
        list->viewport()->repaint();
        times.selectAll = ms(timer);

        timer.restart();
        page->_handleSelectAll();
        until([&] { return page->listView()->selection().isEmpty(); });
        list->viewport()->repaint();
        times.clear = ms(timer);

        // One group renamed behind the list's back: its 400 rules point at nothing now.
        const QString renamed = QStringLiteral("Renamed %1").arg(round);
        // Round 0 renames "Group 0" to "Renamed 0", round 1 renames "Renamed 0" to "Renamed 1".
        // The update finds its row by name, so it must use the name the previous round left
        // behind.
        const QString old = round == 0 ? groupName(0) : QStringLiteral("Renamed %1").arg(round - 1);
        timer.restart();
        ProxyGroupsCompanion changed;
        changed.name = renamed;
        bench::await(db.proxyGroups.update(changed, Expr::column("name").equals(old)));
        // The new name has to travel from the database back to the page's own targets, so the wait
        // covers that trip as well as the write.
        until([&] { return page->names().ruleTargets.contains(renamed); });
        list->viewport()->repaint();
        times.validity = ms(timer);
    }
    globalState().setContainer(nullptr);
    return times;
}

Times runBaseline(const QStringList& texts) {
    Times times;
    Frame frame;
    QElapsedTimer timer;
    timer.start();
    QStringListModel model(texts);
    auto* view = new QListView(&frame.window);
    // Lets the view measure one row and reuse its size instead of measuring all 20,000.
    view->setUniformItemSizes(true);
    // selectAll can cover the list only in a mode that allows many selected rows.
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setGeometry(0, 0, kWidth, kHeight);
    view->setModel(&model);
    frame.window.show();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    times.first = ms(timer);

    timer.restart();
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 0; i < kPages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    }
    times.pages = ms(timer);

    timer.restart();
    view->selectAll();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    times.selectAll = ms(timer);

    timer.restart();
    view->clearSelection();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    times.clear = ms(timer);

    timer.restart();
    // Both ends of the range are inclusive, hence the last index 19,999. No text changes; the
    // signal alone makes the view treat every row as changed.
    emit model.dataChanged(model.index(0), model.index(int(texts.size()) - 1));
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    times.validity = ms(timer);
    // model is declared after frame and so is destroyed first, while the view still exists.
    // Detaching it here keeps the view from outliving a model it still uses.
    view->setModel(nullptr);
    return times;
}

// Takes a copy because it sorts. Five values 9, 4, 7, 5, 6 sort to 4, 5, 6, 7, 9 and index 2 gives
// 6. An even count gives the upper of the two middle values, and an empty vector makes at() throw.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizations::load(Locale(QStringLiteral("en")));
    // Declared before db, so the database object is gone before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::atPath(dir.filePath(QStringLiteral("db.sqlite")));
    Profile profile = Profile::normal(QStringLiteral("Bench"));
    // The groups and the page both refer to the profile by this id, so the generated one is
    // replaced before the row is stored.
    profile.id = kProfileId;
    bench::await(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
    const QList<Rule> rules = makeRules();
    bench::await(db->setProfileCustomData(kProfileId, makeGroups(), rules));
    QStringList texts;
    for (const Rule& rule : rules)
        texts.append(RuleExt::rawValue(rule));

    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < kRounds; ++round) {
        const Times page = runPage(*db, round);
        const Times bare = runBaseline(texts);
        std::printf(
            "page: first %.1f ms, %d pages %.1f ms, select all %.1f ms, clear %.1f ms, "
            "validity %.1f ms\n",
            page.first, kPages, page.pages, page.selectAll, page.clear, page.validity);
        std::printf(
            "QListView: first %.1f ms, %d pages %.1f ms, select all %.1f ms, clear %.1f "
            "ms, dataChanged %.1f ms\n",
            bare.first, kPages, bare.pages, bare.selectAll, bare.clear, bare.validity);
        ours.push_back(page.total());
        baseline.push_back(bare.total());
    }
    bench::await(db->close());
    std::printf("ratio=%.3f\n", median(ours) / median(baseline));
    std::fflush(stdout);
    return 0;
}
