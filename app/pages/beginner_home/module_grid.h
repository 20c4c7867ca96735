#pragma once

// The beginner home's modules as grid items and back: each item carries its card, and the card's
// kind says which module it is.

#include <QList>
#include <optional>

#include "models/beginner_home_props.h"

class QWidget;

namespace ostrune {

class GridItem;

namespace rx {
class Container;
}

// A new card of the module; the traffic card opens the traffic details over itself when tapped.
// Null for the two modules the home never shows.
QWidget* beginnerModuleCard(BeginnerHomeModule module, rx::Container& container);

// The module's card at its span; null for a module the home never shows.
GridItem* _gridItemForModule(BeginnerHomeModule module, rx::Container& container);

// The module of the item's card: a mode card by its mode, each metric card its own; none for
// any other card.
std::optional<BeginnerHomeModule> _moduleFromGridItem(const GridItem* item);

// The modules of the items, leaving out items that give none.
QList<BeginnerHomeModule> modulesOfGridItems(const QList<GridItem*>& items);

}  // namespace ostrune
