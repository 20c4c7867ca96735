#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "screenshots.h"

namespace ostrune::test {

// The pictures of one path, numbered in the order of its steps:
// <build>/screenshots/e2e/<path>/NN-<step>.png.
class Steps {
public:
    explicit Steps(QString path) : _path(std::move(path)) {}

    void shot(const QString& step, const QImage& image) {
        ++_count;
        const QString name = QStringLiteral("%1-%2").arg(_count, 2, 10, QChar(u'0')).arg(step);
        if (saveScreenshot(QStringLiteral("e2e/") + _path, name, image).isEmpty())
            ADD_FAILURE() << "the picture of step " << step.toStdString() << " was not written";
    }

private:
    QString _path;
    int _count = 0;
};

}  // namespace ostrune::test
