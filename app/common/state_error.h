#pragma once

#include <QString>
#include <stdexcept>

namespace ostrune {

// A failure of the application's own state rules (no valid profile, no usable exit). Its text
// form, which toasts and dialogs show, is "Bad state: <message>".
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

}  // namespace ostrune
