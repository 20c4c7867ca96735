/*
 * Lays out one connection or request as a scrolling column of labels and values. rows() decides
 * which rows exist and in what order without creating a widget; the constructor turns the pairs
 * into widgets. The last pair is special: its label goes to _buildChains, which takes the chips
 * from _trackerInfo, so a new row has to be added before it. The view keeps its own copy of the
 * entry and does not follow later changes.
 */
#include "views/connection/tracker_info_detail_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/date_time_extension.h"
#include "common/num_ext.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "views/common/page_context.h"
#include "widgets/card/common_chip.h"
#include "widgets/scaffold/flow_layout.h"

namespace ostrune {

namespace {

constexpr int kRowPaddingX = 16;
constexpr int kRowPaddingY = 8;
constexpr int kChipSpacing = 8;
// A value from outside can be huge; the row shows its start.
constexpr qsizetype kMaxShownValue = 10000;

// The conversion to double is exact up to 2^53 bytes, about 9 petabytes.
QString bytes(qint64 count) {
    return TrafficShowExt::show(NumExt::traffic(double(count)));
}

// The address decides: without one the result is empty even if a port is set, and rows() then
// leaves the row out.
QString joined(const QString& address, const QString& port) {
    if (address.isEmpty())
        return {};
    return port.isEmpty() ? address : address + QChar(':') + port;
}

QLabel* selectable(const QString& text) {
    auto* label = new QLabel;
    // QLabel's default format would guess, and could render a value that looks like HTML as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

}  // namespace

// A process "curl" with uid 1000 gives "curl(1000)". With no process name the uid alone gives
// "(1000)", which is not empty, so rows() still shows it. The number is filled in before the parts
// are joined, so a "%1" inside a process name stays as it is.
QString TrackerInfoDetailView::_getProcessText(const TrackerInfo& info) {
    const Metadata& m = info.metadata;
    return m.uid != 0 ? m.process + QStringLiteral("(%1)").arg(m.uid) : m.process;
}

QString TrackerInfoDetailView::_getRuleText(const TrackerInfo& info) {
    return info.rulePayload.isEmpty() ? info.rule
                                      : info.rule + QChar('(') + info.rulePayload + QChar(')');
}

QString TrackerInfoDetailView::_getSourceText(const TrackerInfo& info) {
    return joined(info.metadata.sourceIP, info.metadata.sourcePort);
}

QString TrackerInfoDetailView::_getDestinationText(const TrackerInfo& info) {
    return joined(info.metadata.destinationIP, info.metadata.destinationPort);
}

// Creation time, network type, rule, upload, download and chains are added whatever they hold; the
// other rows appear when they have a value. The result therefore has at least six rows, which the
// constructor relies on when it takes the last one.
QList<std::pair<QString, QString>> TrackerInfoDetailView::rows(const TrackerInfo& info,
                                                               const AppLocalizations& texts) {
    const Metadata& m = info.metadata;
    QList<std::pair<QString, QString>> out;
    const auto add = [&out](const QString& label, const QString& value) {
        out.append({label, value});
    };
    add(texts.creationTime(), DateTimeExtension::showFull(info.start));
    if (const QString process = _getProcessText(info); !process.isEmpty())
        add(texts.process(), process);
    add(texts.networkType(), m.network);
    add(texts.rule(), _getRuleText(info));
    if (!m.host.isEmpty())
        add(texts.host(), m.host);
    if (const QString source = _getSourceText(info); !source.isEmpty())
        add(texts.source(), source);
    if (const QString destination = _getDestinationText(info); !destination.isEmpty())
        add(texts.destination(), destination);
    add(texts.upload(), bytes(info.upload));
    add(texts.download(), bytes(info.download));
    if (!m.destinationGeoIP.isEmpty())
        add(texts.destinationGeoIP(), m.destinationGeoIP.join(QChar(' ')));
    if (!m.destinationIPASN.isEmpty())
        add(texts.destinationIPASN(), m.destinationIPASN);
    if (m.dnsMode)
        add(texts.dnsMode(), enumName(*m.dnsMode));
    if (!m.specialProxy.isEmpty())
        add(texts.specialProxy(), m.specialProxy);
    if (!m.specialRules.isEmpty())
        add(texts.specialRules(), m.specialRules);
    if (!m.remoteDestination.isEmpty())
        add(texts.remoteDestination(), m.remoteDestination);
    // Must stay last: the constructor uses this label for the chips and ignores the empty value.
    add(texts.proxyChains(), QString());
    return out;
}

TrackerInfoDetailView::TrackerInfoDetailView(TrackerInfo trackerInfo, QWidget* parent)
    : QScrollArea(parent), _trackerInfo(std::move(trackerInfo)) {
    setObjectName(QStringLiteral("trackerInfoDetail"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long values wrap; there is no horizontal bar
    // to reach anything wider.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<std::pair<QString, QString>> items = rows(_trackerInfo, pageTexts(this));
    // Stops one short of the end: with six rows, indexes 0 to 4 become plain items and index 5 is
    // left for the chains.
    for (qsizetype i = 0; i + 1 < items.size(); ++i)
        column->addWidget(_buildItem(items[i].first, items[i].second));
    column->addWidget(_buildChains(items.last().first));
    // Takes up spare height, so that a short list of rows stays at the top instead of spreading
    // out.
    column->addStretch(1);
    setWidget(content);
}

QWidget* TrackerInfoDetailView::_buildItem(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kRowPaddingX, kRowPaddingY, kRowPaddingX, kRowPaddingY);
    line->setSpacing(16);
    QLabel* name = selectable(label);
    // The label keeps its natural width on one line, and the value gets what is left.
    name->setWordWrap(false);
    name->setObjectName(QStringLiteral("detailLabel"));
    // A value of 10001 characters becomes its first 10000 and an ellipsis; one of exactly 10000 is
    // shown whole.
    QLabel* shown = selectable(
        value.size() > kMaxShownValue ? value.left(kMaxShownValue) + QChar(0x2026) : value);
    shown->setObjectName(QStringLiteral("detailValue"));
    shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // With the width hint ignored, a long value without spaces cannot force the row wider than the
    // view.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(shown, 1);
    const TextTheme& text = AppTheme::of(this).textTheme;
    name->setFont(text.bodyLarge.toFont());
    shown->setFont(text.bodyMedium.toFont());
    return row;
}

QWidget* TrackerInfoDetailView::_buildChains(const QString& label) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("detailChains"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(kRowPaddingX, kRowPaddingY, kRowPaddingX, kRowPaddingY);
    line->setSpacing(16);
    QLabel* name = selectable(label);
    name->setWordWrap(false);
    name->setObjectName(QStringLiteral("detailLabel"));
    name->setFont(AppTheme::of(this).textTheme.bodyLarge.toFont());
    line->addWidget(name, 0, Qt::AlignTop);
    line->addStretch(1);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(kChipSpacing, kChipSpacing, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    // Tapping a chain here does nothing.
    for (const QString& chain : _trackerInfo.chains)
        flow->addWidget(new CommonChip(chain, [] {}));
    // As wide as the chips on one line at most, so that they sit at the end and wrap only when
    // the row is narrower than that.
    int natural = 0;
    // Widths of 60, 80 and 50 with a gap of 8 add up to 60 + 88 + 58 = 206; the first chip has no
    // gap before it.
    for (int i = 0; i < flow->count(); ++i)
        natural += flow->itemAt(i)->sizeHint().width() + (i > 0 ? kChipSpacing : 0);
    // Without chains the sum is 0; the limit is kept at one pixel or more.
    chips->setMaximumWidth(std::max(natural, 1));
    chips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The factor of 100 against the stretch's 1 gives the chips nearly the whole width until they
    // reach their maximum; the stretch then takes the rest and pushes them to the end.
    line->addWidget(chips, 100, Qt::AlignTop);
    return row;
}

}  // namespace ostrune
