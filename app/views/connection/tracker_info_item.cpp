/*
 * Draws one row of the connection and request lists: a title, a line with age, process and
 * traffic, and a strip of chain chips beside an optional trailing widget. showEntry fills these
 * from _trackerInfo, both at construction and when setTrackerInfo gives the row another entry.
 * Chips are rebuilt just when the chains differ, as that is the costly part. A left click released
 * inside the row opens a sheet with the details. heightForWidth adds up the same gaps and paddings
 * that the constructor puts into the layout, so the two must change together.
 */
#include "views/connection/tracker_info_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <any>
#include <cmath>
#include <utility>

#include "common/async.h"
#include "l10n/app_localizations.h"
#include "models/traffic.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "views/common/age_text.h"
#include "views/connection/tracker_info_detail_view.h"
#include "widgets/card/common_chip.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

// One line, cut with an ellipsis to the width it gets.
class ElidedLabel final : public QLabel {
public:
    // The full text is kept apart from the label's own, which may be cut, so that a wider row can
    // show more of it again.
    void setFullText(const QString& text) {
        if (text == _full && !text.isEmpty())
            return;
        _full = text;
        elide();
    }
    // QLabel's hint would be as wide as the text now shown and would keep the row from shrinking;
    // a width of 0 lets it.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
    // Another font changes the text's width, so the cut is worked out again even though the size
    // may stay the same.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            elide();
    }

private:
    void elide() {
        const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width()));
        // setText can ask for a new layout, and this runs from resizeEvent: an unchanged text must
        // not start another round.
        if (shown != text())
            setText(shown);
    }
    QString _full;
};

