// The profiles page with 200 profiles (half of them subscriptions with usage figures) in a
// 1280 x 800 window: built to its first painted frame, ten page scrolls each painted, then one
// card's busy flag switched on and painted. Against a QScrollArea over a QGridLayout of 200
// QFrames, each with two QLabels and a QProgressBar, in the same columns, with the same frames
// and one QProgressBar value change painted.
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include "bench_ratio.h"
#include "models/profiles_state.h"
#include "providers/database_lists.h"
#include "providers/navigation_state.h"
#include "proxies_tab_support.h"
#include "views/profiles/profiles_view.h"

namespace {

using namespace ostrune;
using namespace ostrune::bench;

constexpr int kProfiles = 200;
constexpr int kScrolls = 10;

QList<Profile> benchProfiles() {
    QList<Profile> profiles;
    const QDateTime updated = QDateTime::currentDateTime().addSecs(-3 * 3600);
    for (int i = 0; i < kProfiles; ++i) {
        Profile profile;
        profile.id = i + 1;
        profile.label = QStringLiteral("Profile %1").arg(i + 1);
        profile.lastUpdateDate = updated;
        profile.order = i;
        if (i % 2 == 0) {
            profile.url = QStringLiteral("https://sub.example/%1").arg(i);
            profile.subscriptionInfo = SubscriptionInfo{.upload = 1LL << 30,
                                                        .download = (2LL + i % 5) << 30,
                                                        .total = 100LL << 30,
                                                        .expire = 4102444800};
        }
        profiles.append(profile);
    }
    return profiles;
}

std::unique_ptr<rx::Container> profilesContainer(const QList<Profile>& profiles) {
    auto container = std::make_unique<rx::Container>(
        std::vector<rx::Override>{profilesProvider.overrideWithState(profiles),
                                  viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))});
    globalState().setContainer(container.get());
    container->read(currentProfileIdProvider.notifier())->set(profiles.first().id);
    return container;
}

// The frame as the event loop makes it: the events posted so far handled first. Left in the
// queue they pile up from round to round, and every later post and delete scans them.
void paint(BenchWindow& frame) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame.render();
}

// Steps down a page at a time, back to the top past the end.
void scrollPage(QScrollBar* bar, int step) {
    int next = bar->value() + step;
    if (next > bar->maximum())
        next = 0;
    bar->setValue(next);
}

void BM_ProfilesPage(benchmark::State& state) {
    const QList<Profile> profiles = benchProfiles();
    const auto container = profilesContainer(profiles);
    // An odd card, a subscription: its menu turns into a ring.
    const auto busyKey = ProfileExtension::updatingKey(profiles[2]);
    {
        BenchWindow frame;
        frame.window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            auto* view = new ProfilesView(&frame.window);
            frame.window.layout()->addWidget(view);
            view->show();
            paint(frame);
            QScrollBar* bar = view->scrollArea()->verticalScrollBar();
            const int step = view->scrollArea()->viewport()->height();
            for (int i = 0; i < kScrolls; ++i) {
                scrollPage(bar, step);
                paint(frame);
            }
            container->read(isUpdatingProvider(busyKey).notifier())->set(true);
            paint(frame);
            state.PauseTiming();
            container->read(isUpdatingProvider(busyKey).notifier())->set(false);
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    globalState().setContainer(nullptr);
}

// The bare page: a card per profile with its name, its update time and a usage bar.
struct BarePage {
    QScrollArea* area;
    QList<QProgressBar*> bars;

    BarePage(QWidget* parent, const QList<Profile>& profiles, int columns) {
        area = new QScrollArea(parent);
        area->setWidgetResizable(true);
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(16, 16, 16, 88);
        layout->setSpacing(14);
        for (int i = 0; i < profiles.size(); ++i) {
            auto* card = new QFrame;
            card->setFrameShape(QFrame::StyledPanel);
            auto* column = new QVBoxLayout(card);
            column->addWidget(new QLabel(profiles[i].label));
            column->addWidget(new QLabel(QStringLiteral("3 hours ago")));
            auto* bar = new QProgressBar;
            bar->setValue(i % 100);
            column->addWidget(bar);
            bars.append(bar);
            layout->addWidget(card, i / columns, i % columns);
        }
        area->setWidget(grid);
        parent->layout()->addWidget(area);
    }
};

void BM_BareGrid(benchmark::State& state) {
    const QList<Profile> profiles = benchProfiles();
    const auto container = profilesContainer(profiles);
    const int columns = static_cast<int>(container->read(profilesStateProvider).columns);
    {
        BenchWindow frame;
        frame.window.show();
        QApplication::processEvents();
        for (auto _ : state) {
            auto* page = new BarePage(&frame.window, profiles, columns);
            page->area->show();
            paint(frame);
            QScrollBar* bar = page->area->verticalScrollBar();
            const int step = page->area->viewport()->height();
            for (int i = 0; i < kScrolls; ++i) {
                scrollPage(bar, step);
                paint(frame);
            }
            page->bars[2]->setValue(page->bars[2]->value() + 1);
            paint(frame);
            state.PauseTiming();
            delete page->area;
            delete page;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
    globalState().setContainer(nullptr);
}

}  // namespace

BENCHMARK(BM_ProfilesPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BareGrid)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv) {
    startBenchApplication();
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    return runWithRatio(argc, argv, "BM_ProfilesPage/min_time:3.000", "BM_BareGrid/min_time:3.000");
}
