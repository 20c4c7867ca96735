#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QtGlobal>

namespace ostrune::test {

// Where the stand-in cores of this program find the files of the running test. Called by main
// before any thread starts: nothing may change the environment while other threads read it.
inline void nameFakeCoreListing() {
    if (!qEnvironmentVariableIsEmpty("QUELLIX_FAKE_FILES"))
        return;
    const QString name =
        QStringLiteral("ostrune-fake-core-%1.files").arg(QCoreApplication::applicationPid());
    qputenv("QUELLIX_FAKE_FILES", QDir::temp().filePath(name).toLocal8Bit());
}

}  // namespace ostrune::test
