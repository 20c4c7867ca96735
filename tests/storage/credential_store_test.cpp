/*
 * Runs the keychain-backed credential store against the real module built for the tests, then
 * against module paths that cannot serve it. The first test probes the machine with one read and
 * takes either the full write, read and remove round trip or the branch where later calls must
 * fail too. The second test checks the error text of each operation.
 */
#include "storage/credential_store.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "run_task.h"
#include "temp_home.h"
#include "test_paths.h"

using namespace ostrune;
using test::runTask;

namespace {

// Where the machine has a keychain service, an entry round-trips; where it has none, every
// operation fails at once with a CredentialStoreError instead of hanging or succeeding.
TEST(KeychainCredentialStoreTest, RoundTripsOrFailsCleanly) {
    KeychainCredentialStore store(QStringLiteral("com.pelmark.ostrune.test"),
                                  test::keychainModule());
    // A fresh random key cannot have an entry yet, so the first read must give nullopt, and runs
    // on one machine do not disturb each other.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool available = true;
    try {
        EXPECT_EQ(runTask(store.read(key)), std::nullopt);
    } catch (const CredentialStoreError&) {
        available = false;
    }
    if (!available) {
        EXPECT_THROW(runTask(store.write(key, QStringLiteral("secret"))), CredentialStoreError);
        EXPECT_THROW(runTask(store.read(key)), CredentialStoreError);
        return;
    }
    runTask(store.write(key, QStringLiteral("secret")));
    EXPECT_EQ(runTask(store.read(key)), QStringLiteral("secret"));
    runTask(store.remove(key));
    EXPECT_EQ(runTask(store.read(key)), std::nullopt);
    // The entry is already gone here: removing an absent key must finish without an exception.
    runTask(store.remove(key));
}

// Without its module every operation fails with the reason, and none reaches a store.
TEST(KeychainCredentialStoreTest, AMissingOrWrongModuleIsAClearErrorOfEachOperation) {
    test::TempHome home;
    // The first path names no file at all; the second names a module that serves another purpose.
    for (const QString& module :
         {home.file("missing/ostrune_keychain_module.so"), test::qrModule()}) {
        KeychainCredentialStore store(QStringLiteral("com.pelmark.ostrune.test"), module);
        const auto expectUnavailable = [&](auto task) {
            try {
                runTask(std::move(task));
                ADD_FAILURE() << module.toStdString() << " was used";
            } catch (const CredentialStoreError& e) {
                const QString what = QString::fromUtf8(e.what());
                EXPECT_TRUE(what.startsWith("The keychain is unavailable: Cannot load the module"))
                    << e.what();
                // The message has to name the path that was tried, which tells the two cases
                // apart.
                EXPECT_TRUE(what.contains(module)) << e.what();
            }
        };
        expectUnavailable(store.read(QStringLiteral("k")));
        expectUnavailable(store.write(QStringLiteral("k"), QStringLiteral("secret")));
        expectUnavailable(store.remove(QStringLiteral("k")));
    }
}

}  // namespace
