#pragma once

#include <QString>

// Where the tree and the build put what the tests run and read. Kept off the compiler's command
// line, so compiled tests do not depend on the folder the tree is checked out in and a second
// checkout reuses the compiler cache. One generated file defines them.
namespace ostrune::test {

QString sourceRoot();
QString buildRoot();
// sourceRoot() + "/" + relative.
QString sourcePath(const QString& relative);

QString vessixLibrary();
// Builds of the bridge library with a wrong content hash and with an entry point missing.
QString vessixMismatch();
QString vessixIncomplete();
// The QR decoder and keychain modules the application opens on first use.
QString qrModule();
QString keychainModule();
QString fakeCore();
QString scriptHelper();
QString hostDir();
// The small programs that are killed in the middle of a save, an exit or a failure frame.
QString saveVictim();
QString exitVictim();
QString failureFrameVictim();
// What each folder library links, written by the build for the layering test.
QString linkLists();

}  // namespace ostrune::test
