/*
 * Feeds a flat list of row records into QListView and takes over its painting and mouse handling.
 * Rows enter through the view's setRows, which marks the tappable ones and hands them to the
 * model; the delegate reads them back from the view, not through item roles. Mouse events end in
 * track(), which records the hovered and pressed row, and the next paint fetches that state
 * through interactionOf(). Row heights and tile painting both rest on _styles, so _styles and
 * _tileHeight are renewed together.
 */
#include "custom/ui/sheets/candidate_list_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <cmath>

#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"

namespace ostrune {

int CandidateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant CandidateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const CandidateListRow& row = _rows[index.row()];
    // The text is for lookups and accessibility; painting reads the rows.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.header ? row.headerText : row.tile.title;
    return {};
}

void CandidateListModel::setRows(QList<CandidateListRow> rows) {
    // An empty list replaced by an empty one takes the reset path, as there would be no valid last
    // index to report.
    if (rows.size() == _rows.size() && !_rows.isEmpty()) {
        _rows = std::move(rows);
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
        return;
    }
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

class CandidateListView::Delegate final : public QStyledItemDelegate {
public:
    explicit Delegate(CandidateListView* view) : QStyledItemDelegate(view), _view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {200, _view->rowHeight(index.row())};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CandidateListRow& row = _view->rows()[index.row()];
        // The painter is shared by the rows of one paint pass, so font, pen and render hint must
        // not leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (row.header) {
            TextStyle style = AppTheme::of(_view).textTheme.titleSmall;
            QFont font = style.toFont();
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(OstruneTheme::of(_view).ink);
            // The 8 pixels on top set a header off from the group above: in a 34 pixel row the
            // text is centred in the lower 26.
            const QRect text = option.rect.adjusted(4, 8, -4, 0);
            const QString line =
                QString(row.headerText).replace(QLatin1Char('\n'), QLatin1Char(' '));
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(font).elidedText(line, Qt::ElideRight, text.width()));
        } else {
            _view->painterFor(row).paint(*painter, QRectF(option.rect),
                                         _view->interactionOf(index.row()));
        }
        painter->restore();
    }

private:
    CandidateListView* _view;
};

CandidateListView::CandidateListView(QWidget* parent)
    : QListView(parent), _model(new CandidateListModel(this)) {
    // The view owns neither its model nor its delegate through these setters; both are created as
    // its children and go with it.
    setModel(_model);
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves arrive only while a button is held, and hover would not follow the
    // mouse.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // Rows differ in height (headers): laid out in batches, so the first screen shows at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    // Transparent over the sheet; a palette, as a style sheet would restyle the view on creation.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    _styles = beginner::tileStylesOf(this);
    // Rounded up, as row heights are whole pixels: 61.2 becomes 62, where cutting to 61 would clip
    // the tile.
    _tileHeight = int(std::ceil(TargetCandidateTilePainter::heightFor(_styles)));
}

// Tappability is fixed here, so onActivate must be set before the rows are given. Rows without
// onTap that arrive earlier stay untappable until the next call.
void CandidateListView::setRows(QList<CandidateListRow> rows) {
    _styles = beginner::tileStylesOf(this);
    _tileHeight = int(std::ceil(TargetCandidateTilePainter::heightFor(_styles)));
    for (CandidateListRow& row : rows)
        row.tile.tappable = !row.header && (row.onTap || onActivate);
    // Compared before the move below empties rows. With an unchanged count, hover and press
    // survive, so a refresh between press and release does not lose the tap; otherwise the stored
    // indices could name another row or none.
    const bool sameShape = rows.size() == _model->rows().size();
    _model->setRows(std::move(rows));
    if (!sameShape) {
        _hoveredRow = _pressedRow = -1;
        _hoveredHit = _pressedHit = TileHit::none;
    }
    viewport()->update();
}

TargetCandidateTilePainter CandidateListView::painterFor(const CandidateListRow& row) const {
    return TargetCandidateTilePainter(row.tile, OstruneTheme::of(this),
                                      AppTheme::of(this).colorScheme, _styles);
}

TileInteraction CandidateListView::interactionOf(int row) const {
    TileInteraction out;
    if (row == _hoveredRow)
        out.hovered = _hoveredHit;
    if (row == _pressedRow)
        out.pressed = _pressedHit;
    return out;
}

QRect CandidateListView::rowRect(int row) const {
    return visualRect(_model->index(row));
}

int CandidateListView::rowHeight(int row) const {
    if (row >= 0 && row < rows().size() && rows()[row].header)
        return kHeaderHeight;
    return _tileHeight;
}

// One step for move, press and release. A tap needs press and release on the same row, though not
// on the same part of it: pressing row 3 and releasing on row 5 only clears the press.
void CandidateListView::track(const QPoint& point, bool pressed, bool released) {
    const QModelIndex index = indexAt(point);
    int row = index.isValid() ? index.row() : -1;
    TileHit hit = TileHit::none;
    // Hit areas are computed from the same rectangle the delegate paints into, in viewport
    // coordinates like the mouse position.
    if (row >= 0 && !rows()[row].header)
        hit = painterFor(rows()[row]).hitTest(QRectF(rowRect(row)), QPointF(point));
    if (hit == TileHit::none)
        row = -1;
    const int wasHovered = _hoveredRow;
    const int wasPressed = _pressedRow;
    _hoveredRow = row;
    _hoveredHit = hit;
    if (pressed) {
        _pressedRow = row;
        _pressedHit = hit;
    }
    std::function<void()> tap;
    if (released) {
        if (row >= 0 && row == _pressedRow) {
            tap = rows()[row].onTap;
            // Handler and row are copied into the closure, since the handler may replace the list
            // that holds the row.
            if (!tap && onActivate)
                tap = [handler = onActivate, chosen = rows()[row]] { handler(chosen); };
        }
        _pressedRow = -1;
        _pressedHit = TileHit::none;
    }
    viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The rows left behind are repainted too, or they would keep their old hover or press look. A
    // row named twice costs nothing extra, as Qt merges the updates.
    for (int r : {wasHovered, wasPressed, row}) {
        if (r >= 0)
            viewport()->update(rowRect(r));
    }
    // Last: the tap may rebuild the rows or close the sheet.
    if (tap)
        tap();
}

bool CandidateListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            track(static_cast<QMouseEvent*>(event)->position().toPoint(), false, false);
            // Mouse events stop here, so QListView's own press and selection handling does not
            // run.
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                track(static_cast<QMouseEvent*>(event)->position().toPoint(), true, false);
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                track(static_cast<QMouseEvent*>(event)->position().toPoint(), false, true);
            return true;
        case QEvent::MouseButtonDblClick:
            // The second press of a double click arrives as this event and sets no pressed row, so
            // its release finds none and the row runs once, not twice.
            return true;
        case QEvent::Leave:
            // Only the hover is dropped; the pressed row stays until release, so dragging out and
            // back still counts as a tap.
            _hoveredRow = -1;
            _hoveredHit = TileHit::none;
            viewport()->update();
            break;
        default:
            break;
    }
    return QListView::viewportEvent(event);
}

}  // namespace ostrune
