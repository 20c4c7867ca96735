// Building a settings page of 100 rows of every kind, in sections, to its first frame, against
// 100 plain rows of a label and a check box in a plain scroll area.
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "bench_ratio.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"

namespace {

constexpr int kRows = 100;
constexpr QSize kWindow{420, 760};

QLabel* benchLabel(const QString& text) {
    auto* label = new QLabel(text);
    // A QLabel otherwise inspects its text to decide whether it is rich text; fixing the format
    // leaves that check out on both sides.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The kind follows from i % 5, so 100 rows give 20 of each. Row 7, for example, gives 2 and
// becomes an options row.
QWidget* settingsRow(int i) {
    using namespace ostrune;
    const QString title = QStringLiteral("Setting %1").arg(i);
    ListItemProps props{.title = benchLabel(title),
                        .subtitle = benchLabel(QStringLiteral("Value"))};
    switch (i % 5) {
        case 0:
            // Only multiples of five get here, so the switches alternate: row 0 is on, row 5 off,
            // row 10 on.
            return new ListItem(props,
                                SwitchDelegate{.value = i % 2 == 0, .onChanged = [](bool) {}});
        case 1:
            return new ListItem(props, InputDelegate{.title = title, .value = QStringLiteral("v")});
        case 2:
            return new ListItem(
                props, OptionsDelegate<int>{
                           .title = title,
                           .options = {std::nullopt, 1, 2},
                           .value = 1,
                           .textBuilder = [](const std::optional<int>&) { return QString(); }});
        case 3:
            return new ListItem(props, OpenDelegate{.page = [] { return new QWidget; }});
        default:
            // props is completed before the row is built from it, and the empty handler makes this
            // a row that can be tapped without doing anything.
            props.onTap = [] {};
            return new ListItem(props);
    }
}

// Shows the page and draws its first frame.
void firstFrame(QWidget* page) {
    // Sized before it is shown, so the first layout already works with the final window size.
    page->resize(kWindow);
    page->show();
    // No event loop runs inside the benchmark, so pending events such as layout requests are
    // delivered here, before the page is drawn.
    QApplication::sendPostedEvents();
    QImage target(kWindow, QImage::Format_ARGB32_Premultiplied);
    page->render(&target);
    benchmark::DoNotOptimize(target.constBits());
}

void BM_SettingsPageFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        QList<QWidget*> views;
        // Ten sections of ten rows. Section 3 with i = 4 makes row 34, and 34 % 5 = 4 selects the
        // plain tappable row. Only the first section passes true.
        for (int section = 0; section < kRows / 10; ++section) {
            QList<QWidget*> rows;
            for (int i = 0; i < 10; ++i)
                rows.append(settingsRow(section * 10 + i));
            views.append(ostrune::generateSection(rows, section == 0,
                                                  QStringLiteral("Section %1").arg(section)));
        }
        // The page is destroyed at the end of each round, inside the timed loop, so tearing it
        // down counts here as it does for the plain rows.
        std::unique_ptr<QWidget> page(ostrune::generateListView(views));
        firstFrame(page.get());
    }
}

void BM_PlainRowsFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto page = std::make_unique<QScrollArea>();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setSpacing(0);
        for (int i = 0; i < kRows; ++i) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            // The stretch of 1 gives the label the spare width and keeps the check box at the
            // right edge.
            layout->addWidget(benchLabel(QStringLiteral("Setting %1").arg(i)), 1);
            auto* box = new QCheckBox;
            box->setChecked(i % 2 == 0);
            layout->addWidget(box);
            column->addWidget(row);
        }
        // Called once the content has its layout and rows, since a scroll area needs the layout in
        // place to size its widget. It also takes ownership, so deleting the page frees every row.
        page->setWidget(content);
        // Lets the content follow the width of the viewport; without it the rows would keep their
        // own preferred width.
        page->setWidgetResizable(true);
        firstFrame(page.get());
    }
}

}  // namespace

BENCHMARK(BM_SettingsPageFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRowsFirstFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which picks the platform plugin. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_SettingsPageFirstFrame",
                                        "BM_PlainRowsFirstFrame");
}
