#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ostrune {

// The store could not be reached or refused the operation. The message never holds a secret.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's store of secrets, one text per key. Every operation throws
// CredentialStoreError when the store fails.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret under key; none when there is no entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString secret) = 0;
    // Removing an entry that does not exist is no error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The store of this process, set at start-up; null before and after.
CredentialStore* credentialStore();
void setCredentialStore(CredentialStore* store);

class AppModule;

// The system keychain. Never falls back to keeping secrets in a plain file. The keychain's
// library is a module beside the application, opened by the first operation, so a start never
// maps it; when it cannot be opened, each operation throws CredentialStoreError saying so.
class KeychainCredentialStore final : public CredentialStore {
public:
    // modulePath: the keychain module to open; empty looks for it beside the application.
    explicit KeychainCredentialStore(QString service, QString modulePath = {});
    ~KeychainCredentialStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString secret) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString _service;
    std::shared_ptr<AppModule> _module;
};

}  // namespace ostrune
