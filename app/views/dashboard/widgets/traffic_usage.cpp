/*
 * Reports traffic twice: this device's totals and the quota returned with the current profile's
 * subscription. The card shows the totals as a donut, a legend and two rows, plus a one-line quota
 * summary, and a tap opens a sheet with the full figures. Card and sheet each watch
 * totalTrafficProvider and currentProfileProvider on their own, so the sheet stays current while
 * open. Both keep the last totals they received, which lets a theme change redraw everything
 * without waiting for new data. A missing quota or a total of zero or less counts as "not
 * returned" in both places.
 */
#include "views/dashboard/widgets/traffic_usage.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "actions/global_state.h"
#include "common/date_time_extension.h"
#include "common/num_ext.h"
#include "models/subscription_info.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"
#include "widgets/card/common_card.h"
#include "widgets/chart/donut_chart.h"
#include "widgets/material/linear_progress.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

// The last second a date can show: 9999-12-31 23:59:59 UTC.
constexpr qint64 kLastShownSecond = 253402300799;

// Used by the sheet and the card's summary alike, so the same byte count reads the same in both.
QString bytesText(double bytes) {
    return TrafficShowExt::show(NumExt::traffic(bytes));
}

QLabel* sheetLabel(const QString& text, const TextStyle& style) {
    auto* label = new QLabel(text);
    // Plain text keeps Qt from reading anything that looks like markup in the text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.toFont());
    // A style without a colour leaves the label on its inherited palette.
    if (style.color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *style.color);
        label->setPalette(palette);
    }
    return label;
}

// The details sheet: rebuilt whenever the totals or the current profile change.
class _TrafficUsageDetailsSheet final : public QWidget {
public:
    explicit _TrafficUsageDetailsSheet(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("trafficUsageDetails"));
        _content = new QWidget;
        _column = new QVBoxLayout(_content);
        _column->setContentsMargins(16, 16, 16, 16);
        _column->setSpacing(0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(_content);
        scroll->viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, which switches the content's auto-fill on; with both fills
        // off, the sheet's own surface shows through.
        _content->setAutoFillBackground(false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AdaptiveSheetScaffold(scroll, QStringLiteral("流量统计"), false, {}));
        rx::Container& container = globalState().container();
        // Each watch stores its value and then rebuilds the whole content, so a change in one
        // source is drawn together with the last known value of the other.
        rx::watch(this, container, totalTrafficProvider, [this](const Traffic& traffic) {
            _traffic = traffic;
            rebuild();
        });
        rx::watch(this, container, currentProfileProvider,
                  [this](const std::optional<Profile>& profile) {
                      _profile = profile;
                      rebuild();
                  });
    }

protected:
    // Built again in the theme of the sheet it stands on, and whenever that theme changes.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Registers for theme changes on the first show rather than in the constructor, because
        // only then does the widget stand in the sheet whose theme it uses. The result is stored,
        // so a registration that returned false is tried again on the next show.
        if (!_listening) {
            _listening = AppTheme::dependOn(this, [this] { rebuild(); });
            rebuild();
        }
    }

