/*
 * Builds three cards that show live provider values. Each constructor lays out its child widgets
 * once and then subscribes to its data; present() turns what arrives into texts, chart points or
 * bar progress. For the country and traffic cards the choice of texts and states sits in the
 * static of() functions, which fill a plain view struct without touching widgets. Subscribing
 * comes after the layout because present() writes to those children. Theme changes take a separate
 * path: lines get their style from a callback, while followTheme callbacks refresh stored colours
 * or repaint.
 */
#include "custom/ui/home/metric_cards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/fixed_list.h"
#include "common/num_ext.h"
#include "custom/beginner/beginner_display.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "custom/ui/look/panel.h"
#include "models/profile.h"
#include "providers/network_detection.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/num_ext_scale.h"
#include "widgets/chart/line_chart.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune {

using ostrune_look::withOpacity;

namespace {

constexpr QMargins kCardInsets(11, 11, 11, 11);

// Passes a callback rather than a finished style: the member pointers name the text role and the
// theme colour to read, and both are looked up from the widget handed in on each call, so no theme
// value is stored here.
OstruneLine* cardLine(TextStyle TextTheme::*role, bool bold, QColor OstruneTheme::*colour,
                      Qt::Alignment alignment = Qt::AlignLeft) {
    return new OstruneLine(
        [role, bold, colour](const QWidget* w) {
            TextStyle s = AppTheme::of(w).textTheme.*role;
            if (bold)
                s = TextStyleExtension::toBold(s);
            s.color = OstruneTheme::of(w).*colour;
            return s;
        },
        alignment);
}

QString trafficText(double bytes) {
    return TrafficShowExt::show(NumExt::traffic(bytes));
}

// The header row of a card: glyph, title taking the free width, and a small note.
QWidget* cardHeader(OstruneGlyph* glyph, OstruneLine* title, const QString& note) {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addSpacing(7);
    // An ignored width keeps a long title from setting the card's minimum width; the stretch of 1
    // then gives it what the glyph, the 7 px gap and the note leave.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(title, 1, Qt::AlignVCenter);
    auto* small = cardLine(&TextTheme::labelSmall, false, &OstruneTheme::inkMuted);
    small->setText(note);
    row->addWidget(small, 0, Qt::AlignVCenter);
    return header;
}

}  // namespace

// ---- speed

OstruneNetworkSpeedCard::OstruneNetworkSpeedCard(rx::Container& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ostruneNetworkSpeed"));
    setFixedHeight(cardHeight());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = cardLine(&TextTheme::titleSmall, true, &OstruneTheme::ink);
    title->setText(QStringLiteral("网络速度"));
    column->addWidget(cardHeader(new OstruneGlyph(OstruneGlyphType::speed, 16), title,
                                 QStringLiteral("实时折线")));
    column->addSpacing(9);
    _speed = cardLine(&TextTheme::headlineSmall, true, &OstruneTheme::ink);
    _speed->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_speed);
    column->addSpacing(7);
    _chart = new LineChart({}, QColor(), Duration(kChartMs));
    column->addWidget(_chart, 1);
    _panel = new OstrunePanel(body, false, true, kCardInsets);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);

    ostrune_look::followTheme(this, [this] { _chart->setColor(OstruneTheme::of(this).accent); });
    _chart->setColor(OstruneTheme::of(this).accent);
    // Must stay behind the creation of _speed and _chart, since present() uses both as soon as a
    // value is delivered.
    rx::watch(this, container, trafficsProvider,
              [this](const FixedList<Traffic>& samples) { present(samples.list()); });
}

// 103 px more than the traffic card, whose height is getWidgetHeight(2) alone; rounded because
// widget heights are whole pixels.
int OstruneNetworkSpeedCard::cardHeight() {
    return static_cast<int>(std::lround(getWidgetHeight(2) + 103));
}

// Keeps the newest kKeptSamples and numbers them by their place in that window, from x = 2 behind
// two zero points. With 30 samples skip is 2, so samples[2] lands at x = 2 and samples[29] at x =
// 29; a further sample shifts the line left instead of extending it. With 5 samples x runs to 6,
// and with none the two fixed points still give a flat line.
QList<Point> OstruneNetworkSpeedCard::points(const QList<Traffic>& samples) {
    const qsizetype skip = std::max<qsizetype>(0, samples.size() - kKeptSamples);
    QList<Point> out{{0, 0}, {1, 0}};
    out.reserve(samples.size() - skip + 2);
    for (qsizetype i = skip; i < samples.size(); ++i)
        out.append({static_cast<double>(i - skip + 2), TrafficExt::speed(samples[i])});
    return out;
}

