/*
 * Lays out a section header as a wrapping text column beside an optional group of action widgets,
 * and colours its labels from the theme. The constructor builds the layout and styles it once. The
 * first show subscribes to theme changes and styles again, as the header may have been given its
 * place among the widgets only after construction.
 */
#include "widgets/list/list_header.h"

#include <QHBoxLayout>
#include <QLabel>

#include "theme/app_theme.h"
#include "theme/num_ext_scale.h"
#include "widgets/scaffold/gen_actions.h"

namespace ostrune {

namespace {

// The style comes by value, so setting its colour leaves the theme's own text style as it was.
void styleHeaderLabel(QLabel* label, TextStyle style, const QColor& colour) {
    style.color = colour;
    label->setFont(style.toFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

ListHeader::ListHeader(QString title, std::optional<QString> subtitle, QList<QWidget*> actions,
                       std::optional<QMarginsF> padding, QWidget* parent)
    : QWidget(parent), _padding(padding.value_or(listHeaderPadding())) {
    auto* row = new QHBoxLayout(this);
    // The layout takes whole pixels, while _padding keeps the fractional margins for padding().
    row->setContentsMargins(_padding.toMargins());
    row->setSpacing(0);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    _title = new QLabel(title);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    text->addWidget(_title);
    if (subtitle) {
        _subtitle = new QLabel(*subtitle);
        _subtitle->setTextFormat(Qt::PlainText);
        _subtitle->setWordWrap(true);
        text->addWidget(_subtitle);
    }
    // Stretch 1 gives the text column the width the actions leave over, and long titles wrap
    // inside it.
    row->addLayout(text, 1);
    if (!actions.isEmpty()) {
        row->addSpacing(kSideGap);
        for (QWidget* action : genActions(actions))
            row->addWidget(action, 0, Qt::AlignVCenter);
    }
    restyle();
}

void ListHeader::restyle() {
    const AppTheme& theme = AppTheme::of(this);
    TextStyle title = theme.textTheme.labelLarge;
    title.fontWeight = 600;
    styleHeaderLabel(
        _title, title,
        ColorExtension::opacity80(QColor::fromRgba(theme.colorScheme.roles.onSurfaceVariant)));
    if (_subtitle)
        styleHeaderLabel(_subtitle, theme.textTheme.bodySmall,
                         QColor::fromRgba(theme.colorScheme.roles.outline));
}

void ListHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A header can be shown many times, but must subscribe only once.
    if (_listening)
        return;
    _listening = true;
    AppTheme::dependOn(this, [this] { restyle(); });
    restyle();
}

}  // namespace ostrune
