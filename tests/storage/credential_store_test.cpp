#include "storage/credential_store.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "run_task.h"

using namespace ostrune;
using test::runTask;

namespace {

// Where the machine has a keychain service, an entry round-trips; where it has none, every
// operation fails at once with a CredentialStoreError instead of hanging or succeeding.
TEST(KeychainCredentialStoreTest, RoundTripsOrFailsCleanly) {
    KeychainCredentialStore store(QStringLiteral("com.pelmark.ostrune.test"));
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
    runTask(store.remove(key));
}

}  // namespace
