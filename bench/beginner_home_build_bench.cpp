// Building the start page (not kept, so built at every visit) in a 1000 × 800 window to its
// first painted frame: the brand header, the onboarding card, the hero, the lane section and the
// five default modules; against the same sections made of plain QFrames and QLabels with the
// same texts and the same number of cards. Each side handles the events the build posts before
// its frame, as the event loop would; taking the page down is not timed.
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "bench_ratio.h"
#include "l10n/app_localizations.h"
#include "pages/beginner_home/beginner_home_view.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"

namespace {

using namespace ostrune;

// The window, the target image and the view size given to the providers share these numbers, so
// the page is built for the size at which it is rendered.
constexpr int kWidth = 1000;
constexpr int kHeight = 800;

// The window both benchmarks build into. It is themed, shown and settled in the constructor,
// outside the timed loop, so an iteration pays only for its page.
struct HomeFrame {
    QWidget window;
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    // Declared after window because it is constructed on it; the window owns the layout.
    QVBoxLayout* layout = new QVBoxLayout(&window);

    HomeFrame() {
        window.resize(kWidth, kHeight);
        layout->setContentsMargins(0, 0, 0, 0);
        AppTheme::provideScope(
            &window, AppTheme::fromScheme(ColorScheme::fromSeed(0xFF665390, Brightness::light,
                                                                DynamicSchemeVariant::tonalSpot)));
        window.show();
        QApplication::processEvents();
    }
    void render() {
        // Painting into an image runs at once, without waiting for an update event. DrawChildren
        // alone leaves out the window's own background, so the time goes to the page.
        window.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
};

// A fresh install's settings and the view size, for as long as the page lives.
struct HomeScope {
    rx::Container container{{viewSizeProvider.overrideWithState(QSizeF(kWidth, kHeight))}};
    HomeScope() { globalState().setContainer(&container); }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the container still exists.
    ~HomeScope() { globalState().setContainer(nullptr); }
};

// A widget added to the layout of a visible window is shown by a queued call, and layout requests
// are posted too. Rendering without delivering them would leave the new page out of the picture.
void settleAndRender(HomeFrame& frame) {
    QCoreApplication::sendPostedEvents();
    frame.render();
}

// Deleting the page also takes it out of the layout, so the next iteration starts with an empty
// window. Deferred deletions are flushed by hand because the benchmark loop does not return to an
// event loop, and they could otherwise pile up across iterations.
void takeDown(QWidget* page) {
    delete page;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_BeginnerHomeBuild(benchmark::State& state) {
    // The scope comes before the frame, so the container is in place before a page is constructed
    // and is destroyed after the window.
    HomeScope scope;
    HomeFrame frame;
    for (auto _ : state) {
        auto* page = new BeginnerHomeView;
        frame.layout->addWidget(page);
        settleAndRender(frame);
        // Only the construction, the posted events and the render are timed; both benchmarks pause
        // at the same point, so the cost of pausing falls on each alike.
        state.PauseTiming();
        takeDown(page);
        state.ResumeTiming();
    }
}

// Returned without a parent; the layout it is added to hands it to that layout's widget.
QLabel* plainLabel(const QString& text) {
    return new QLabel(text);
}

// A framed box of texts, as a card.
QFrame* plainCard(const QStringList& texts) {
    // The card has no parent yet and belongs to the caller until a layout adopts it. The labels
    // become its children through the column.
    auto* card = new QFrame;
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    for (const QString& text : texts)
        column->addWidget(plainLabel(text));
    return card;
}

// Builds the comparison page: a bar on top, then a scroll area holding twelve cards in all, five
// of them in the grid. The result has no parent, and the caller's layout takes it over.
QWidget* plainHome() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->addStretch(1);
    barRow->addWidget(plainLabel(QStringLiteral("关闭代理")));
    barRow->addWidget(plainLabel(QStringLiteral("编辑布局")));
    outer->addWidget(bar);
    auto* scroll = new QScrollArea;
    // Lets the content follow the viewport's width; otherwise the scroll area would keep the
    // content at its own size.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);
    column->addWidget(plainCard({QStringLiteral("Ostrune"), QStringLiteral("HOME")}));
    column->addWidget(plainCard(
        {QStringLiteral("三步开始上网"), QStringLiteral("跳过"), QStringLiteral("添加一个订阅"),
         QStringLiteral("把机场给你的链接填进来，就有了上网线路"), QStringLiteral("添加订阅"),
         QStringLiteral("Provider A"), QStringLiteral("Provider B"), QStringLiteral("Provider C"),
         QStringLiteral("Provider D"), QStringLiteral("挑一个节点"),
         QStringLiteral("选一条线路，决定你从哪里出网"), QStringLiteral("选节点"),
         QStringLiteral("开启日常代理"), QStringLiteral("一键启用，开始正常上网"),
         QStringLiteral("启用日常代理")}));
    column->addWidget(plainCard({QStringLiteral("轻点一个模式，让网络开始流动"),
                                 QStringLiteral("选择适合你的水流"), QStringLiteral("状态 未连接"),
                                 QStringLiteral("模式 请选择模式")}));
    // A QFrame draws no border by default, so this one only groups the three lane cards and does
    // not count as a card.
    auto* lanes = new QFrame;
    auto* laneRow = new QHBoxLayout(lanes);
    laneRow->addWidget(plainCard({QStringLiteral("AI"), QStringLiteral("ChatGPT·Claude 等更稳")}));
    laneRow->addWidget(
        plainCard({QStringLiteral("流媒体"), QStringLiteral("Netflix·油管 看片不卡区")}));
    laneRow->addWidget(
        plainCard({QStringLiteral("国内直连"), QStringLiteral("国内站·网银 更快更稳")}));
    column->addWidget(plainCard({QStringLiteral("常用场景 · 一键配好")}));
    column->addWidget(lanes);
    auto* grid = new QWidget;
    auto* cells = new QGridLayout(grid);
    const QStringList mode{QStringLiteral("日常代理"),
                           QStringLiteral("待选择"),
                           QStringLiteral("适合网页、聊天和日常访问，轻量稳定。"),
                           QStringLiteral("未选择节点"),
                           QStringLiteral("未测试"),
                           QStringLiteral("选择节点后可获得稳定性建议"),
                           QStringLiteral("启用日常代理")};
    // The grid is 12 columns wide: the first row is split 6 + 6 and the second 8 + 4, while the
    // last card takes 4 and leaves the other 8 empty.
    cells->addWidget(plainCard(mode), 0, 0, 1, 6);
    cells->addWidget(plainCard(mode), 0, 6, 1, 6);
    cells->addWidget(plainCard({QStringLiteral("网络速度"), QStringLiteral("实时折线"),
                                QStringLiteral("↑ 0B/s   ↓ 0B/s")}),
                     1, 0, 1, 8);
    cells->addWidget(plainCard({QStringLiteral("未知"), QStringLiteral("检测超时")}), 1, 8, 1, 4);
    cells->addWidget(plainCard({QStringLiteral("本机流量"), QStringLiteral("详情"),
                                QStringLiteral("0B"), QStringLiteral("上行 0B · 下行 0B")}),
                     2, 0, 1, 4);
    column->addWidget(grid);
    // Takes up spare height, so the sections stay at the top instead of being spread out.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return page;
}

void BM_PlainHomeBuild(benchmark::State& state) {
    // The plain widgets read nothing from the container; it is set up so that both benchmarks run
    // under the same conditions.
    HomeScope scope;
    HomeFrame frame;
    for (auto _ : state) {
        QWidget* page = plainHome();
        frame.layout->addWidget(page);
        settleAndRender(frame);
        state.PauseTiming();
        takeDown(page);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_BeginnerHomeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainHomeBuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ostrune::AppLocalizations::load(ostrune::Locale(QStringLiteral("en")));
    // These strings must match the function names registered above, so renaming a benchmark means
    // changing its string as well.
    return ostrune::bench::runWithRatio(argc, argv, "BM_BeginnerHomeBuild", "BM_PlainHomeBuild");
}
