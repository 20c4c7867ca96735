// The members pages of a custom group over a profile whose parse holds 5,000 proxies: the
// picker of a new group to its first painted frame and 20 page-down frames, then the members
// page of a group holding those 5,000 proxies to its first painted frame, 20 page-down frames and
// one removal committed to its painted frame. Against two QListViews with uniform rows over
// QStringListModels of the same names doing the same frames, the removal by removeRows. Wall
// time, the median of five rounds each. Last line: "ratio=<ours/baseline>".
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/global_state.h"
#include "bench_await.h"
#include "bench_window.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "providers/custom_overwrite.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "views/overwrite/groups/group_entries_view.h"
#include "widgets/list/reorderable_list.h"

namespace {

using namespace ostrune;
using bench::ms;
using bench::until;

constexpr int kProxies = 5000;
constexpr int kWidth = 600;
constexpr int kHeight = 800;
constexpr int kPages = 20;
constexpr int kRounds = 5;
// The stored profile and the provider lookups in runOurs have to use this same id.
constexpr qint64 kProfileId = 42;

// The index is part of each name, so the 5000 names are distinct and the type map gets one entry
// per proxy. For example, i = 0 gives "Node 0 · JP" of type Trojan, and i = 1 gives "Node 1 · HK"
// of type Shadowsocks.
ClashConfig makeParse() {
    ClashConfig config;
    for (int i = 0; i < kProxies; ++i) {
        Proxy proxy;
        proxy.name = QStringLiteral("Node %1 · %2").arg(i).arg(i % 7 ? "HK" : "JP");
        proxy.type = i % 3 ? QStringLiteral("Shadowsocks") : QStringLiteral("Trojan");
        config.proxies.append(proxy);
        config.proxyTypeMap.insert(proxy.name, proxy.type);
    }
    return config;
}

struct Frame : bench::ThemedWindow {
    Frame() : ThemedWindow(QSize(kWidth, kHeight)) {}
};

// Milliseconds per phase, filled in the same order by runOurs and runBaseline. Only total() enters
// the ratio, so a phase left at 0 would make its side look faster.
struct Times {
    double pickerFirst = 0;
    double pickerPages = 0;
    double pageFirst = 0;
    double pagePages = 0;
    double removal = 0;
    double total() const { return pickerFirst + pickerPages + pageFirst + pagePages + removal; }
};

// Scrolls one page step at a time and returns the time for all kPages frames. Pending events are
// handled before repaint(), which paints at once instead of queueing, so each step pays for its
// own frame. The scroll bar clamps at its maximum, so a list that is too short would repaint the
// same place.
double pageDown(QAbstractScrollArea* area) {
    QElapsedTimer timer;
    timer.start();
    QScrollBar* bar = area->verticalScrollBar();
    for (int i = 0; i < kPages; ++i) {
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        area->viewport()->repaint();
    }
    // A bar still at 0 means the frames showed no new rows. This is only reported; the time is
    // returned and counted all the same.
    if (bar->value() == 0)
        std::printf("the list did not scroll\n");
    return ms(timer);
}

// Measures the two pages one after the other under a root container built anew for each call, so
// provider state held in it does not carry over between rounds. The database, parse and names are
// shared by all rounds.
Times runOurs(Database& db, const ClashConfig& parse, const QList<QString>& names) {
    rx::Container root{{databaseProvider.overrideWithValue(&db),
                        appSettingProvider.overrideWithState(AppSettingProps{}),
                        viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight)),
                        clashConfigProvider(kProfileId).overrideWithValue(parse)}};
    globalState().setContainer(&root);
    // What the overview keeps loaded while its editors are open.
    auto keptNames =
        root.listen(customOverwriteDateProvider(kProfileId), [](const CustomOverwriteDate&) {});
    // Waits until all 5000 proxies can be read, which keeps this loading outside both timers
    // below.
    until([&] {
        return root.read(customOverwriteDateProvider(kProfileId)).proxies.size() == kProxies;
    });
    Times times;
    {
        ProxyGroup fresh;
        fresh.id = -1;
        // The group being edited is overridden in a child container, so each page gets its own
        // group while the rest comes from root.
        rx::Container editor(root, {proxyGroupProvider.overrideWithState(fresh)});
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        auto* picker =
            new GroupEntriesPicker(editor, kProfileId, GroupEntriesKind::proxies, &frame.window);
        picker->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        // The 5000 proxies plus two more names, 5002 in all. The baseline reaches the same count
        // by putting DIRECT and REJECT in front of its names.
        until([&] { return picker->offeredNames().size() == kProxies + 2; });
        QCoreApplication::processEvents();
        picker->list()->viewport()->repaint();
        times.pickerFirst = ms(timer);
        times.pickerPages = pageDown(picker->list());
        // Deleted while the container it was given and its parent window are both alive; a deleted
        // child also leaves its parent, so the window does not delete it again.
        delete picker;
    }
    {
        ProxyGroup full;
        full.id = 1;
        full.name = QStringLiteral("All");
        full.proxies = names;
        rx::Container editor(root, {proxyGroupProvider.overrideWithState(full)});
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        auto* page =
            new GroupEntriesView(editor, kProfileId, GroupEntriesKind::proxies, &frame.window);
        page->setGeometry(0, 0, kWidth, kHeight);
        frame.window.show();
        until([&] { return page->shownNames().size() == kProxies; });
        QCoreApplication::processEvents();
        page->list()->viewport()->repaint();
        times.pageFirst = ms(timer);
        times.pagePages = pageDown(page->list());

        // A member in view: the first row below the top of the view.
        ReorderableList* list = page->list();
        // The paging has already scrolled the list, so this row lies well down in it. The point
        // must hit a row, because the index goes straight into at() on the next line.
        const int row = list->rowAt(QPoint(list->viewport()->width() / 2, 40));
        const QString removed = page->shownNames().at(row);
        // This first step and its events run before the timer restarts, so the removal figure
        // covers only the commit, the events after it and the repaint.
        page->_handleRemove(removed);
        QCoreApplication::processEvents();
        timer.restart();
        page->_handleRealRemove();
        QCoreApplication::processEvents();
        list->viewport()->repaint();
        times.removal = ms(timer);
        // One name fewer, 4999, shows that the commit took effect within the timed part. A miss is
        // printed but does not stop the run.
        if (page->shownNames().size() != kProxies - 1)
            std::printf("the removal did not land\n");
        delete page;
    }
    keptNames.close();
    // The global state holds a pointer to root, a local of this function, so it is cleared before
    // root is destroyed.
    globalState().setContainer(nullptr);
    return times;
}