// Line breaks of outside text would make a title of many lines.
QString oneLine(QString text) {
    // Cut before the loop, so that a huge text costs no more than kMaxTitle + 1 steps.
    if (text.size() > TrackerInfoItem::kMaxTitle)
        text = text.left(TrackerInfoItem::kMaxTitle) + QChar(0x2026);
    for (QChar& c : text) {
        if (c == QChar('\n') || c == QChar('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QChar(' ');
    }
    return text;
}

}  // namespace

// The result keeps a reference to texts and must not outlive it; _getSourceText uses it up within
// its own call.
DateTimeExtension::AgoText agoText(const AppLocalizations& texts) {
    return [&texts](const QString& key, qint64 count) { return ageText(texts, key, count); };
}

// Age, process and traffic joined by dots; without a process its dot goes too, leaving one between
// age and traffic. The age is worked out at the call, so a shown text grows old until showEntry
// runs again.
QString TrackerInfoItem::_getSourceText(const TrackerInfo& info, const AppLocalizations& texts) {
    QString text = DateTimeExtension::getLastUpdateTimeDesc(info.start, agoText(texts));
    text += QStringLiteral(" · ");
    const QString process = TrackerInfoExt::progressText(info);
    if (!process.isEmpty())
        text += process + QStringLiteral(" · ");
    text += TrafficExt::desc(Traffic{.up = double(info.upload), .down = double(info.download)});
    return text;
}

TrackerInfoItem::TrackerInfoItem(TrackerInfo trackerInfo,
                                 std::function<void(const QString&)> onClickKeyword,
                                 QWidget* trailing, QString detailTitle, QWidget* parent)
    : QWidget(parent),
      _trackerInfo(std::move(trackerInfo)),
      _onClickKeyword(std::move(onClickKeyword)),
      _detailTitle(std::move(detailTitle)),
      _title(new QLabel),
      _source(new ElidedLabel),
      _strip(new QScrollArea),
      _trailing(trailing) {
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    // The title's width hint is ignored, so a long word does not widen the row; the text wraps to
    // the width given.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _source->setTextFormat(Qt::PlainText);
    _source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    _chipsHost = new QWidget;
    _chipsHost->setAutoFillBackground(false);
    auto* chipsRow = new QHBoxLayout(_chipsHost);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(kChipSpacing);
    // Stays behind the chips, which showEntry inserts in front of it, and so holds them at the
    // start of the strip.
    chipsRow->addStretch(1);
    _strip->setWidget(_chipsHost);
    _strip->setWidgetResizable(true);
    _strip->setFrameShape(QFrame::NoFrame);
    _strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _strip->viewport()->setAutoFillBackground(false);
    _strip->setAutoFillBackground(false);
    // A measured text height of 15.4 is rounded up to 16 and gives 36. The strip then takes this
    // or the chip's height, whichever is larger.
    _stripHeight = int(std::ceil(currentMeasure().bodySmallHeight())) + 20;
    _strip->setFixedHeight(std::max(_stripHeight, CommonChip::kHeight));
    // The chips are asked for explicitly, as there is no earlier entry to compare chains with.
    showEntry(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    column->setSpacing(0);
    column->addWidget(_title);
    column->addSpacing(kSourceGap);
    column->addWidget(_source);
    column->addSpacing(kChainsGap);
    _chainLine = new QHBoxLayout;
    _chainLine->setContentsMargins(0, 0, 0, 0);
    _chainLine->setSpacing(kTrailingGap);
    _chainLine->addWidget(_strip, 1);
    column->addLayout(_chainLine);
    // Emptied first: setTrailing returns early when handed the widget it already holds, and would
    // then not place it in the line.
    setTrailing(std::exchange(_trailing, nullptr));
    setCursor(Qt::PointingHandCursor);
    applyTheme();
    AppTheme::dependOn(this, [this] { applyTheme(); });
}

// The row owns its trailing widget: a new one deletes the old, and null just removes it. Passing
// the current one again changes nothing, so it is not deleted by mistake.
void TrackerInfoItem::setTrailing(QWidget* trailing) {
    if (trailing == _trailing)
        return;
    delete _trailing.data();
    _trailing = trailing;
    if (_trailing)
        _chainLine->addWidget(_trailing, 0, Qt::AlignVCenter);
}

void TrackerInfoItem::setTrackerInfo(TrackerInfo trackerInfo) {
    // Compared before the move below replaces the old entry.
    const bool sameChains = trackerInfo.chains == _trackerInfo.chains;
    _trackerInfo = std::move(trackerInfo);
    showEntry(!sameChains);
}

void TrackerInfoItem::showEntry(bool chains) {
    // Texts set only when they differ: setting a label's text drops a selection in it.
    const QString title = oneLine(TrackerInfoExt::desc(_trackerInfo));
    if (_title->text() != title)
        _title->setText(title);
    // Falls back to the current texts when none are found from this widget; with neither, the
    // source line is left empty.
    const AppLocalizations* texts = AppLocalizations::maybeOf(this);
    if (!texts)
        texts = AppLocalizations::current();
    _sourceText = texts ? _getSourceText(_trackerInfo, *texts) : QString();
    static_cast<ElidedLabel*>(_source)->setFullText(oneLine(_sourceText));
    if (!chains)
        return;
    auto* chipsRow = static_cast<QHBoxLayout*>(_chipsHost->layout());
    // Deleting a chip also takes it out of the layout, so that the stretch alone remains for the
    // new chips to go before.
    for (CommonChip* chip : std::as_const(_chips))
        delete chip;
    _chips.clear();
    // The chip's own on-surface-variant colour, taken from the window it ends up in.
    TextStyle chipStyle = AppTheme::of(this).textTheme.bodySmall;
    chipStyle.color.reset();
    int at = 0;
    // Inserting at 0, 1, 2 and so on keeps the order of the chains. A chip shows a shortened
    // single line, but its click passes on the chain unchanged, so that the keyword is the real
    // name.
    for (const QString& chain : _trackerInfo.chains) {
        auto* chip = new CommonChip(
            oneLine(chain),
            [onClickKeyword = _onClickKeyword, chain] {
                if (onClickKeyword)
                    onClickKeyword(chain);
            },
            ChipType::action, std::nullopt, chipStyle);
        _chips << chip;
        chipsRow->insertWidget(at++, chip);
    }
}

// The inner width is held at 1 or more for rows narrower than their padding. The title counts as
// at least one line of its font, even when empty, and the last line is as high as the taller of
// strip and trailing widget.
int TrackerInfoItem::heightForWidth(int width) const {
    const int inner = std::max(1, width - 2 * kPaddingX);
    const int title = std::max(_title->heightForWidth(inner), _title->fontMetrics().height());
    const int trailing = _trailing ? _trailing->sizeHint().height() : 0;
    return 2 * kPaddingY + title + kSourceGap + _source->sizeHint().height() + kChainsGap +
           std::max(_strip->height(), trailing);
}

// The lambda captures nothing, as it is gone before the coroutine ends; the entry and title travel
// as parameters, which the coroutine's frame keeps. The sheet thus stays on the clicked entry even
// if the row is given another one.
void TrackerInfoItem::openDetail() {
    QPointer<TrackerInfoItem> self(this);
    auto opening = [](QPointer<TrackerInfoItem> self, TrackerInfo info,
                      QString title) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto shown = showExtend<std::any>(self, [info, title](QWidget*) -> QWidget* {
            return new AdaptiveSheetScaffold(new TrackerInfoDetailView(info), title, false, {});
        });
        co_await std::move(shown);
    }(self, _trackerInfo, _detailTitle);
    detach(std::move(opening), QStringLiteral("connection details"));
}

void TrackerInfoItem::mousePressEvent(QMouseEvent* event) {
    // Taken so that the release comes back here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TrackerInfoItem::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the row and released outside does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openDetail();
}

void TrackerInfoItem::changeEvent(QEvent* event) {
    // Another parent can bring another theme, so the colours and fonts are taken again and the
    // dependency is set up anew.
    if (event->type() == QEvent::ParentChange) {
        applyTheme();
        AppTheme::dependOn(this, [this] { applyTheme(); });
    }
    QWidget::changeEvent(event);
}

// Setting the source font reaches ElidedLabel::changeEvent, which cuts the text again if the font
// changed. Palettes are copied and altered in one role, which keeps their other colours. The chips
// are not touched here; their style is set when showEntry builds them.
void TrackerInfoItem::applyTheme() {
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& scheme = theme.colorScheme;
    _title->setFont(theme.textTheme.bodyLarge.toFont());
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurface));
    _title->setPalette(titlePalette);

    _source->setFont(theme.textTheme.bodyMedium.toFont());
    QPalette sourcePalette = _source->palette();
    sourcePalette.setColor(QPalette::WindowText, scheme.color(&ColorRoles::onSurfaceVariant));
    _source->setPalette(sourcePalette);
}

}  // namespace ostrune
