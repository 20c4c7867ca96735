/*
 * Declares a one-flag scope value with the static functions to attach it, look it up and subscribe
 * to it.
 */
#pragma once

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace ostrune {

// Whether the page scaffold's floating button shows extended.
struct CommonScaffoldFabExtendedProvider {
    bool isExtended = false;

    static void provide(QWidget* widget, bool isExtended);
    // None when no scope is found, which differs from a scope holding false.
    static std::optional<bool> of(const QWidget* widget);
    static bool dependOn(const QWidget* widget, QObject* context, std::function<void()> onChange);
    static bool updateShouldNotify(const CommonScaffoldFabExtendedProvider& previous,
                                   const CommonScaffoldFabExtendedProvider& next);
};

}  // namespace ostrune
