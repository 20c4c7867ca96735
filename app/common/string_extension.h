#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ostrune {

namespace StringExtension {
// Split at runs of commas, blanks and semicolons, empty parts dropped. Two or more parts give
// that list; otherwise a one-item list holding the text itself, unchanged.
QStringList splitByMultipleSeparators(const QString& text);
// MD5 of the UTF-8 bytes, 32 lower-case hex digits.
QString toMd5(const QString& text);
// An http, https or ftp URI with a host.
bool isUrl(const QString& text);
// Ends with ".svg" (case counts).
bool isSvg(const QString& text);
// The bytes after the first "base64," up to the end of the line; nothing when that part is
// missing, empty or not valid Base64.
std::optional<QByteArray> getBase64(const QString& text);
}  // namespace StringExtension

namespace StringNullExt {
// text trimmed when not blank, else the first candidate present and not blank, trimmed, else "".
QString takeFirstValid(const std::optional<QString>& text,
                       const QList<std::optional<QString>>& candidates);
}  // namespace StringNullExt

}  // namespace ostrune
