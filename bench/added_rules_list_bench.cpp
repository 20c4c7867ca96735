// The global added rules page over 20,000 rules: from opening to the first painted frame with the
// rules the list delivered, 20 page-down frames, then a list delivered again with one rule
// changed, to its painted frame. Against a QListView with uniform rows over a QStringListModel
// of the same rule texts: the first frame, 20 page-down frames and setData on one row to its
// painted frame. Every frame of either side handles the events posted before it, deletions
// included, and paints the whole window. Wall time, the median of five rounds each. Last line:
// "ratio=<ours/baseline>".
#include <QApplication>
#include <QElapsedTimer>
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
#include "l10n/app_localizations.h"
#include "models/profile_rule_link.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "views/rules/added_rules_view.h"
#include "views/rules/rule_list_view.h"
#include "widgets/list/reorderable_list.h"

namespace {

using namespace ostrune;
using bench::ms;
using bench::until;

constexpr int kRules = 20000;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kPages = 20;
constexpr int kRounds = 5;

QList<Rule> makeRules() {
    const QStringList keys = indexing().generateNKeysBetween(kRules);
    QList<Rule> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) {
        Rule rule;
        rule.id = 7000000000000000000LL + i;
        rule.ruleAction = i % 2 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR;
        rule.content = i % 2 ? QStringLiteral("host%1.example.com").arg(i)
                             : QStringLiteral("10.%1.%2.0/24").arg(i % 250).arg(i % 200);
        rule.ruleTarget = i % 3 ? QStringLiteral("DIRECT") : QStringLiteral("REJECT");
        rule.order = keys.at(i);
        rules.append(rule);
    }
    return rules;
}

struct Frame : bench::ThemedWindow {
    Frame() : ThemedWindow(QSize(kWidth, kHeight)) {}
};

struct Times {
    double first = 0;
    double pages = 0;
    double change = 0;
    double total() const { return first + pages + change; }
};

// One frame: what was posted before it (widgets let go of are deleted too), then the window
// painted.
void drawFrame(QWidget& window) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.repaint();
}

Times runPage(Database& db) {
    rx::Container container{{databaseProvider.overrideWithValue(&db),
                             appSettingProvider.overrideWithState(AppSettingProps{})}};
    globalState().setContainer(&container);
    Times times;
    {
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        auto* page = new AddedRulesView(&frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        while (page->listView()->rules().size() != kRules)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        ReorderableList* list = page->listView()->list();
        drawFrame(frame.window);
        times.first = ms(timer);

        timer.restart();
        QScrollBar* bar = list->verticalScrollBar();
        for (int i = 0; i < kPages; ++i) {
            bar->setValue(bar->value() + bar->pageStep());
            drawFrame(frame.window);
        }
        times.pages = ms(timer);
        if (bar->value() == 0)
            std::printf("the page did not scroll\n");

        // One rule in view changed, the way an edit delivers it.
        const int inView = list->rowAt(QPoint(kWidth / 2, kHeight / 2));
        Rule changed = page->listView()->rules().value(std::max(0, inView));
        changed.content = QStringLiteral("changed.example.com");
        timer.restart();
        container.read(globalRulesProvider.notifier())->put(changed);
        while (page->listView()->rules().value(std::max(0, inView)).content != changed.content)
            QCoreApplication::processEvents();
        drawFrame(frame.window);
        times.change = ms(timer);
        // The write behind it ends before the next round.
        bench::await(db.rulesDao.queryGlobalAddedRules().count().getSingle());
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
    view->setUniformItemSizes(true);
    view->setGeometry(0, 0, kWidth, kHeight);
    view->setModel(&model);
    frame.window.show();
    drawFrame(frame.window);
    times.first = ms(timer);

    timer.restart();
    QScrollBar* bar = view->verticalScrollBar();
    for (int i = 0; i < kPages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        drawFrame(frame.window);
    }
    times.pages = ms(timer);

    const QModelIndex inView = view->indexAt(QPoint(kWidth / 2, kHeight / 2));
    timer.restart();
    model.setData(inView, QStringLiteral("DOMAIN-SUFFIX,changed.example.com,DIRECT"));
    drawFrame(frame.window);
    times.change = ms(timer);
    view->setModel(nullptr);
    return times;
}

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
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::atPath(dir.filePath(QStringLiteral("db.sqlite")));
    const QList<Rule> rules = makeRules();
    QList<ProfileRuleLink> links;
    QStringList texts;
    for (const Rule& rule : rules) {
        links.append(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, rule.order});
        texts.append(RuleExt::rawValue(rule));
    }
    bench::await(db->restore({}, {}, rules, links, {}, true));

    std::vector<double> ours;
    std::vector<double> baseline;
    for (int round = 0; round < kRounds; ++round) {
        const Times page = runPage(*db);
        const Times bare = runBaseline(texts);
        std::printf("page: first %.1f ms, %d pages %.1f ms, change %.1f ms\n", page.first, kPages,
                    page.pages, page.change);
        std::printf("QListView: first %.1f ms, %d pages %.1f ms, change %.1f ms\n", bare.first,
                    kPages, bare.pages, bare.change);
        ours.push_back(page.total());
        baseline.push_back(bare.total());
    }
    bench::await(db->close());
    std::printf("ratio=%.3f\n", median(ours) / median(baseline));
    std::fflush(stdout);
    return 0;
}