// Goes through the same phases at the same window size. The timer starts before the model is
// built, so handing over the names counts here as loading them does for the pages.
Times runBaseline(const QStringList& offer, const QStringList& members) {
    Times times;
    {
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        QStringListModel model(offer);
        auto* view = new QListView(&frame.window);
        // With uniform sizes the view measures one item and reuses the result instead of measuring
        // all 5000.
        view->setUniformItemSizes(true);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setModel(&model);
        frame.window.show();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        times.pickerFirst = ms(timer);
        times.pickerPages = pageDown(view);
        // The model is declared after the frame and so is destroyed before the view; detaching it
        // first keeps the view from holding a model that is going away.
        view->setModel(nullptr);
    }
    {
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        QStringListModel model(members);
        auto* view = new QListView(&frame.window);
        view->setUniformItemSizes(true);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->setModel(&model);
        frame.window.show();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        times.pageFirst = ms(timer);
        times.pagePages = pageDown(view);
        const int row = view->indexAt(QPoint(view->viewport()->width() / 2, 40)).row();
        timer.restart();
        model.removeRows(row, 1);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        times.removal = ms(timer);
        view->setModel(nullptr);
    }
    return times;
}

// Takes a copy, so sorting leaves the caller's order alone. Five values give index 2, the third
// smallest; an empty vector would make at() throw.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads the platform while QApplication is constructed, so the default has to be set before
    // that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizations::load(Locale(QStringLiteral("en")));
    QTemporaryDir dir;
    // The directory is declared before the database, so it is removed only after the database
    // object is gone.
    std::unique_ptr<Database> db = Database::atPath(dir.filePath(QStringLiteral("db.sqlite")));
    Profile profile = Profile::normal(QStringLiteral("Bench"));
    profile.id = kProfileId;
    bench::await(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
    const ClashConfig parse = makeParse();
    QList<QString> names;
    QStringList offer{QStringLiteral("DIRECT"), QStringLiteral("REJECT")};
    for (const Proxy& proxy : parse.proxies) {
        names.append(proxy.name);
        offer.append(proxy.name);
    }

    std::vector<double> ours;
    std::vector<double> baseline;
    // Both sides run in each round, so a slow drift in the machine's speed affects both and not
    // just one.
    for (int round = 0; round < kRounds; ++round) {
        const Times page = runOurs(*db, parse, names);
        const Times bare = runBaseline(offer, QStringList(names.begin(), names.end()));
        std::printf(
            "ours: picker first %.1f ms, %d pages %.1f ms; members first %.1f ms, %d pages %.1f "
            "ms, removal %.1f ms\n",
            page.pickerFirst, kPages, page.pickerPages, page.pageFirst, kPages, page.pagePages,
            page.removal);
        std::printf(
            "QListView: picker first %.1f ms, %d pages %.1f ms; members first %.1f ms, %d pages "
            "%.1f ms, removal %.1f ms\n",
            bare.pickerFirst, kPages, bare.pickerPages, bare.pageFirst, kPages, bare.pagePages,
            bare.removal);
        ours.push_back(page.total());
        baseline.push_back(bare.total());
    }
    bench::await(db->close());
    // A ratio of two medians, not the median of the per-round ratios: medians of 120 ms and 40 ms
    // would print 3.000.
    std::printf("ratio=%.3f\n", median(ours) / median(baseline));
    std::fflush(stdout);
    return 0;
}
