#include <gtest/gtest.h>

#include <QFile>

#include "host_run.h"

using namespace ostrune;
using namespace ostrune::test;

namespace {

// The bridge library comes with the process, from the application's own folder, where the
// application looks for it.
TEST_F(HostProcessTest, TheBridgeLibraryLoadsWithTheProcessFromItsFolder) {
    test::HostSandbox sandbox;
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    QString maps;
    const QString bridge = sandbox.appDir() + QStringLiteral("/libvessix.so");
    EXPECT_TRUE(test::waitUntil(
        [&] {
            QFile file(QStringLiteral("/proc/%1/maps").arg(run.pid()));
            if (file.open(QIODevice::ReadOnly))
                maps = QString::fromUtf8(file.readAll());
            return maps.contains(bridge) || !run.running();
        },
        10s));
    EXPECT_TRUE(maps.contains(bridge)) << maps.toStdString();
    // The application itself is in the executable: no library of its own to look up at start.
    EXPECT_FALSE(maps.contains(QStringLiteral("/libApp.so")));
    EXPECT_EQ(maps.count(QStringLiteral("libvessix.so")), maps.count(bridge));
}

// The QR decoder and the keychain are modules opened on first use: a start up to the first
// window maps neither them nor their libraries, though they lie beside the executable.
TEST_F(HostProcessTest, AStartMapsNeitherTheQrNorTheKeychainModule) {
    test::HostSandbox sandbox;
    for (const char* module : {"ostrune_qr_module.so", "ostrune_keychain_module.so"})
        ASSERT_TRUE(QFile::exists(sandbox.appDir() + u'/' + QLatin1String(module))) << module;
    HostRun run(sandbox, x);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitForWindow(run)) << run.output().toStdString();
    QFile file(QStringLiteral("/proc/%1/maps").arg(run.pid()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString maps = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(maps.contains(sandbox.appDir() + QStringLiteral("/libvessix.so")));
    for (const char* library :
         {"ostrune_qr_module", "ostrune_keychain_module", "libZXing", "libqt6keychain"})
        EXPECT_FALSE(maps.contains(QLatin1String(library))) << library;
}

}  // namespace
