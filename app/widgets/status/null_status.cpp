/*
 * Stacks an illustration over a label in an inner column and keeps that column a little above the
 * middle. applyTheme styles the label and ends in place(), which resizeEvent calls too, so a new
 * text size and a new widget size both move the column. A change of parent styles and subscribes
 * again, because the theme is looked up through the widget.
 */
#include "widgets/status/null_status.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_theme.h"

namespace ostrune {

namespace {
constexpr int kLabelGap = 16;
}  // namespace

NullStatus::NullStatus(const QString& label, QWidget* illustration, QWidget* parent)
    : QWidget(parent),
      _column(new QWidget(this)),
      _illustration(illustration),
      _label(new QLabel(label)) {
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignHCenter);
    _label->setWordWrap(true);
    auto* column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLabelGap);
    column->addWidget(_illustration, 0, Qt::AlignHCenter);
    column->addWidget(_label, 0, Qt::AlignHCenter);
    applyTheme();
    AppTheme::dependOn(this, [this] { applyTheme(); });
}

void NullStatus::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        applyTheme();
        AppTheme::dependOn(this, [this] { applyTheme(); });
    }
    QWidget::changeEvent(event);
}

void NullStatus::applyTheme() {
    using namespace TextStyleExtension;
    const TextStyle style = toLight(toBold(AppTheme::of(this).textTheme.titleMedium));
    _label->setFont(style.toFont());
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText,
                     style.color.value_or(palette.color(QPalette::WindowText)));
    _label->setPalette(palette);
    place();
}

void NullStatus::resizeEvent(QResizeEvent*) {
    place();
}

void NullStatus::place() {
    // Never larger than the widget itself, so the free space below cannot turn negative.
    const QSize hint = _column->sizeHint().boundedTo(size());
    // Alignment (0, -0.25): centred across, a quarter of the free space above the centre.
    const double freeX = width() - hint.width();
    const double freeY = height() - hint.height();
    // The factor is (1 - 0.25) / 2. With a height of 400 and a column of 240, 160 is free and the
    // column starts at 60, where centring would give 80.
    _column->setGeometry(static_cast<int>(freeX / 2), static_cast<int>(freeY * 0.375), hint.width(),
                         hint.height());
}

}  // namespace ostrune
