#include <gtest/gtest.h>

#include <QApplication>

#include "fake_core_listing.h"

// Every test program runs inside an offscreen Qt application, so widgets, timers and
// sockets work as they do in the app.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ostrune::test::nameFakeCoreListing();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
