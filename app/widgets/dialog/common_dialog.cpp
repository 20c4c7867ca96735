/*
 * Lays out a title, a scroll box and an optional action row on a rounded surface, and keeps the
 * whole as large as its content needs within the view. Two things lead to fitBox: a new view size,
 * through applyViewSize, and a layout request from the content, caught by the event filter. The
 * box gets a fixed size there and the dialog's layout follows it. Colours and the title's font
 * come from the theme above, which event() starts listening to once the widget is placed.
 */
#include "widgets/dialog/common_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"

namespace ostrune {

namespace {
constexpr double kCornerRadius = 28.0;
constexpr int kPadding = 24;
}  // namespace

CommonDialog::CommonDialog(rx::Container& container, const QString& title, QWidget* content,
                           QList<QWidget*> actions, std::optional<QMargins> contentPadding,
                           QWidget* parent)
    : QWidget(parent), _title(new QLabel(title)), _box(new QScrollArea), _content(content) {
    // Mouse events the dialog leaves unhandled stop here instead of travelling on to its parent
    // widget.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Holds the dialog at its layout's size hint, so fixing the box's size in fitBox is enough to
    // resize the whole dialog.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // A title containing markup is shown literally.
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    auto* titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(kPadding, kPadding, kPadding, 16);
    titleBox->addWidget(_title);
    column->addLayout(titleBox);

    _box->setWidgetResizable(true);
    _box->setFrameShape(QFrame::NoFrame);
    _box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // See-through on the dialog's surface (the viewport would otherwise claim to be opaque).
    _box->viewport()->setAutoFillBackground(false);
    _box->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    _box->setAutoFillBackground(false);
    _box->setWidget(content);
    // setWidget turns the content's background on; the dialog's surface shows through instead.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    auto* contentBox = new QVBoxLayout;
    contentBox->setContentsMargins(
        contentPadding.value_or(QMargins(kPadding, 0, kPadding, kPadding)));
    contentBox->addWidget(_box);
    column->addLayout(contentBox);

    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(kPadding, 0, kPadding, kPadding);
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget* action : actions)
            row->addWidget(action);
        column->addLayout(row);
        _actionRow = row;
    }

    applyTheme();
    // Until a size arrives, _viewSize is QSizeF's invalid -1 × -1, for which both box limits come
    // out as 0.
    rx::watch(this, container, viewSizeProvider,
              [this](const QSizeF& size) { applyViewSize(size); });
}

// Does nothing when the dialog was built without actions, since no row exists then. Each call
// inserts at the front, so the action added last stands leftmost.
void CommonDialog::addLeadingAction(QWidget* action) {
    if (_actionRow)
        _actionRow->insertWidget(0, action);
}

int CommonDialog::boxWidth(QSizeF viewSize) {
    return static_cast<int>(std::clamp(viewSize.width() - 40.0, 0.0, 300.0));
}

int CommonDialog::boxMaxHeight(QSizeF viewSize) {
    return static_cast<int>(std::max(0.0, std::min(viewSize.height() - 40.0, 500.0)));
}

void CommonDialog::applyViewSize(QSizeF viewSize) {
    _viewSize = viewSize;
    fitBox();
}

// For a view of 400 × 600 the box is 300 wide and at most 500 high: content wanting 200 gets 200,
// content wanting 700 gets 500 and scrolls.
void CommonDialog::fitBox() {
    const int width = boxWidth(_viewSize);
    const int maxHeight = boxMaxHeight(_viewSize);
    int wanted = _content->hasHeightForWidth() ? _content->heightForWidth(width)
                                               : _content->sizeHint().height();
    // The preferred height can lie below the content's minimum, or be -1 for a plain widget
    // without a layout; the clamp below turns a remaining -1 into 0.
    wanted = std::max(wanted, _content->minimumSizeHint().height());
    wanted = std::max(wanted, _content->minimumHeight());
    _box->setFixedSize(width, std::clamp(wanted, 0, maxHeight));
}

bool CommonDialog::eventFilter(QObject* watched, QEvent* event) {
    // The content asks for a new layout when its own size needs change, for example when an error
    // line appears. The event is only observed and still reaches the content.
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        fitBox();
    return QWidget::eventFilter(watched, event);
}

void CommonDialog::applyTheme() {
    const AppTheme& theme = AppTheme::of(this);
    const TextStyle style = theme.textTheme.headlineSmall;
    _title->setFont(style.toFont());
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, theme.colorScheme.color(&ColorRoles::onSurface));
    _title->setPalette(palette);
    update();
}

void CommonDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, AppTheme::of(this).colorScheme.color(&ColorRoles::surfaceContainerHigh));
}

// Registration is tried again on each of these events until dependOn reports success, then never
// repeated; a later polish or change of parent only applies the theme anew.
bool CommonDialog::event(QEvent* event) {
    // The theme above is reachable only once the widget sits in its window.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
        (event->type() == QEvent::Show && !_listening)) {
        if (!_listening)
            _listening = AppTheme::dependOn(this, [this] { applyTheme(); });
        applyTheme();
    }
    return QWidget::event(event);
}

}  // namespace ostrune
