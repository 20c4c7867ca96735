/*
 * Passes a toast's text and optional action to the queue found from a widget; the root variant
 * picks the application's root navigator as that widget and then takes the same path.
 */
#include "widgets/toast/status_notifier.h"

#include "widgets/navigation/navigator.h"
#include "widgets/toast/status_manager.h"
#include "widgets/toast/status_manager_state.h"

namespace ostrune::BuildContextExtension {

void showNotifier(const QWidget* widget, const QString& text,
                  const std::optional<MessageActionState>& actionState) {
    if (StatusManagerState* state = StatusManager::of(widget))
        state->message(text, actionState);
}

}  // namespace ostrune::BuildContextExtension

namespace ostrune {

void showNotifierOnRootNavigator(const QString& text,
                                 const std::optional<MessageActionState>& actionState) {
    if (Navigator* root = Navigator::applicationRoot())
        BuildContextExtension::showNotifier(root, text, actionState);
}

}  // namespace ostrune