private:
    // Empties the column and fills it again from _traffic, _profile and the theme. Nothing may
    // keep a pointer to a row between calls.
    void rebuild() {
        // takeAt hands over ownership of the layout item but not of its widget, so both need
        // deleting. Spacings and the stretch are items without a widget. Widgets go through
        // deleteLater and vanish once control returns to the event loop.
        while (QLayoutItem* item = _column->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const AppTheme& theme = AppTheme::of(this);
        auto* local = new QWidget;
        auto* localColumn = new QVBoxLayout(local);
        localColumn->setContentsMargins(0, 0, 0, 0);
        localColumn->setSpacing(0);
        localColumn->addWidget(sheetLabel(QStringLiteral("本机统计"), theme.textTheme.titleSmall));
        localColumn->addSpacing(8);
        localColumn->addWidget(_buildDataRow(QStringLiteral("上传"), bytesText(_traffic.up)));
        localColumn->addWidget(_buildDataRow(QStringLiteral("下载"), bytesText(_traffic.down)));
        localColumn->addWidget(
            _buildDataRow(QStringLiteral("合计"), bytesText(_traffic.up + _traffic.down)));
        _column->addWidget(card(local));
        _column->addSpacing(12);
        // Without a profile the name is left out, but the subscription card below still appears
        // and shows its notice; a profile with an empty label gets a general title instead.
        if (_profile) {
            const QString label =
                _profile->label.isEmpty() ? QStringLiteral("当前配置") : _profile->label;
            auto* name = new TooltipText(
                TextElement{.data = label,
                            .style = TextStyleExtension::toLight(theme.textTheme.labelLarge),
                            .maxLines = 1});
            name->setObjectName(QStringLiteral("profileLabel"));
            _column->addWidget(name);
            _column->addSpacing(8);
        }
        _column->addWidget(card(_buildSubscriptionSection()));
        _column->addStretch(1);
    }

    QWidget* _buildSubscriptionSection() {
        const AppTheme& theme = AppTheme::of(this);
        const std::optional<SubscriptionInfo> info =
            _profile ? _profile->subscriptionInfo : std::nullopt;
        // No profile, no subscription info and a total of zero or less all end in the same notice.
        // Past this point the total is positive, which the division for the bar relies on.
        if (!info || info->total <= 0) {
            QLabel* text = sheetLabel(
                QStringLiteral("当前订阅没有返回套餐流量信息。通常需要上游订阅链接返回 "
                               "subscription-userinfo 响应头，应用才能显示总量和剩余流量。"),
                TextStyleExtension::toLight(theme.textTheme.bodyMedium));
            text->setWordWrap(true);
            text->setObjectName(QStringLiteral("noQuota"));
            return text;
        }
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(sheetLabel(QStringLiteral("上游套餐"), theme.textTheme.titleSmall));
        column->addSpacing(12);
        const qint64 used = trafficUsed(*info);
        auto* bar = new LinearProgress;
        bar->setObjectName(QStringLiteral("quotaBar"));
        bar->setMinHeight(8);
        QColor track = theme.colorScheme.color(&ColorRoles::primary);
        track.setAlphaF(0.15);
        bar->setTrackColor(track);
        // Usage can exceed the quota: 130 used of 100 gives 1.3, which is drawn as a full bar.
        // Both numbers become doubles first, as an integer division would give 0 for anything
        // below the total.
        bar->setValue(
            std::clamp(static_cast<double>(used) / static_cast<double>(info->total), 0.0, 1.0));
        column->addWidget(bar);
        column->addSpacing(12);
        column->addWidget(_buildDataRow(QStringLiteral("总流量"), bytesText(info->total)));
        column->addWidget(_buildDataRow(QStringLiteral("已用流量"), bytesText(used)));
        column->addWidget(_buildDataRow(QStringLiteral("剩余流量"),
                                        bytesText(SubscriptionInfoExt::remaining(*info))));
        // These two rows format the reported figures as they are, while the used row above goes
        // through trafficUsed, which counts a negative figure as 0.
        column->addWidget(_buildDataRow(QStringLiteral("上传"), bytesText(info->upload)));
        column->addWidget(_buildDataRow(QStringLiteral("下载"), bytesText(info->download)));
        column->addWidget(
            _buildDataRow(QStringLiteral("到期"), trafficExpireText(info->expire, this)));
        return box;
    }

    QWidget* _buildDataRow(const QString& label, const QString& value) {
        const AppTheme& theme = AppTheme::of(this);
        auto* row = new QWidget;
        // The label is part of the object name, so each row in the sheet can be found by what it
        // shows; the value text inside has the same name in every row.
        row->setObjectName(QStringLiteral("dataRow:") + label);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(16);
        layout->addWidget(
            sheetLabel(label, TextStyleExtension::toLight(theme.textTheme.bodyMedium)));
        auto* text = new TooltipText(
            TextElement{.data = value, .style = theme.textTheme.bodyMedium, .maxLines = 1});
        text->setObjectName(QStringLiteral("value"));
        // The value takes the spare width and sits at the right, so values line up whatever the
        // length of their labels.
        layout->addWidget(text, 1, Qt::AlignRight | Qt::AlignVCenter);
        return row;
    }

    // Adds a padding of 16 around the content before it goes into the card.
    static QWidget* card(QWidget* content) {
        auto* padded = new QWidget;
        auto* layout = new QVBoxLayout(padded);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(content);
        return new CommonCard(CommonCardType::plain, padded);
    }

    QWidget* _content;
    QVBoxLayout* _column;
    // The last values received; rebuild reads these two members and never the providers, so it can
    // run at any time after the constructor has set up the column.
    Traffic _traffic;
    std::optional<Profile> _profile;
    bool _listening = false;
};