void OstruneNetworkSpeedCard::present(const QList<Traffic>& samples) {
    // The last sample is the current speed; an empty list has no last(), so a zero Traffic is
    // formatted in its place.
    _speed->setText(TrafficExt::speedText(samples.isEmpty() ? Traffic{} : samples.last()));
    _chart->setPoints(points(samples));
}

// ---- country

DetectionCardView DetectionCardView::of(const NetworkDetectionState& state) {
    DetectionCardView v;
    // An answer wins, also while a new check runs.
    if (state.ipInfo) {
        const QString code = state.ipInfo->countryCode;
        v.hasInfo = true;
        v.title = beginner::countryCodeToEmoji(code) + QLatin1Char(' ') + code.toUpper();
        v.status = QStringLiteral("国家检测正常");
        return v;
    }
    // Without an answer isLoading alone decides: true gives the spinner and the checking text,
    // false the timeout text.
    v.title = QStringLiteral("未知");
    v.spinner = state.isLoading;
    v.status = state.isLoading ? QStringLiteral("正在检测") : QStringLiteral("检测超时");
    return v;
}

// The 36 px round badge: a loading star or the country glyph.
class OstruneNetworkDetectionCard::Badge final : public QWidget {
public:
    Badge() {
        setFixedSize(36, 36);
        _glyph = new OstruneGlyph(OstruneGlyphType::country, 20, std::nullopt, false, 0, this);
        _glyph->move(8, 8);
        _loading = new CommonCircleLoading(this);
        _loading->setGeometry(9, 9, 18, 18);
        ostrune_look::followTheme(this, [this] { restyle(); });
    }
    void setView(bool hasInfo, bool spinner) {
        _hasInfo = hasInfo;
        _glyph->setVisible(!spinner);
        _loading->setVisible(spinner);
        restyle();
    }
    // isVisibleTo() reports the star's own state even while the card is not on screen, where
    // isVisible() would be false.
    bool spinning() const { return _loading->isVisibleTo(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        const OstruneTheme theme = OstruneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_hasInfo ? withOpacity(theme.accent, 0.38) : theme.line, 1));
        painter.setBrush(_hasInfo ? withOpacity(theme.accent, 0.15) : withOpacity(theme.ink, 0.10));
        // Half a pixel in on each side keeps the 1 px outline, centred on the ellipse, inside the
        // widget instead of being cut at its edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    // The ring reads the theme while painting and needs only update(); the glyph stores its
    // colour, so a theme or answer change must be pushed to it.
    void restyle() {
        const OstruneTheme theme = OstruneTheme::of(this);
        _glyph->setColor(_hasInfo ? theme.accent : theme.inkSoft);
        update();
    }
    OstruneGlyph* _glyph;
    CommonCircleLoading* _loading;
    bool _hasInfo = false;
};

// The badge exists before the layout and becomes a child of body once the row takes it. Equal
// stretches above and below the two text lines centre them beside it.
OstruneNetworkDetectionCard::OstruneNetworkDetectionCard(rx::Container& container, QWidget* parent)
    : QWidget(parent), _badge(new Badge) {
    setObjectName(QStringLiteral("ostruneNetworkDetection"));
    setFixedHeight(kHeight);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    row->addSpacing(9);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addStretch(1);
    _title = cardLine(&TextTheme::titleMedium, true, &OstruneTheme::ink);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(_title);
    texts->addSpacing(3);
    _status = cardLine(&TextTheme::bodySmall, false, &OstruneTheme::inkMuted);
    _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(_status);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OstrunePanel(body, false, false, kCardInsets));
    rx::watch(this, container, networkDetectionProvider,
              [this](const NetworkDetectionState& state) { present(state); });
}

QWidget* OstruneNetworkDetectionCard::badge() const {
    return _badge;
}

void OstruneNetworkDetectionCard::present(const NetworkDetectionState& state) {
    _view = DetectionCardView::of(state);
    _title->setText(_view.title);
    _status->setText(_view.status);
    _badge->setView(_view.hasInfo, _view.spinner);
}

// ---- traffic

