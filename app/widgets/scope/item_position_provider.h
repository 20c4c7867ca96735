#pragma once

#include <functional>
#include <optional>

#include "enum/enum.h"

class QObject;
class QWidget;

namespace ostrune {

// An entry's place in its visual group, for the corners of its row.
struct ItemPositionProvider {
    ItemPosition position = ItemPosition::startAndEnd;

    static void provide(QWidget* widget, ItemPosition position);
    static std::optional<ItemPosition> of(const QWidget* widget);
    static bool dependOn(const QWidget* widget, QObject* context, std::function<void()> onChange);
    static bool updateShouldNotify(const ItemPositionProvider& previous,
                                   const ItemPositionProvider& next);
};

}  // namespace ostrune
