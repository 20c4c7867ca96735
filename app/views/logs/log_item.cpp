/*
 * Fills one row of the log page and can refill it with another line, so a list may reuse the
 * widget. showLog carries the texts over, while applyTheme sets fonts and colours; the level
 * matters to both, as it names the chip and picks the payload's colour. heightForWidth repeats the
 * layout's sum from the same constants, so a change to the margins, the gap or the arrangement has
 * to be made in both places.
 */
#include "views/logs/log_item.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "enum/enum_ext.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "widgets/card/common_chip.h"

namespace ostrune {

namespace {

// A payload of exactly 10000 characters passes unchanged; one of 10001 is cut to 10000 and gets
// one ellipsis character. Only the label's text is shortened, _log keeps the whole payload.
QString shownPayload(const QString& payload) {
    if (payload.size() <= LogItem::kMaxShownPayload)
        return payload;
    return payload.left(LogItem::kMaxShownPayload) + QChar(0x2026);
}

}  // namespace

LogItem::LogItem(Log log, std::function<void(const QString&)> onClick, QWidget* parent)
    : QWidget(parent), _log(std::move(log)), _payload(new QLabel), _time(new QLabel) {
    // The level is read when the chip is pressed: the row may show another line by then.
    _chip = new CommonChip(enumName(_log.logLevel), [this, onClick = std::move(onClick)] {
        // An empty function is allowed: the chip then does nothing when pressed.
        if (onClick)
            onClick(enumName(_log.logLevel));
    });
    _payload->setTextFormat(Qt::PlainText);
    _payload->setWordWrap(true);
    _payload->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A word longer than the row is clipped instead of widening the list.
    _payload->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _time->setTextFormat(Qt::PlainText);
    // Must come after the chip is made, since showLog compares and sets the chip's text too.
    showLog();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    column->setSpacing(kGap);
    column->addWidget(_payload);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_chip);
    row->addStretch(1);
    row->addWidget(_time);
    column->addLayout(row);
    applyTheme();
    AppTheme::dependOn(this, [this] { applyTheme(); });
}

void LogItem::setLog(Log log) {
    // Compared before the move below overwrites the old level. With the level unchanged the
    // colours still fit, and restyling is skipped.
    const bool level = log.logLevel != _log.logLevel;
    _log = std::move(log);
    showLog();
    if (level)
        applyTheme();
}

void LogItem::showLog() {
    // Texts set only when they differ: setting a label's text drops a selection in it.
    const QString payload = shownPayload(_log.payload);
    if (_payload->text() != payload)
        _payload->setText(payload);
    if (_time->text() != _log.dateTime)
        _time->setText(_log.dateTime);
    const QString level = enumName(_log.logLevel);
    if (_chip->text() != level)
        _chip->setText(level);
}

// At width 332 the text gets 332 - 32 = 300. If it needs 40 there and the chip row 24, the result
// is 8 + 40 + 16 + 24 = 88. The payload counts for at least one text line, and the inner width
// stays at 1 or more even when the row is narrower than its margins.
int LogItem::heightForWidth(int width) const {
    const int inner = std::max(1, width - 2 * kPaddingX);
    const int payload = _payload->heightForWidth(inner);
    const int below = std::max(_chip->sizeHint().height(), _time->sizeHint().height());
    return 2 * kPaddingY + std::max(payload, _payload->fontMetrics().height()) + kGap + below;
}

void LogItem::changeEvent(QEvent* event) {
    // Another parent can mean another theme, so the row is styled again and registers anew for
    // theme changes.
    if (event->type() == QEvent::ParentChange) {
        applyTheme();
        AppTheme::dependOn(this, [this] { applyTheme(); });
    }
    QWidget::changeEvent(event);
}

void LogItem::applyTheme() {
    const AppTheme& theme = AppTheme::of(this);
    const ColorScheme& scheme = theme.colorScheme;
    LogLevelPalette<QColor> colours;
    colours.onSurfaceVariant = scheme.color(&ColorRoles::onSurfaceVariant);
    colours.onSurface = scheme.color(&ColorRoles::onSurface);
    colours.tertiary = scheme.color(&ColorRoles::tertiary);
    colours.secondary = scheme.color(&ColorRoles::secondary);
    colours.error = scheme.color(&ColorRoles::error);
    colours.outline = scheme.color(&ColorRoles::outline);
    colours.onBackground = scheme.color(&ColorRoles::onBackground);

    const TextStyle body = theme.textTheme.bodyLarge;
    _payload->setFont(body.toFont());
    QPalette payloadPalette = _payload->palette();
    // The level's own colour wins; without one the text style's colour is used, and onSurface if
    // that is missing as well.
    const QColor text = LogLevelExt::color(_log.logLevel, colours)
                            .value_or(body.color.value_or(scheme.color(&ColorRoles::onSurface)));
    // Both roles get the same colour, so the text looks alike whichever of the two the label
    // paints with.
    payloadPalette.setColor(QPalette::WindowText, text);
    payloadPalette.setColor(QPalette::Text, text);
    _payload->setPalette(payloadPalette);

    _time->setFont(theme.textTheme.bodySmall.toFont());
    QPalette timePalette = _time->palette();
    timePalette.setColor(QPalette::WindowText,
                         ColorExtension::opacity80(scheme.color(&ColorRoles::onSurface)));
    _time->setPalette(timePalette);
}

}  // namespace ostrune