TrafficCardView TrafficCardView::of(const std::optional<SubscriptionInfo>& info,
                                    const Traffic& total) {
    TrafficCardView v;
    // A missing subscription and a total of 0 both count as no quota, which also keeps the
    // division below from dividing by zero.
    v.hasQuota = info && info->total > 0;
    if (v.hasQuota) {
        const qint64 remaining = SubscriptionInfoExt::remaining(*info);
        v.title = QStringLiteral("套餐余量");
        v.figure = trafficText(static_cast<double>(remaining));
        v.bottom = QStringLiteral("总量 ") + trafficText(static_cast<double>(info->total));
        // Both sides become double first, since integer division would give 0 for anything short
        // of the full quota: 30 left of 120 yields 0.25. The clamp holds the bar in range if
        // remaining lies outside 0..total.
        v.progress =
            std::clamp(static_cast<double>(remaining) / static_cast<double>(info->total), 0.0, 1.0);
        return v;
    }
    v.title = QStringLiteral("本机流量");
    v.figure = trafficText(total.up + total.down);
    v.bottom = QStringLiteral("上行 ") + trafficText(total.up) + QStringLiteral(" · 下行 ") +
               trafficText(total.down);
    return v;
}

// A 6 px bar with round ends: brass over a track of the hairline colour.
class OstruneTrafficUsageCard::Bar final : public QWidget {
public:
    Bar() {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ostrune_look::followTheme(this, [this] { update(); });
    }
    void setProgress(double progress) {
        if (_progress == progress)
            return;
        _progress = progress;
        update();
    }
    double progress() const { return _progress; }

protected:
    void paintEvent(QPaintEvent*) override {
        const OstruneTheme theme = OstruneTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        painter.setBrush(theme.line);
        painter.drawPath(ostrune_look::stadiumPath(track));
        // Stops at the bare track, as the minimum width below would otherwise paint a round dot
        // for an empty quota.
        if (_progress <= 0)
            return;
        painter.setBrush(theme.brass);
        // The filled part is at least as wide as it is high, so its round ends keep their shape:
        // on a 200 px bar a share of 0.01 would be 2 px and is drawn 6 px wide, while 0.5 gives
        // 100 px.
        painter.drawPath(ostrune_look::stadiumPath(
            QRectF(track.left(), track.top(), std::max(track.height(), track.width() * _progress),
                   track.height())));
    }

private:
    double _progress = 0;
};

OstruneTrafficUsageCard::OstruneTrafficUsageCard(rx::Container& container,
                                                 std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _container(container), _bar(new Bar) {
    setObjectName(QStringLiteral("ostruneTrafficUsage"));
    setFixedHeight(cardHeight());
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = cardLine(&TextTheme::titleSmall, true, &OstruneTheme::ink);
    column->addWidget(cardHeader(new OstruneGlyph(OstruneGlyphType::traffic, 16, std::nullopt),
                                 _title, QStringLiteral("详情")));
    // Pushes figure, bar and bottom line to the lower edge. A hidden bar takes no room, but both 7
    // px gaps stay, so without a quota figure and bottom line are 14 px apart.
    column->addStretch(1);
    _figure = cardLine(&TextTheme::headlineSmall, true, &OstruneTheme::ink);
    _figure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_figure);
    column->addSpacing(7);
    column->addWidget(_bar);
    column->addSpacing(7);
    _bottom = cardLine(&TextTheme::bodySmall, false, &OstruneTheme::inkMuted);
    _bottom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(_bottom);
    _panel = new OstrunePanel(body, false, false, kCardInsets, std::move(onTap));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);

    // The glyph is brass, not the idle ink.
    auto* glyph = body->findChild<OstruneGlyph*>();
    // findChild() takes an OstruneGlyph from anywhere under body, and the header's is the only one
    // there; a second glyph in this card would make the lookup ambiguous.
    ostrune_look::followTheme(this,
                              [glyph, this] { glyph->setColor(OstruneTheme::of(this).brass); });
    glyph->setColor(OstruneTheme::of(this).brass);

    // The delivered value is ignored because the view needs both providers; present() reads the
    // pair afresh, whichever one changed.
    const auto changed = [this](const auto&) { present(); };
    rx::listen(this, container, totalTrafficProvider, changed);
    rx::listen(this, container, currentProfileProvider, changed);
    present();
}

QWidget* OstruneTrafficUsageCard::bar() const {
    return _bar;
}

int OstruneTrafficUsageCard::cardHeight() {
    return static_cast<int>(std::lround(getWidgetHeight(2)));
}

void OstruneTrafficUsageCard::present() {
    // No profile and a profile without subscription info end alike, as an empty optional that
    // selects the local totals.
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    _view = TrafficCardView::of(profile ? profile->subscriptionInfo : std::nullopt,
                                _container.read(totalTrafficProvider));
    _title->setText(_view.title);
    _figure->setText(_view.figure);
    _bottom->setText(_view.bottom);
    _bar->setVisible(_view.hasQuota);
    _bar->setProgress(_view.progress);
}

}  // namespace ostrune
