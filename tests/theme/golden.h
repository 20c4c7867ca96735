#pragma once

// The oracle's tables in tests/theme/golden/, written by generate.mjs.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRgb>
#include <QString>

namespace ostrune::test {

// The parsed file; fails the calling test (empty object) when it is missing or damaged.
QJsonObject loadGolden(const QString& name);
// "0xAARRGGBB".
QRgb argbOf(const QJsonValue& value);
QString hexOf(QRgb argb);

}  // namespace ostrune::test
