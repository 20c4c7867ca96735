#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace ostrune {

// The profile an editor below edits.
struct ProfileIdProvider {
    qint64 profileId = 0;

    static void provide(QWidget* widget, qint64 profileId);
    // The nearest one at or above widget, or none.
    static std::optional<qint64> of(const QWidget* widget);
    // Calls onChange, for the lifetime of context, when the nearest one changes by the rule
    // below. False when there is none.
    static bool dependOn(const QWidget* widget, QObject* context, std::function<void()> onChange);
    static bool updateShouldNotify(const ProfileIdProvider& previous,
                                   const ProfileIdProvider& next);
};

}  // namespace ostrune
