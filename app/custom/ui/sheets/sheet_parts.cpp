/*
 * Builds the small widgets that the sheets are put together from. The test button derives its
 * text, icon, enabled state and spinner from one testing flag and one action, and takes its icon
 * from the application-wide pixmap cache. The labels show plain text: one puts its own colour back
 * after palette changes, the other keeps the full text and cuts it again for each new width.
 */
#include "custom/ui/sheets/sheet_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QResizeEvent>

#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "widgets/material/circular_progress.h"
#include "widgets/material/material_button.h"

namespace ostrune {

namespace {

// The cache key holds everything that changes the picture: the symbol, the colours used and the
// pixel ratio. Another theme or screen therefore gets a new entry instead of a stale icon.
QIcon sheetButtonIcon(const QWidget* widget, const SheetTestButton::Icon& icon) {
    const double side = 18;
    const qreal dpr = widget->devicePixelRatioF();
    const ColorScheme& scheme = AppTheme::of(widget).colorScheme;
    std::optional<OstruneTheme> theme;
    QString key;
    // Every sheet opens with its test button: the icon is drawn once per look.
    if (icon.glyph) {
        theme = OstruneTheme::of(widget);
        key = QStringLiteral("ostrune-sheet-glyph:%1:%2:%3:%4:%5")
                  .arg(int(*icon.glyph))
                  .arg(scheme.color(&ColorRoles::onSecondaryContainer).rgba())
                  .arg(theme->aqua.rgba())
                  .arg(theme->brass.rgba())
                  .arg(dpr);
    } else {
        key = QStringLiteral("ostrune-sheet-icon:%1:%2:%3")
                  .arg(icon.materialName)
                  .arg(scheme.color(&ColorRoles::primary).rgba())
                  .arg(dpr);
    }
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return QIcon(pixmap);
    // The pixmap is sized in device pixels and drawn in logical ones: at a ratio of 1.5, an 18
    // unit icon takes 27 by 27 pixels.
    pixmap = QPixmap(QSize(int(side * dpr), int(side * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    // With neither glyph nor name nothing is drawn over this, and the icon stays transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (icon.glyph) {
        OstruneGlyphPainter glyph;
        glyph.type = *icon.glyph;
        glyph.color = scheme.color(&ColorRoles::onSecondaryContainer);
        glyph.aqua = theme->aqua;
        glyph.brass = theme->brass;
        glyph.paint(painter, side);
    } else if (!icon.materialName.isEmpty()) {
        MaterialIcon::paint(painter, QRectF(0, 0, side, side), icon.materialName, side,
                            scheme.color(&ColorRoles::primary));
    }
    // Painting has to end before the pixmap is shared with the cache and the icon.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return QIcon(pixmap);
}

}  // namespace

// The button is given the member _idle, not the parameter, which has been moved from by then; this
// relies on _idle being declared before _button.
SheetTestButton::SheetTestButton(ButtonKind kind, QString idleText, QString busyText, Icon icon,
                                 QWidget* parent)
    : QWidget(parent),
      _kind(kind),
      _idle(std::move(idleText)),
      _busy(std::move(busyText)),
      _icon(std::move(icon)),
      _button(new MaterialButton(kind, _idle, this)),
      _spinner(new CircularProgress(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _spinner->setDiameter(16);
    _spinner->setStrokeWidth(2);
    row->addWidget(_spinner);
    row->addWidget(_button);
    // The action is looked up at the press, so setAction can replace it without a new connection.
    connect(_button, &QPushButton::clicked, this, [this] {
        if (_action && !_testing)
            _action();
    });
    refresh();
}

void SheetTestButton::setTesting(bool testing) {
    if (_testing == testing)
        return;
    _testing = testing;
    refresh();
}

// An empty function turns the button off. An action set during a test is kept, and the button
// becomes usable when the test ends.
void SheetTestButton::setAction(std::function<void()> action) {
    _action = std::move(action);
    // Text and icon follow only the testing state: sheets set the action on every refresh.
    _button->setEnabled(!_testing && bool(_action));
}

void SheetTestButton::refresh() {
    _button->setText(_testing ? _busy : _idle);
    _button->setIcon(_testing ? QIcon() : sheetButtonIcon(this, _icon));
    _button->setEnabled(!_testing && bool(_action));
    _spinner->setVisible(_testing);
}

namespace beginner {

SheetLabel::SheetLabel(const QString& text, std::optional<QColor> color, QWidget* parent)
    : QLabel(parent), _color(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    applyColor();
}

// setPalette in applyColor raises this event again. The colour comparison ends that round, since
// the button text role then already matches.
void SheetLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && _color &&
        palette().color(QPalette::ButtonText) != *_color)
        applyColor();
}

void SheetLabel::applyColor() {
    if (!_color)
        return;
    // Inside a card's surface (a button) labels draw in the button's text role.
    QPalette p = palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, *_color);
    setPalette(p);
}

// A style without a colour leaves the label on the palette around it.
QLabel* sheetLabel(const QString& text, const TextStyle& style, QWidget* parent, bool wrap) {
    auto* label = new SheetLabel(text, style.color, parent);
    label->setWordWrap(wrap);
    label->setFont(style.toFont());
    return label;
}

ElidedSheetLabel::ElidedSheetLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The text's length must not widen the layout: the label takes the width it is given and cuts
    // the text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// While hidden the width may not be the final one, so the text is only stored and showEvent fits
// it.
void ElidedSheetLabel::setFullText(const QString& text) {
    _full = text;
    setToolTip(QString());
    if (isVisible())
        refit();
    else
        _unfitted = true;
}

QSize ElidedSheetLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedSheetLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The cut starts from _full, not from the shown text, so a wider label brings letters back.
    refit();
}

void ElidedSheetLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    if (_unfitted)
        refit();
}

void ElidedSheetLabel::refit() {
    _unfitted = false;
    // Line breaks and direction marks would break the one line: show them as blanks.
    QString line = _full;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, width())));
}

// Equal stretches above and below keep the text in the middle when the box is taller than it
// needs.
QWidget* centredSheetText(const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 32, 24, 32);
    TextStyle style = AppTheme::of(box).textTheme.bodyMedium;
    QLabel* label = sheetLabel(text, style, box);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("sheetMessage"));
    column->addStretch(1);
    column->addWidget(label);
    column->addStretch(1);
    return box;
}

}  // namespace beginner

}  // namespace ostrune
