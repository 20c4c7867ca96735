#pragma once

// Text that crosses between the libraries (nlohmann JSON, yaml-cpp, SQLite: UTF-8 in std::string
// or byte buffers) and Qt strings. Qt's own UTF-8 conversions drop a leading U+FEFF as if it
// were a byte-order mark; in a proxy, group or key name it is a character of the name, and
// dropping it renames the node or makes two keys one. These keep every character.

#include <QByteArrayView>
#include <QString>
#include <string>

namespace ostrune {

// Malformed sequences become U+FFFD, as with QString::fromUtf8.
QString fromUtf8Text(QByteArrayView utf8);

inline QString fromStdString(const std::string& text) {
    return fromUtf8Text(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// QString::toStdString keeps every character already; the one name for both directions.
inline std::string toStdString(const QString& text) {
    return text.toStdString();
}

}  // namespace ostrune
