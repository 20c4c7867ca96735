#include "common/app_module.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "temp_home.h"
#include "test_files.h"
#include "test_paths.h"

using namespace ostrune;

namespace {

const char* const kQrEntry = "ostrune_qr_module";

QString loadError(AppModule& module) {
    try {
        module.entryPoint();
    } catch (const AppModuleError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<loaded>");
}

TEST(AppModuleTest, OpensOnceAndKeepsTheEntryPoint) {
    AppModule module(QStringLiteral("ostrune_qr_module.so"), test::qrModule(), kQrEntry);
    const QFunctionPointer first = module.entryPoint();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(module.entryPoint(), first);
}

// Each failure names the place tried and why; a bare name is never handed to the loader, which
// would look for it on its search path.
TEST(AppModuleTest, FailsClearlyOnWhatIsNoUsableModule) {
    test::TempHome home;
    const QString text = home.file("text.so");
    test::writeFile(text, "not a library");
    struct Case {
        QString path;
        const char* entry;
        QString expected;
    };
    const Case cases[] = {
        {home.file("missing.so"), kQrEntry, home.file("missing.so") + " (no such file)"},
        {text, kQrEntry, text + " ("},
        {test::keychainModule(), kQrEntry,
         test::keychainModule() + " (it has no entry point ostrune_qr_module)"},
        // Found on the loader's search path, were it asked.
        {QStringLiteral("libz.so.1"), "zlibVersion", "libz.so.1 (not an absolute path)"},
    };
    for (const Case& c : cases) {
        AppModule module(QStringLiteral("m.so"), c.path, c.entry);
        const QString error = loadError(module);
        EXPECT_TRUE(error.startsWith("Cannot load the module m.so; tried: "))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        // It tries again on the next use rather than remembering the failure.
        EXPECT_EQ(loadError(module), error);
    }
}

TEST(AppModuleTest, LooksOnlyBesideTheApplication) {
    AppModule module(QStringLiteral("ostrune_nowhere.so"), {}, kQrEntry);
    const QDir appDir(QCoreApplication::applicationDirPath());
    const QString error = loadError(module);
    for (const char* relative :
         {"ostrune_nowhere.so", "../Frameworks/ostrune_nowhere.so", "../lib/ostrune_nowhere.so"}) {
        EXPECT_TRUE(error.contains(appDir.filePath(relative) + " (no such file)"))
            << relative << ": " << error.toStdString();
    }
    EXPECT_EQ(error.count(" (no such file)"), 3) << error.toStdString();
}

}  // namespace
