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

}  // namespace
