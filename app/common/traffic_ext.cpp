/*
 * Turns the up and down amounts of a Traffic into display texts. NumExt picks number and unit, and
 * TrafficShowExt::show joins them. The long form serves speedText and desc, the short form
 * trayTitle.
 */
#include "common/traffic_ext.h"

#include "common/num_ext.h"

namespace ostrune::TrafficExt {

namespace {

QString longForm(double bytes) {
    return TrafficShowExt::show(NumExt::traffic(bytes));
}

QString shortForm(double bytes) {
    // show adds no blank; the one in "2 KB" is already part of the short form's unit.
    return TrafficShowExt::show(NumExt::shortTraffic(bytes));
}

}  // namespace

double speed(const Traffic& traffic) {
    return traffic.up + traffic.down;
}

QString speedText(const Traffic& traffic) {
    return QStringLiteral("↑ ") + longForm(traffic.up) + QStringLiteral("/s   ↓ ") +
           longForm(traffic.down) + QStringLiteral("/s");
}

QString desc(const Traffic& traffic) {
    return longForm(traffic.up) + QStringLiteral(" ↑ ") + longForm(traffic.down) +
           QStringLiteral(" ↓");
}

QString trayTitle(const Traffic& traffic) {
    return shortForm(traffic.up) + QStringLiteral("/s \n ") + shortForm(traffic.down) +
           QStringLiteral("/s");
}

}  // namespace ostrune::TrafficExt
