/*
 * Turns usage figures into a bar and a line of text, both built once in the constructor. Without
 * figures, or with a total of 0, nothing is built, and the null _bar then marks the view as empty
 * for the methods that would use it. Theme colours and fonts are applied apart from the figures,
 * by restyle, at construction, at the first show and on theme changes.
 */
#include "widgets/card/subscription_info_view.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "common/date_time_extension.h"
#include "common/num_ext.h"
#include "common/traffic_show.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/material/linear_progress.h"

namespace ostrune {

SubscriptionInfoView::SubscriptionInfoView(std::optional<SubscriptionInfo> info, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The total is the divisor of the bar's share below, so 0 has to stop here.
    if (!info || info->total == 0)
        return;
    // Converting before adding keeps the sum from being bound by the range of the fields' own
    // type.
    const double used = double(info->upload) + double(info->download);
    _bar = new LinearProgress(this);
    _bar->setMinHeight(6);
    // Usage past the total fills the bar and no more: 30 up and 90 down of 100 gives 1.2, held at
    // 1.0, while the text still shows the full 120.
    _bar->setValue(std::clamp(used / double(info->total), 0.0, 1.0));
    _text = usageText(*info);
    _label = new QLabel(this);
    _label->setTextFormat(Qt::PlainText);
    _label->setText(_text);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(8);
    column->addWidget(_bar);
    column->addWidget(_label, 0, Qt::AlignLeft);
    restyle();
}

std::optional<double> SubscriptionInfoView::progress() const {
    if (!_bar)
        return std::nullopt;
    return _bar->value();
}

QString SubscriptionInfoView::usageText(const SubscriptionInfo& info) {
    const double used = double(info.upload) + double(info.download);
    // An expiry of 0 stands for no end date; other values are seconds since the epoch, shown in
    // local time.
    const QString expiry =
        info.expire == 0
            ? AppLocalizations().infiniteTime()
            : DateTimeExtension::show(QDateTime::fromSecsSinceEpoch(info.expire, Qt::LocalTime));
    return TrafficShowExt::show(NumExt::traffic(used)) + QStringLiteral(" / ") +
           TrafficShowExt::show(NumExt::traffic(double(info.total))) + QStringLiteral(" · ") +
           expiry;
}

QSize SubscriptionInfoView::sizeHint() const {
    // An empty view has no layout, for which QWidget would report an invalid size; 0 by 0 makes it
    // ask for no room.
    if (!_bar)
        return {0, 0};
    return QWidget::sizeHint();
}

void SubscriptionInfoView::restyle() {
    if (!_bar)
        return;
    const ColorScheme& scheme = BuildContextExtension::colorScheme(this);
    _bar->setTrackColor(ColorExtension::opacity15(scheme.color(&ColorRoles::primary)));
    const TextStyle style =
        TextStyleExtension::toLight(BuildContextExtension::textTheme(this).labelMedium);
    _label->setFont(style.toFont());
    // Changing a copy of the palette leaves its other colours as they were.
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText,
                     style.color.value_or(scheme.color(&ColorRoles::onSurface)));
    _label->setPalette(palette);
}

void SubscriptionInfoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An empty view has nothing to restyle, so it never subscribes.
    if (_listening || !_bar)
        return;
    _listening = true;
    AppTheme::dependOn(this, [this] { restyle(); });
    restyle();
}

}  // namespace ostrune
