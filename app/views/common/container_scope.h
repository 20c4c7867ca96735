#pragma once

// The container of the editor a widget sits in: a nested editor sheet gives everything inside
// it the editor's child container, where the edited record lives.

class QWidget;

namespace ostrune {

namespace rx {
class Container;
}

struct ContainerScope {
    rx::Container* container = nullptr;

    bool operator==(const ContainerScope&) const = default;

    static void provide(QWidget* widget, rx::Container& container);
    // The nearest one at or above widget, else the application's container.
    static rx::Container& of(const QWidget* widget);
};

}  // namespace ostrune
