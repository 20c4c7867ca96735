/*
 * Puts "Bad state: " before the what() text while message() stays bare.
 */
#include "common/state_error.h"

namespace ostrune {

StateError::StateError(const QString& message)
    : std::runtime_error((QStringLiteral("Bad state: ") + message).toStdString()),
      _message(message) {}

}  // namespace ostrune
