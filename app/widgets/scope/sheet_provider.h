#pragma once

#include <any>
#include <functional>
#include <memory>

#include "enum/enum.h"

class QObject;
class QWidget;

namespace ostrune {

// Closes a sheet with a result (none: an empty std::any), as a navigator's pop does. Compared
// by identity: two callbacks are the same only when they are the same object.
using SheetPopCallback = std::shared_ptr<const std::function<void(std::any result)>>;

inline SheetPopCallback makeSheetPopCallback(std::function<void(std::any)> fn) {
    return std::make_shared<const std::function<void(std::any)>>(std::move(fn));
}

// Tells content which surface it is shown on and how to close it.
struct SheetProvider {
    SheetType sheetType = SheetType::page;
    SheetPopCallback popCallback;

    static void provide(QWidget* widget, SheetProvider scope);
    // The nearest one at or above widget, or null.
    static const SheetProvider* of(const QWidget* widget);
    static bool dependOn(const QWidget* widget, QObject* context, std::function<void()> onChange);
    // Only a change of both the surface and the callback is worth a rebuild.
    static bool updateShouldNotify(const SheetProvider& previous, const SheetProvider& next);
    // The surface of widget: a page outside any sheet.
    static SheetType sheetTypeOf(const QWidget* widget);

    // Puts a scope of the same surface with popCallback on child: a nested sheet closes itself
    // first.
    void copyWith(QWidget* child, SheetPopCallback popCallback) const;
};

}  // namespace ostrune
