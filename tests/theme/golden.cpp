/*
 * Reads golden JSON tables and converts colours between hex text and QRgb; bad input is recorded
 * as a failure of the running test, which then goes on with an empty object or 0.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include "test_paths.h"

namespace ostrune::test {

QJsonObject loadGolden(const QString& name) {
    QFile file(ostrune::test::sourcePath(QStringLiteral("tests/theme/golden/") + name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        ADD_FAILURE() << name.toStdString() << ": " << error.errorString().toStdString();
        return {};
    }
    return document.object();
}

QRgb argbOf(const QJsonValue& value) {
    bool ok = false;
    // Base 16 accepts the "0x" prefix; on bad text the result is 0.
    const QRgb argb = value.toString().toUInt(&ok, 16);
    if (!ok)
        ADD_FAILURE() << "not a colour: " << value.toString().toStdString();
    return argb;
}

QString hexOf(QRgb argb) {
    // Only the digits are upper-cased, and padding keeps leading zeros: 0xFF gives "0x000000FF".
    return QStringLiteral("0x") + QString::number(argb, 16).rightJustified(8, u'0').toUpper();
}

}  // namespace ostrune::test
