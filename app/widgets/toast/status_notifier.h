#pragma once

#include <QString>
#include <optional>

#include "models/common_message.h"

class QWidget;

namespace ostrune::BuildContextExtension {

// Queues text as a toast of the nearest toast queue above widget; without one, nothing.
void showNotifier(const QWidget* widget, const QString& text,
                  const std::optional<MessageActionState>& actionState = std::nullopt);

}  // namespace ostrune::BuildContextExtension

namespace ostrune {

// What the interface services' showNotifier does: the toast goes to the queue above the
// application's root navigator; before there is one, nowhere.
void showNotifierOnRootNavigator(const QString& text,
                                 const std::optional<MessageActionState>& actionState);

}  // namespace ostrune