// The square donut at the left, 12 from the top and bottom, and the legend in the rest.
class DonutRow final : public QWidget {
public:
    // Takes both widgets as children and places them by hand in resizeEvent; there is no layout
    // here. The minimum height of 24 equals the two insets of 12.
    DonutRow(QWidget* donut, QWidget* legend) : _donut(donut), _legend(legend) {
        donut->setParent(this);
        legend->setParent(this);
        setMinimumHeight(24);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // The donut's side is the smaller of the free height and the width. At 200 by 120 it is
        // 96, and the legend starts at 104 with a width of 96. At 60 by 120 the side is 60 and the
        // legend gets a width of 0, where it paints nothing.
        const int side = std::max(0, std::min(height() - 24, width()));
        _donut->setGeometry(0, 12, side, side);
        const int left = side + 8;
        _legend->setGeometry(left, 12, std::max(0, width() - left), side);
    }

private:
    QWidget* _donut;
    QWidget* _legend;
};

}  // namespace

// Adds upload and download with negatives counted as 0 and the sum capped at the largest qint64.
qint64 trafficUsed(const SubscriptionInfo& info) {
    const qint64 upload = std::max<qint64>(0, info.upload);
    const qint64 download = std::max<qint64>(0, info.download);
    // Compares against the remaining room instead of adding first, since signed overflow is
    // undefined. With upload at the maximum and download at 1, the room is one less than upload,
    // so the cap is returned. The subtraction cannot overflow because download is not negative
    // here.
    if (upload > std::numeric_limits<qint64>::max() - download)
        return std::numeric_limits<qint64>::max();
    return upload + download;
}

QString trafficExpireText(qint64 expire, const QObject* context) {
    // Zero and anything beyond the limit in either direction read as no expiry; the limit itself
    // is still shown as a date. The check comes before the conversion, so QDateTime is handed only
    // values within the range.
    if (expire == 0 || expire > kLastShownSecond || expire < -kLastShownSecond)
        return viewText(context, QStringLiteral("infiniteTime"));
    return DateTimeExtension::show(QDateTime::fromSecsSinceEpoch(expire).toLocalTime());
}

QCoro::Task<> showTrafficUsageDetails(QWidget* context) {
    // The sheet is given no figures, since it watches the providers itself; the context serves to
    // open it. The task completes when the awaited sheet call does.
    auto shown = showSheet<Unit>([](QWidget*) { return new _TrafficUsageDetailsSheet; }, context,
                                 SheetProps{.maxWidth = 480, .isScrollControlled = true});
    co_await std::move(shown);
}

// ---- the card ----

