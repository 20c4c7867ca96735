#pragma once

// The start page: the brand header, the onboarding card, the connection hero, the lanes and a
// grid of modules that an edit mode rearranges, removes and adds, each change stored at once.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/beginner_home_props.h"
#include "widgets/grid/super_grid.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"

class QScrollArea;
class QVBoxLayout;

namespace ostrune {

namespace rx {
class Container;
}

class BeginnerAddableModules;
class CommonScaffoldState;
class Grid;
class GridItem;
class LaneSection;
class OstruneConnectionHero;
class OstruneHomeSurface;
class _OnboardingCard;

class BeginnerHomeView final : public QWidget {
    Q_OBJECT
public:
    explicit BeginnerHomeView(QWidget* parent = nullptr);
    ~BeginnerHomeView() override;

    bool isEditing() const { return _editing; }
    int columns() const { return _columns; }
    double spacing() const { return _spacing; }
    const QList<BeginnerHomeModule>& addable() const;
    // The modules on the grid now, in order (edit mode: the edited grid's).
    QList<BeginnerHomeModule> shownModules() const;
    // The card of the grid's place index.
    QWidget* cardAt(int index) const;

    CommonScaffoldState* scaffold() const { return _scaffold; }
    QScrollArea* scrollArea() const { return _scroll; }
    OstruneHomeSurface* surface() const { return _surface; }
    _OnboardingCard* onboarding() const { return _onboarding; }
    OstruneConnectionHero* hero() const { return _hero; }
    LaneSection* lanes() const { return _lanes; }
    Grid* grid() const { return _grid; }
    SuperGrid* superGrid() const { return _superGrid; }
    TextButton* closeButton() const { return _closeButton; }
    // Null while not offered.
    IconButton* addButton() const;
    IconButton* editToggle() const { return _editToggle; }

    QCoro::Task<> _toggleEdit();
    QCoro::Task<> _handleSave();
    void _showAddModuleSheet();
    // Appends the module's card to the edited grid.
    void addModule(BeginnerHomeModule module);

private:
    class SurfaceHost;

    void buildGrid();
    void buildActions();
    void presentActions();
    void setColumns(int columns);
    void scheduleAfterBuild();
    void afterBuild();
    QList<BeginnerHomeModule> normalizedStored() const;

    rx::Container& _container;
    CommonScaffoldState* _scaffold = nullptr;
    QScrollArea* _scroll = nullptr;
    OstruneHomeSurface* _surface = nullptr;
    QWidget* _column = nullptr;
    QVBoxLayout* _columnLayout = nullptr;
    _OnboardingCard* _onboarding = nullptr;
    OstruneConnectionHero* _hero = nullptr;
    LaneSection* _lanes = nullptr;
    QWidget* _gridBox = nullptr;
    Grid* _grid = nullptr;
    QList<GridItem*> _items;
    QPointer<SuperGrid> _superGrid;
    QPointer<TextButton> _closeButton;
    QPointer<IconButton> _addButton;
    QPointer<IconButton> _editToggle;
    BeginnerAddableModules* _addable;
    QList<BeginnerHomeModule> _stored;
    int _columns = 12;
    double _spacing = 11;
    bool _editing = false;
    // Leaving edit mode waits for the save; presses meanwhile are ignored.
    bool _leavingEdit = false;
    bool _afterBuildScheduled = false;
};

}  // namespace ostrune
