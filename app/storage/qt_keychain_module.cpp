// The keychain module: QtKeychain behind the small interface the application opens on first use.

#include <qt6keychain/keychain.h>

#include <QObject>

#include "storage/keychain_module.h"

namespace {

using ostrune::KeychainModule;

// Runs a job to its end and reports once. The job deletes itself once it has reported.
void runKeychainJob(QKeychain::Job* job, const QString& key, KeychainModule::Done done) {
    // With the fallback off, a system without a usable keychain makes the job fail instead of
    // keeping the secret in plain settings.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    // Connected before start(), so a job that ends quickly still reports.
    QObject::connect(
        job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* finished) {
            KeychainModule::Reply reply;
            switch (finished->error()) {
                case QKeychain::NoError:
                    reply.outcome = KeychainModule::Outcome::done;
                    // Write and delete jobs end here too; for them the cast gives null and no text
                    // is set.
                    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                        reply.text = read->textData();
                    break;
                case QKeychain::EntryNotFound:
                    reply.outcome = KeychainModule::Outcome::notFound;
                    break;
                default:
                    reply.outcome = KeychainModule::Outcome::failed;
                    // The text is an error message here, so the outcome must be checked before it
                    // is used as a secret.
                    reply.text = finished->errorString();
                    break;
            }
            done(std::move(reply));
        });
    job->start();
}

// Holds no state: each call creates its own job, and the answer comes through done.
class QtKeychainModule final : public KeychainModule {
public:
    void read(const QString& service, const QString& key, Done done) const override {
        runKeychainJob(new QKeychain::ReadPasswordJob(service), key, std::move(done));
    }

    void write(const QString& service, const QString& key, const QString& secret,
               Done done) const override {
        auto* job = new QKeychain::WritePasswordJob(service);
        // The secret has to be set before runKeychainJob starts the job.
        job->setTextData(secret);
        runKeychainJob(job, key, std::move(done));
    }

    void remove(const QString& service, const QString& key, Done done) const override {
        runKeychainJob(new QKeychain::DeletePasswordJob(service), key, std::move(done));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const KeychainModule* ostrune_keychain_module(
    int interfaceVersion) {
    // Another interface version may lay out the virtual methods differently, so the caller gets
    // null instead of an object it could miscall.
    if (interfaceVersion != KeychainModule::kInterfaceVersion)
        return nullptr;
    // One static object serves all callers, who must not delete it.
    static const QtKeychainModule store;
    return &store;
}
