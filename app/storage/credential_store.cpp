#include "storage/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QObject>

#include "common/async.h"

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

struct JobResult {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Runs a keychain job to its end. The job deletes itself once it has reported.
QCoro::Task<JobResult> run(QKeychain::Job* job) {
    Completer<JobResult> done;
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* finished) mutable {
        JobResult result{finished->error(), finished->errorString(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            result.text = read->textData();
        done.complete(std::move(result));
    });
    job->start();
    co_return co_await done.future();
}

[[noreturn]] void fail(const char* what, const JobResult& result) {
    throw CredentialStoreError(std::string(what) + " failed: " + result.errorString.toStdString());
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    const JobResult result = co_await run(job);
    if (result.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (result.error != QKeychain::NoError)
        fail("Reading the keychain", result);
    co_return result.text;
}

QCoro::Task<void> KeychainCredentialStore::write(QString key, QString secret) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(secret);
    const JobResult result = co_await run(job);
    if (result.error != QKeychain::NoError)
        fail("Writing the keychain", result);
}

QCoro::Task<void> KeychainCredentialStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    const JobResult result = co_await run(job);
    if (result.error != QKeychain::NoError && result.error != QKeychain::EntryNotFound)
        fail("Removing from the keychain", result);
}

}  // namespace ostrune
