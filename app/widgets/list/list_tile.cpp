/*
 * Lays out a row of optional leading and trailing widgets around a title and subtitle, and handles
 * its hover, press, focus and keys. Mouse and keyboard both end in tap(), and paintEvent() derives
 * the highlight from the current state, so handlers only change state and ask for a repaint. Label
 * styling goes through restyle(), which runs at construction, on show, on theme changes and when
 * something else alters a label's palette. The _restyling flag keeps its own palette changes from
 * starting it again.
 */
#include "widgets/list/list_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include "theme/app_theme.h"

namespace ostrune {

namespace {

Qt::Alignment tileVerticalAlignment(TileTitleAlignment alignment) {
    switch (alignment) {
        case TileTitleAlignment::top:
            return Qt::AlignTop;
        case TileTitleAlignment::bottom:
            return Qt::AlignBottom;
        case TileTitleAlignment::center:
            break;
    }
    return Qt::AlignVCenter;
}

// Styles labels only: another kind of widget, or null, fails the cast and keeps its own look.
void styleTileLabel(QWidget* widget, const TextStyle& style, QRgb colour) {
    auto* label = qobject_cast<QLabel*>(widget);
    if (!label)
        return;
    label->setFont(style.toFont());
    QPalette palette = label->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor::fromRgba(colour));
    label->setPalette(palette);
}

}  // namespace

ListTile::ListTile(ListTileProps props, QWidget* parent)
    : QWidget(parent),
      _leading(props.leading),
      _title(props.title),
      _subtitle(props.subtitle),
      _trailing(props.trailing),
      _onTap(std::move(props.onTap)) {
    Q_ASSERT(_title);
    const int gap = props.horizontalTitleGap.value_or(kDefaultTitleGap);
    const Qt::Alignment side = tileVerticalAlignment(props.titleAlignment);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(props.contentPadding);
    row->setSpacing(0);
    if (_leading) {
        row->addWidget(_leading, 0, side);
        row->addSpacing(gap);
    }
    auto* text = new QVBoxLayout;
    // The padding and the two stretches centre the text block: in a tile 56 high without vertical
    // content padding, a 20 high title with padding 12 leaves 12, so 6 go above and 6 below.
    text->setContentsMargins(0, props.minVerticalPadding, 0, props.minVerticalPadding);
    text->setSpacing(0);
    text->addStretch();
    text->addWidget(_title);
    if (_subtitle)
        text->addWidget(_subtitle);
    text->addStretch();
    row->addLayout(text, 1);
    if (_trailing) {
        row->addSpacing(gap);
        row->addWidget(_trailing, 0, side);
    }
    // A lower bound only, so taller content still makes the tile grow.
    setMinimumHeight(props.minHeight.value_or(_subtitle ? 72 : 56));
    // Hover events and keyboard focus are for tappable tiles; the others stay out of the tab
    // order.
    setAttribute(Qt::WA_Hover, isTappable());
    setFocusPolicy(isTappable() ? Qt::StrongFocus : Qt::NoFocus);
    // A card around the tile hands its foreground down to plain labels; the tile's own text
    // styles stay.
    for (QWidget* text : {_title, _subtitle})
        if (text)
            text->installEventFilter(this);
    restyle();
}

// Watches the two text widgets for palette changes from outside and puts the tile's colours back.
// The event is still passed on, so the label handles it as usual.
bool ListTile::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !_restyling &&
        (watched == _title || watched == _subtitle))
        restyle(true);
    return QWidget::eventFilter(watched, event);
}

void ListTile::tap() {
    if (_onTap)
        _onTap();
}

void ListTile::restyle(bool force) {
    const AppTheme& theme = AppTheme::of(this);
    // Compares the address of the theme, not its contents. Callers that know the colours may have
    // changed under the same theme object, or on the labels, pass force.
    if (!force && _styledWith == &theme)
        return;
    _styledWith = &theme;
    // Setting a label's palette sends PaletteChange to eventFilter() at once; without the flag
    // that would call restyle() again without end. The guard restores the old value on return.
    const QScopedValueRollback<bool> guard(_restyling, true);
    styleTileLabel(_title, theme.textTheme.bodyLarge, theme.colorScheme.roles.onSurface);
    if (_subtitle)
        styleTileLabel(_subtitle, theme.textTheme.bodyMedium,
                       theme.colorScheme.roles.onSurfaceVariant);
}

void ListTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_listening)
        return;
    _listening = true;
    AppTheme::dependOn(this, [this] { restyle(true); });
    // Without force this costs next to nothing when the tile is shown under the theme it was built
    // with.
    restyle();
}

bool ListTile::event(QEvent* event) {
    // The highlight depends on underMouse(), so crossing the edge needs a repaint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QWidget::event(event);
}

void ListTile::paintEvent(QPaintEvent*) {
    if (!isTappable())
        return;
    // The state layers of the on-surface colour: 8 % hovered, 10 % pressed or focused.
    double opacity = 0.0;
    // The states do not add up: a tile both pressed and hovered gets 0.10, not 0.18.
    if (_pressed || hasFocus())
        opacity = 0.10;
    else if (underMouse())
        opacity = 0.08;
    if (opacity == 0.0)
        return;
    QColor layer = QColor::fromRgba(AppTheme::of(this).colorScheme.roles.onSurface);
    layer.setAlphaF(opacity);
    QPainter(this).fillRect(rect(), layer);
}

void ListTile::mousePressEvent(QMouseEvent* event) {
    if (!isTappable() || event->button() != Qt::LeftButton) {
        // Ignoring the press lets it travel on to the parent widget.
        event->ignore();
        return;
    }
    _pressed = true;
    update();
}

void ListTile::mouseReleaseEvent(QMouseEvent* event) {
    if (!isTappable()) {
        event->ignore();
        return;
    }
    // The exchange comes first so that a release clears _pressed whatever the other tests say. A
    // tap needs a left release inside the tile, so dragging out before letting go cancels it.
    const bool tapped = std::exchange(_pressed, false) && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint());
    update();
    // The handler runs last, after the state is reset, and no member is touched once it returns.
    if (tapped)
        tap();
}

void ListTile::keyPressEvent(QKeyEvent* event) {
    if (isTappable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                         event->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    // Other keys, and all keys on a tile that is not tappable, get the default handling.
    QWidget::keyPressEvent(event);
}

}  // namespace ostrune
