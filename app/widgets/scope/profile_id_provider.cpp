/*
 * Attaches a profile id to a widget and looks it up from another, with InheritedScope doing the
 * storing and notifying. Dependants are told only when the id itself differs.
 */
#include "widgets/scope/profile_id_provider.h"

#include "theme/inherited_scope.h"

namespace ostrune {

void ProfileIdProvider::provide(QWidget* widget, qint64 profileId) {
    InheritedScope<ProfileIdProvider>::provide(widget, ProfileIdProvider{profileId},
                                               &ProfileIdProvider::updateShouldNotify);
}

// A scope holding id 0 gives 0 while no scope gives none, so callers should test the optional and
// not the number.
std::optional<qint64> ProfileIdProvider::of(const QWidget* widget) {
    if (const auto* scope = InheritedScope<ProfileIdProvider>::maybeOf(widget))
        return scope->profileId;
    return std::nullopt;
}

bool ProfileIdProvider::dependOn(const QWidget* widget, QObject* context,
                                 std::function<void()> onChange) {
    return InheritedScope<ProfileIdProvider>::dependOn(widget, context, std::move(onChange));
}

bool ProfileIdProvider::updateShouldNotify(const ProfileIdProvider& previous,
                                           const ProfileIdProvider& next) {
    return previous.profileId != next.profileId;
}

}  // namespace ostrune
