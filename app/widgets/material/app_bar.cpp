#include "widgets/material/app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "theme/theme_font.h"
#include "widgets/material/material_colors.h"

namespace ostrune {

AppBar::AppBar(QWidget* parent)
    : QWidget(parent),
      _row(new QHBoxLayout(this)),
      _title(new QLabel(this)),
      _actions(new QHBoxLayout) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _row->setContentsMargins(4, 0, 8, 0);
    _row->setSpacing(0);
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _title->setMinimumWidth(0);
    // Ignored width keeps a long title from widening the bar; the label is cut instead.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    followThemeFont(_title, &TextTheme::titleLarge);
    _actions->setContentsMargins(0, 0, 0, 0);
    _actions->setSpacing(0);
    // With the margin of 4 the title starts at 16, or at 56 behind a leading control 40 wide (4 +
    // 40 + 12).
    _row->addSpacing(12);
    _row->addWidget(_title, 1);
    _row->addLayout(_actions);
    applyColours();
}

void AppBar::setTitle(const QString& title) {
    _title->setText(title);
}

QString AppBar::title() const {
    return _title->text();
}

void AppBar::setLeading(QWidget* leading) {
    delete _leading;
    _leading = leading;
    if (!leading)
        return;
    leading->setParent(this);
    _row->insertWidget(0, leading, 0, Qt::AlignVCenter);
    leading->show();
}

void AppBar::setTitleWidget(QWidget* widget) {
    if (_titleWidget == widget)
        return;
    // The caller may have moved the old widget elsewhere, so it is taken out only while still a
    // child here.
    if (_titleWidget && _titleWidget->parentWidget() == this) {
        _row->removeWidget(_titleWidget);
        _titleWidget->hide();
    }
    _titleWidget = widget;
    _title->setVisible(!widget);
    if (!widget)
        return;
    widget->setParent(this);
    // The hidden label keeps its index, so the widget lands between it and the actions, with or
    // without a leading control.
    _row->insertWidget(_row->indexOf(_title) + 1, widget, 1);
    widget->show();
}

void AppBar::setActions(const QList<QWidget*>& actions) {
    // Old actions are deleted before the new list is read, so the list must not reuse any of them.
    while (QLayoutItem* item = _actions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QWidget* action : actions) {
        action->setParent(this);
        _actions->addWidget(action, 0, Qt::AlignVCenter);
        action->show();
    }
}

void AppBar::setCenterTitle(bool centre) {
    _title->setAlignment((centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

void AppBar::setBarHeight(int height) {
    _height = height;
    setFixedHeight(height);
    updateGeometry();
}

void AppBar::setBackgroundColor(std::optional<QColor> colour) {
    _background = colour;
    update();
}

QColor AppBar::backgroundColor() const {
    return _background.value_or(roleColor(materialRoles(this).surface));
}

QSize AppBar::sizeHint() const {
    return {QWidget::sizeHint().width(), _height};
}

void AppBar::paintEvent(QPaintEvent*) {
    // A bar moved under another theme takes its colours.
    if (roleColor(materialRoles(this).onSurface) != _titleColour)
        applyColours();
    QPainter(this).fillRect(rect(), backgroundColor());
}

void AppBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void AppBar::applyColours() {
    // Remembering the colour stops paintEvent from setting the palette again at every paint.
    _titleColour = roleColor(materialRoles(this).onSurface);
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, _titleColour);
    _title->setPalette(pal);
}

}  // namespace ostrune
