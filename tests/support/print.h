#pragma once

#include <QString>
#include <ostream>

// GoogleTest shows QString values as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
