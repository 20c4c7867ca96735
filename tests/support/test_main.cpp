#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

// Every test program runs inside an offscreen Qt application, so widgets, timers and
// sockets work as they do in the app.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the stand-in cores of this program find the files of the running test: set before
    // any thread starts, as nothing may change the environment while others read it.
    if (qEnvironmentVariableIsEmpty("QUELLIX_FAKE_FILES")) {
        qputenv("QUELLIX_FAKE_FILES", QDir::temp()
                                          .filePath(QStringLiteral("ostrune-fake-core-%1.files")
                                                        .arg(QCoreApplication::applicationPid()))
                                          .toLocal8Bit());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