TrafficUsage::TrafficUsage(QWidget* parent) : DashboardCard(2, parent) {
    setObjectName(QStringLiteral("trafficUsage"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    const QMarginsF insets = baseInfoEdgeInsets();
    column->setContentsMargins(qRound(insets.left()), 0, qRound(insets.right()),
                               qRound(insets.bottom()));
    column->setSpacing(0);

    // Two empty segments hold the places for upload and download, in that order; showTotals
    // replaces them with real values and colours.
    _donut =
        new DonutChart({DonutChartData(0, QColor()), DonutChartData(0, QColor())}, Duration{300});
    _donut->setObjectName(QStringLiteral("trafficDonut"));
    _legend = new TrafficLegend;
    auto* chartRow = new DonutRow(_donut, _legend);
    column->addWidget(chartRow, 1);

    // Both rows start blank and are filled by setDataItem, so their look is defined in one place.
    _upRow = _buildTrafficDataItem(QStringLiteral("uploadRow"));
    column->addWidget(_upRow);
    column->addSpacing(8);
    _downRow = _buildTrafficDataItem(QStringLiteral("downloadRow"));
    column->addWidget(_downRow);
    column->addSpacing(8);
    _summary = new TooltipText(TextElement{.data = {}, .style = {}, .maxLines = 1});
    _summary->setObjectName(QStringLiteral("quotaSummary"));
    column->addWidget(_summary);

    // The tap callback holds a guarded pointer, so a tap handled after the card is destroyed does
    // nothing.
    QPointer<TrafficUsage> self(this);
    setBody(body,
            Info{viewText(this, QStringLiteral("trafficUsage")), QStringLiteral("data_saver_off")},
            [self] {
                if (self)
                    detach(showTrafficUsageDetails(self), QStringLiteral("traffic details"));
            });

    // The watches come last in the constructor because their callbacks write to the donut, the
    // legend, the rows and the summary.
    rx::Container& container = globalState().container();
    rx::watch(this, container, totalTrafficProvider,
              [this](const Traffic& traffic) { showTotals(traffic); });
    rx::watch(this, container, currentProfileProvider,
              [this](const std::optional<Profile>& profile) {
                  // Replaces the text in a copy of the element, so the style from restyle stays.
                  TextElement element = _summary->element();
                  element.data = _buildSubscriptionSummary(profile);
                  _summary->setElement(std::move(element));
              });
}

QString TrafficUsage::_buildSubscriptionSummary(const std::optional<Profile>& profile) {
    const std::optional<SubscriptionInfo> info = profile ? profile->subscriptionInfo : std::nullopt;
    // Uses the same test as the sheet, so the card never shows a quota where the sheet shows its
    // notice.
    if (!info || info->total <= 0)
        return QStringLiteral("套餐流量：订阅未返回");
    // One arg call with two strings fills both places in a single pass, so a percent sign in the
    // first text cannot be taken for a place marker.
    return QStringLiteral("套餐剩余 %1 / %2")
        .arg(bytesText(SubscriptionInfoExt::remaining(*info)), bytesText(info->total));
}

// The names "arrow", "number" and "unit" are the same in both rows; setDataItem searches within
// one row, which keeps them apart. Renaming one here means renaming it there too, as the found
// child is used without a check.
QWidget* TrafficUsage::_buildTrafficDataItem(const QString& objectName) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon = new MaterialIcon(QString(), 14);
    icon->setObjectName(QStringLiteral("arrow"));
    layout->addWidget(icon);
    layout->addSpacing(8);
    auto* number = new TooltipText(TextElement{.data = {}, .style = {}, .maxLines = 1});
    number->setObjectName(QStringLiteral("number"));
    layout->addWidget(number, 1);
    auto* unit = new TooltipText(TextElement{.data = {}, .style = {}, .maxLines = 1});
    unit->setObjectName(QStringLiteral("unit"));
    layout->addWidget(unit);
    return row;
}

void TrafficUsage::setDataItem(QWidget* row, double bytes, const QColor& colour,
                               const QString& iconName) {
    const AppTheme& theme = AppTheme::of(this);
    // The amount is split into a value and a unit because they stand in separate labels, the unit
    // in a lighter style.
    const TrafficShow shown = NumExt::traffic(bytes);
    auto* icon = row->findChild<MaterialIcon*>(QStringLiteral("arrow"));
    icon->setName(iconName);
    icon->setColor(colour);
    auto* number = row->findChild<TooltipText*>(QStringLiteral("number"));
    number->setElement(
        TextElement{.data = shown.value, .style = theme.textTheme.bodySmall, .maxLines = 1});
    auto* unit = row->findChild<TooltipText*>(QStringLiteral("unit"));
    unit->setElement(TextElement{.data = shown.unit,
                                 .style = TextStyleExtension::toLighter(theme.textTheme.bodySmall),
                                 .maxLines = 1});
}

// Draws the totals everywhere on the card and remembers them for restyle. The two colours are
// taken from the current theme on each call and shared by donut, legend and arrows, so the three
// agree on which colour means upload.
void TrafficUsage::showTotals(const Traffic& traffic) {
    _traffic = traffic;
    CommonTheme& common = currentCommonTheme();
    const QColor up = common.darken3PrimaryContainer();
    const QColor down = common.darken2SecondaryContainer();
    _donut->setData({DonutChartData(traffic.up, up), DonutChartData(traffic.down, down)});
    _legend->setColours(up, down);
    setDataItem(_upRow, traffic.up, up, QStringLiteral("arrow_upward"));
    setDataItem(_downRow, traffic.down, down, QStringLiteral("arrow_downward"));
}

void TrafficUsage::restyle() {
    const AppTheme& theme = AppTheme::of(this);
    TextElement element = _summary->element();
    element.style = TextStyleExtension::toLighter(theme.textTheme.bodySmall);
    _summary->setElement(std::move(element));
    // Drawing the remembered totals again is what brings the new theme's colours and text styles
    // to the donut, the legend and the rows.
    showTotals(_traffic);
}

// ---- the legend ----

TrafficLegend::TrafficLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trafficLegend"));
}

