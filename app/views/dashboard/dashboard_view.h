#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "enum/enum.h"
#include "models/dashboard_state.h"
#include "widgets/grid/super_grid.h"

class QScrollArea;

namespace ostrune {

class AddableItems;
class CommonScaffoldState;
class CoreStatusButton;
class FadeRotationScaleBox;
class Grid;
class GridItem;
class IconButton;
class StartButton;

// The dashboard: the chosen cards on a grid whose columns follow the width, an edit mode that
// drags, deletes and adds cards (each change stored at once), the core status in the bar and
// the start button.
class DashboardView final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(QWidget* parent = nullptr);
    ~DashboardView() override;

    // max(4 × ceil(width / 280), 8).
    static int columnsFor(double contentWidth);

    bool isEdit() const { return _isEdit; }
    int columns() const { return _columns; }
    const QList<DashboardWidget>& addable() const;
    // The cards on the grid now, in order (edit mode: the edited grid's).
    QList<DashboardWidget> shownWidgets() const;
    // The card widget of the grid's place index.
    QWidget* cardAt(int index) const;
    SuperGrid* superGrid() const { return _superGrid; }
    Grid* grid() const { return _grid; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    StartButton* startButton() const { return _startButton; }
    QScrollArea* scrollArea() const { return _scroll; }
    // The bar's buttons: null where not shown.
    QWidget* editToggle() const;
    QWidget* addButton() const;
    CoreStatusButton* coreStatusButton() const;

    QCoro::Task<> _handleUpdateIsEdit();
    QCoro::Task<> _handleSave();
    void _showAddWidgetsModal();
    // Appends the card to the edited grid.
    void addWidget(DashboardWidget widget);

private:
    // The page again: the body (unless it is built already) and the bar.
    void build(bool withBody = true);
    // The grid; in edit mode around kept items when given.
    void buildBody(std::optional<QList<GridItem*>> kept = std::nullopt);
    void buildActions();
    void applyState(const DashboardState& state);
    void scheduleAddable();
    void updateAddable();
    GridItem* itemFor(DashboardWidget widget);
    QList<DashboardWidget> storedShown() const;

    CommonScaffoldState* _scaffold = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _gridBox = nullptr;
    Grid* _grid = nullptr;
    QPointer<SuperGrid> _superGrid;
    QList<GridItem*> _items;
    QHash<const GridItem*, DashboardWidget> _widgetOf;
    StartButton* _startButton = nullptr;
    QPointer<CoreStatusButton> _coreStatus;
    QPointer<IconButton> _addButton;
    QPointer<FadeRotationScaleBox> _editToggle;
    QList<QPointer<QWidget>> _actions;
    AddableItems* _addable;
    DashboardState _state;
    QList<DashboardWidget> _gridWidgets;
    int _columns = 8;
    bool _isEdit = false;
    // Leaving edit mode waits for the save; presses meanwhile are ignored.
    bool _leavingEdit = false;
    bool _addableScheduled = false;
};

}  // namespace ostrune
