/*
 * Keeps the process-wide store pointer and implements the store on the system keychain. An
 * operation first gets the module's interface, then awaitKeychain turns the module's callback into
 * something a coroutine can wait for, and the reply's outcome decides between a plain return and
 * CredentialStoreError. A module that cannot be opened surfaces as the same error type, so callers
 * have one failure to handle.
 */
#include "storage/credential_store.h"

#include "common/app_module.h"
#include "common/async.h"
#include "storage/keychain_module.h"

namespace ostrune {

namespace {
CredentialStore* gCredentialStore = nullptr;
}  // namespace

CredentialStore* credentialStore() {
    return gCredentialStore;
}

void setCredentialStore(CredentialStore* store) {
    gCredentialStore = store;
}

namespace {

using KeychainReply = KeychainModule::Reply;

// The module's store access, opened by the first operation.
const KeychainModule& keychainModuleOf(AppModule& module) {
    try {
        return module.interfaceOf<KeychainModule>();
    } catch (const AppModuleError& e) {
        throw CredentialStoreError(std::string("The keychain is unavailable: ") + e.what());
    }
}

// Waits for the one reply of an operation started with done.
template <typename Start>
QCoro::Task<KeychainReply> awaitKeychain(Start start) {
    Completer<KeychainReply> replied;
    start([replied](KeychainReply reply) mutable {
        // Completes at most once: a repeated call of done is ignored, and the first reply stands.
        if (!replied.isCompleted())
            replied.complete(std::move(reply));
    });
    co_return co_await replied.future();
}

[[noreturn]] void failKeychain(const char* what, const KeychainReply& reply) {
    throw CredentialStoreError(std::string(what) + " failed: " + reply.text.toStdString());
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString modulePath)
    : _service(std::move(service)),
      _module(std::make_shared<AppModule>(QStringLiteral(OSTRUNE_KEYCHAIN_MODULE_FILE),
                                          std::move(modulePath), OSTRUNE_KEYCHAIN_MODULE_ENTRY)) {}

KeychainCredentialStore::~KeychainCredentialStore() = default;

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    const KeychainModule& keychain = keychainModuleOf(*_module);
    // The lambda holds references: key lives in this coroutine's frame, which stays while it is
    // suspended, but _service belongs to the store, which must outlive the start of the operation.
    const KeychainReply reply = co_await awaitKeychain(
        [&](KeychainModule::Done done) { keychain.read(_service, key, std::move(done)); });
    if (reply.outcome == KeychainModule::Outcome::notFound)
        co_return std::nullopt;
    // Checked before text is returned, since on a failure text holds the reason and not a secret.
    if (reply.outcome != KeychainModule::Outcome::done)
        failKeychain("Reading the keychain", reply);
    co_return reply.text;
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString secret) {
    const KeychainModule& keychain = keychainModuleOf(*_module);
    const KeychainReply reply = co_await awaitKeychain(
        [&](KeychainModule::Done done) { keychain.write(_service, key, secret, std::move(done)); });
    // Unlike in read and remove, notFound counts as a failure here.
    if (reply.outcome != KeychainModule::Outcome::done)
        failKeychain("Writing the keychain", reply);
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key) {
    const KeychainModule& keychain = keychainModuleOf(*_module);
    const KeychainReply reply = co_await awaitKeychain(
        [&](KeychainModule::Done done) { keychain.remove(_service, key, std::move(done)); });
    // Only failed throws; notFound passes as success, as the entry is gone either way.
    if (reply.outcome == KeychainModule::Outcome::failed)
        failKeychain("Removing from the keychain", reply);
}

}  // namespace ostrune