void TrafficLegend::setColours(const QColor& up, const QColor& down) {
    // showTotals calls this on every traffic update, mostly with unchanged colours; returning
    // early spares a repaint each time.
    if (up == _up && down == _down)
        return;
    _up = up;
    _down = down;
    update();
}

// Decides for both entries together: the legend appears whole or not at all. The labels are
// measured in the current style and language, so the answer can change with theme or text as well
// as with size.
bool TrafficLegend::isShown() const {
    const TextStyle style = AppTheme::of(this).textTheme.bodySmall;
    const Measure& measure = currentMeasure();
    const double wider =
        std::max(measure
                     .computeTextSize(TextElement{.data = viewText(this, QStringLiteral("upload")),
                                                  .style = style})
                     .width(),
                 measure
                     .computeTextSize(TextElement{
                         .data = viewText(this, QStringLiteral("download")), .style = style})
                     .width());
    // The 24 is the swatch of 20 plus a gap of 4. With labels 30 and 45 wide, the legend needs a
    // width of 69; at 68 it stays blank.
    return width() >= wider + 24;
}

void TrafficLegend::paintEvent(QPaintEvent*) {
    if (!isShown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::of(this);
    const TextStyle style = theme.textTheme.bodySmall;
    const Measure& measure = currentMeasure();
    const QString labels[2] = {viewText(this, QStringLiteral("upload")),
                               viewText(this, QStringLiteral("download"))};
    const QColor colours[2] = {_up, _down};
    // A line is at least as high as the swatch, so the swatch is never placed above the top of its
    // line.
    const double lineHeight = std::max(8.0, style.lineHeight());
    const double total = lineHeight * 2 + 4;
    // Centres the block of two lines and a gap of 4. At a height of 96 with lines of 16, the block
    // is 36 high, so the lines start at 30 and 50.
    double top = (height() - total) / 2;
    for (int i = 0; i < 2; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[i]);
        // The swatch is centred in its line: in a line of 16 that starts at 30, it begins at 34.
        painter.drawRoundedRect(QRectF(0, top + (lineHeight - 8) / 2, 20, 8), 3, 3);
        // The text may use the width right of the swatch, the same 24 that isShown allows for, so
        // a legend that passed that test has room for both labels.
        const LaidOutText text =
            measure.computeText(TextElement{.data = labels[i], .style = style, .maxLines = 1},
                                std::max(0, width() - 24));
        // Centred by the height of the laid-out text, which can differ from the style's line
        // height.
        text.paint(painter, QPointF(24, top + (lineHeight - text.size().height()) / 2),
                   theme.colorScheme.color(&ColorRoles::onSurface));
        top += lineHeight + 4;
    }
}

}  // namespace ostrune
