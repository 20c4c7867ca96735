#pragma once

class QWidget;

namespace ostrune {

// Marks a subtree as the dragged copy of a reorderable entry. It carries nothing, so it never
// tells its dependants anything.
struct ProxyDecoratorProvider {
    static void provide(QWidget* widget);
    // Whether widget lies inside such a copy.
    static bool of(const QWidget* widget);
    static bool updateShouldNotify(const ProxyDecoratorProvider& previous,
                                   const ProxyDecoratorProvider& next);
};

}  // namespace ostrune
