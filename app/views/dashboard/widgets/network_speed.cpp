/*
 * Plots recent traffic as a line chart and prints the newest speed beside the card's title. A
 * watch on trafficsProvider hands the sample list to present, which turns it into chart points and
 * a speed text. Style and colours come from restyle instead, so the two paths change different
 * parts of the same widgets and can run in either order.
 */
#include "views/dashboard/widgets/network_speed.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/fixed_list.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"
#include "widgets/card/info_header.h"
#include "widgets/chart/line_chart.h"

namespace ostrune {

NetworkSpeed::NetworkSpeed(QWidget* parent) : DashboardCard(2, parent) {
    setObjectName(QStringLiteral("networkSpeed"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    // The right inset also becomes the row's margin, which keeps the speed label off the card's
    // edge; the gap below the header comes from the spacing of 16, not from the bottom inset.
    QMarginsF insets = baseInfoEdgeInsets();
    insets.setBottom(0);
    row->setContentsMargins(0, 0, qRound(insets.right()), 0);
    row->setSpacing(8);
    row->addWidget(new InfoHeader(Info{viewText(this, QStringLiteral("networkSpeed")),
                                       QStringLiteral("speed")},
                                  {}, insets),
                   1);
    _speed = new TooltipText(TextElement{.data = {}, .style = {}, .maxLines = 1});
    row->addWidget(_speed, 0, Qt::AlignVCenter);
    column->addWidget(header);

    _chart = new LineChart({}, QColor(), Duration{0});
    column->addSpacing(16);
    column->addWidget(_chart, 1);
    setBody(body, std::nullopt, [] {});

    rx::watch(this, globalState().container(), trafficsProvider,
              [this](const FixedList<Traffic>& traffics) { present(traffics.list()); });
}

QList<Point> NetworkSpeed::_getPoints(const QList<Traffic>& traffics) {
    // Two samples with speeds 5 and 7 give (0, 0), (1, 0), (2, 5), (3, 7); an empty list still
    // gives the two leading points.
    QList<Point> points{{0, 0}, {1, 0}};
    points.reserve(traffics.size() + 2);
    for (qsizetype i = 0; i < traffics.size(); ++i)
        points.append({static_cast<double>(i + 2), TrafficExt::speed(traffics[i])});
    return points;
}

Traffic NetworkSpeed::_getLastTraffic(const QList<Traffic>& traffics) {
    return traffics.isEmpty() ? Traffic{} : traffics.last();
}

void NetworkSpeed::present(const QList<Traffic>& traffics) {
    _chart->setPoints(_getPoints(traffics));
    // Changes a copy of the current element and replaces its text alone, which keeps the style
    // restyle has set.
    TextElement element = _speed->element();
    element.data = TrafficExt::speedText(_getLastTraffic(traffics));
    _speed->setElement(std::move(element));
}

void NetworkSpeed::restyle() {
    const AppTheme& theme = AppTheme::of(this);
    TextStyle style = theme.textTheme.bodySmall;
    QColor colour = theme.colorScheme.color(&ColorRoles::onSurfaceVariant);
    colour.setAlphaF(0.8);
    style.color = colour;
    TextElement element = _speed->element();
    element.style = style;
    _speed->setElement(std::move(element));
    _chart->setColor(theme.colorScheme.color(&ColorRoles::primary));
}

}  // namespace ostrune
