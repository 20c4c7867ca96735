// The theme page's ten colour-scheme tiles built and drawn once from a cold scheme cache (the
// first opening of the theme page), against ten plain tiles: the same selectable card holding a
// square of one fixed colour, so the ratio is what the generated schemes and their previews
// cost. One cold scheme alone is measured too.
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "bench_ratio.h"
#include "models/theme_props.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color/color_roles.h"
#include "widgets/card/common_card.h"
#include "widgets/card/select_icon.h"
#include "widgets/common/color_scheme_box.h"

namespace {

constexpr int kTiles = 10;

class FixedSquare final : public QWidget {
public:
    explicit FixedSquare(QColor colour) : _colour(colour) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

private:
    QColor _colour;
};

QWidget* plainTile(QColor colour) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(new FixedSquare(colour));
    ostrune::CommonCardOptions options;
    options.onPressed = [] {};
    options.selectWidget = new ostrune::SelectIcon;
    return new ostrune::CommonCard(ostrune::CommonCardType::plain, content, options);
}

QList<std::optional<QRgb>> tileColours() {
    QList<std::optional<QRgb>> colours = {std::nullopt};
    for (qint64 c : ostrune::ThemeProps{}.primaryColors)
        colours << static_cast<QRgb>(c);
    colours << 0xFFE91E63 << 0xFF009688;
    return colours;
}

template <class Build>
void buildAndDraw(benchmark::State& state, Build build) {
    QImage target(kTiles * 96, 96, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A fresh container and no cached scheme: every scheme is generated again.
        ostrune::clearSchemeCache();
        ostrune::rx::Container container;
        QWidget page;
        ostrune::AppTheme::provideScope(&page, ostrune::AppTheme{});
        auto* row = new QHBoxLayout(&page);
        row->setContentsMargins(4, 4, 4, 4);
        build(container, row);
        page.resize(kTiles * 96, 96);
        page.show();
        page.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_ColorSchemeTiles(benchmark::State& state) {
    buildAndDraw(state, [](ostrune::rx::Container& container, QHBoxLayout* row) {
        for (const auto& colour : tileColours())
            row->addWidget(new ostrune::ColorSchemeBox(container, colour, false, [] {}));
    });
}

void BM_PlainTiles(benchmark::State& state) {
    buildAndDraw(state, [](ostrune::rx::Container&, QHBoxLayout* row) {
        for (const auto& colour : tileColours())
            row->addWidget(plainTile(QColor::fromRgb(colour.value_or(0xFF888888))));
    });
}

// In the variant the theme page starts with.
void BM_OneColdScheme(benchmark::State& state) {
    const ostrune::DynamicSchemeVariant variant = ostrune::ThemeProps{}.schemeVariant;
    for (auto _ : state) {
        ostrune::clearSchemeCache();
        const ostrune::ColorRoles roles =
            ostrune::schemeFromSeed(0xFF6750A4, ostrune::Brightness::light, variant);
        benchmark::DoNotOptimize(roles.primary);
    }
}

BENCHMARK(BM_ColorSchemeTiles);
BENCHMARK(BM_PlainTiles);
BENCHMARK(BM_OneColdScheme)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return ostrune::bench::runWithRatio(argc, argv, "BM_ColorSchemeTiles", "BM_PlainTiles");
}
