#pragma once

#include <QString>
#include <exception>

namespace ostrune {

// The text of a caught error, for logs, toasts and failed states.
inline QString errorText(const std::exception_ptr& error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace ostrune
