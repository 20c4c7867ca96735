#pragma once

// A long list of nodes that paints only what is in view: group headers and candidate rows drawn
// with the tile painter, hover and taps found by hit-testing, no widget per row.

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QString>
#include <functional>

#include "custom/ui/look/target_candidate_tile.h"

namespace ostrune {

struct CandidateListRow {
    // A header shows only its text, bold on one line.
    bool header = false;
    QString headerText;
    TargetCandidateTileData tile;
    // Run on a tap of the row or its button.
    std::function<void()> onTap;
    // Without onTap, the view's onActivate gets the row; long lists keep one handler.
    QString key;
};

class CandidateListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Same length: the rows change in place, so the view keeps its place.
    void setRows(QList<CandidateListRow> rows);
    const QList<CandidateListRow>& rows() const { return _rows; }

private:
    QList<CandidateListRow> _rows;
};

class CandidateListView final : public QListView {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 34;

    explicit CandidateListView(QWidget* parent = nullptr);

    // A row is tappable when it has onTap or the view has onActivate.
    void setRows(QList<CandidateListRow> rows);
    const QList<CandidateListRow>& rows() const { return _model->rows(); }
    std::function<void(const CandidateListRow&)> onActivate;
    // The tile painter of a row in this view's look.
    TargetCandidateTilePainter painterFor(const CandidateListRow& row) const;
    TileInteraction interactionOf(int row) const;
    // The rectangle of a row in the viewport; empty when it is not laid out.
    QRect rowRect(int row) const;
    // A header's height, or the tile's.
    int rowHeight(int row) const;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    class Delegate;
    void track(const QPoint& point, bool pressed, bool released);

    CandidateListModel* _model;
    TileStyles _styles;
    // Of _styles: asked for every row while the view lays them out.
    int _tileHeight = 0;
    int _hoveredRow = -1;
    TileHit _hoveredHit = TileHit::none;
    int _pressedRow = -1;
    TileHit _pressedHit = TileHit::none;
};

}  // namespace ostrune
