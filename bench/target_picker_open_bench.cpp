// Opening the beginner target picker on the groups of the large profile (200 select groups of 40
// members: 8,000 rows) to its first painted frame, against a QListView over a QStringListModel of
// the same 8,000 names opened through the same side sheet, blurred page and all, in the same
// window. Wall time, the median of five rounds each. Last line: "ratio=<ours/baseline>".
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "actions/global_state.h"
#include "custom/beginner/profile_groups.h"
#include "custom/ui/sheets/candidate_list_view.h"
#include "custom/ui/sheets/target_picker.h"
#include "large_profile.h"
#include "models/profile.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_route.h"
#include "widgets/sheet/show_sheet.h"

namespace {

using namespace ostrune;

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kRounds = 5;

// Keeps the fraction: 1,500,000 ns gives 1.5.
double ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Ignores the animations and returns a default transform, so the page under the sheet adds no
// motion of its own.
class PickerBenchNoMotion final : public PageTransitionBuilder {
public:
    void setAnimations(Animation&, Animation&) override {}
    SnapshotTransform pageTransform(Qt::LayoutDirection) const override { return {}; }
};

struct PickerWindow {
    QWidget window;
    Navigator* navigator = new Navigator(&window);
    PickerWindow() {
        window.resize(kWidth, kHeight);
        navigator->setGeometry(0, 0, kWidth, kHeight);
        // A page under the sheet, as in the application.
        (void)navigator->push<int>(new PageRoute(
            [] {
                auto* page = new QWidget;
                page->setAutoFillBackground(true);
                return page;
            },
            std::make_unique<PickerBenchNoMotion>(), Duration(1)));
        window.show();
        // Lets the page and window settle before a caller starts its timer.
        QApplication::processEvents();
    }
};

// Gives the first visible descendant of type W, or null. isVisible also requires every ancestor to
// be shown, so a widget built inside a hidden sheet does not count yet.
template <typename W>
W* findShown(QWidget& window) {
    for (W* w : window.findChildren<W*>()) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

// Each call builds its own container and window, so no round profits from widgets or state left by
// the one before. The inner block destroys the window while the container is still in place for
// it.
double openPicker(const QList<Group>& groups) {
    Profile profile;
    profile.id = 1;
    profile.label = QStringLiteral("Large");
    rx::Container container{{groupsProvider.overrideWithState(groups),
                             profilesProvider.overrideWithState(QList<Profile>{profile}),
                             appSettingProvider.overrideWithState(AppSettingProps{}),
                             viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))}};
    // Must be the id of the profile given to the container above.
    container.read(currentProfileIdProvider.notifier())->set(1);
    globalState().setContainer(&container);
    double spent = 0;
    {
        PickerWindow frame;
        QElapsedTimer timer;
        timer.start();
        auto opening = showBeginnerTargetPicker(frame.navigator, BeginnerHomeMode::daily);
        CandidateListView* list = nullptr;
        // Searches again on every pass, since the list may not exist yet, and reads the rows only
        // once it is found. A visible but empty list keeps the clock running.
        while (!(list = findShown<CandidateListView>(frame.window)) || list->rows().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        // repaint paints at once, where update would only schedule it, so the time read next
        // includes the painted frame.
        frame.window.repaint();
        spent = ms(timer);
        // 200 groups of 40 members make 8,000, and the other 200 match the number of groups. A
        // different count is reported but the time still enters the median; the check itself runs
        // after the reading.
        if (list->rows().size() != 8200)
            std::printf("the picker shows %lld rows\n",
                        static_cast<long long>(list->rows().size()));
        // The sheet is closed and its events handled after the time is taken, so closing costs
        // nothing in the result.
        frame.navigator->pop();
        QCoreApplication::processEvents();
    }
    // The container is local to this function; left in place, the global pointer would dangle.
    globalState().setContainer(nullptr);
    return spent;
}

// Follows the same steps as openPicker, so the window, the page beneath and the way of waiting
// match.
double openBaseline(const QStringList& names) {
    rx::Container container{{viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))}};
    globalState().setContainer(&container);
    double spent = 0;
    {
        PickerWindow frame;
        // Filled before the timer starts, so the baseline pays for the view and the sheet but not
        // for copying the names.
        QStringListModel model(names);
        QElapsedTimer timer;
        timer.start();
        ExtendProps props;
        props.maxWidth = 520;
        auto opening = showExtend<int>(
            frame.navigator,
            [&model](QWidget*) -> QWidget* {
                auto* view = new QListView;
                // Lets the view measure one row and use that size for all 8,000.
                view->setUniformItemSizes(true);
                view->setModel(&model);
                return view;
            },
            props);
        QListView* view = nullptr;
        // No check for rows is needed here, as the model is full before the view exists.
        while (!(view = findShown<QListView>(frame.window)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QCoreApplication::processEvents();
        frame.window.repaint();
        spent = ms(timer);
        frame.navigator->pop();
        QCoreApplication::processEvents();
    }
    globalState().setContainer(nullptr);
    return spent;
}

// Takes the element at half the size: the third smallest of five. An even count would give the
// upper of the middle two, and an empty list throws.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The url-test groups are no picker groups: 200 select groups of 40 remain.
    const QList<Group> groups = beginner::beginnerGroupsFromConfigMap(bench::largeProfile());
    // Equal names from different groups are kept, so the baseline has one row for each group
    // member.
    QStringList names;
    for (const Group& group : groups) {
        if (group.type != GroupType::Selector)
            continue;
        for (const Proxy& member : group.all)
            names.append(member.name);
    }
    std::vector<double> ours;
    std::vector<double> baseline;
    // The two sides alternate, so a change in the machine's speed during the run affects both.
    for (int round = 0; round < kRounds; ++round) {
        const double picker = openPicker(groups);
        const double bare = openBaseline(names);
        std::printf("picker: %.1f ms, QListView: %.1f ms\n", picker, bare);
        ours.push_back(picker);
        baseline.push_back(bare);
    }
    // Above 1 the picker is slower: medians of 60 ms and 40 ms print 1.500.
    std::printf("ratio=%.3f\n", median(ours) / median(baseline));
    std::fflush(stdout);
    return 0;
}
