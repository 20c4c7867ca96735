/*
 * Returns the secret found in the credential store, or makes one and returns it once the store has
 * taken it.
 */
#include "actions/controller_secret.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <array>

#include "storage/credential_store.h"

namespace ostrune {

QString makeControllerSecret() {
    // Eight words of 4 bytes make 32 bytes, which become 43 base64url characters once the padding
    // is dropped.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                           static_cast<qsizetype>(sizeof(words)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<QString> controllerSecret(CredentialStore* store) {
    if (!store)
        throw CredentialStoreError("No credential store for the controller secret");
    auto reading = store->read(QString::fromLatin1(kControllerSecretKey));
    const std::optional<QString> stored = co_await std::move(reading);
    // An empty entry counts as missing and is replaced.
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString secret = makeControllerSecret();
    auto writing = store->write(QString::fromLatin1(kControllerSecretKey), secret);
    // Awaited before the secret is returned: if the write throws, no caller gets a value that the
    // next run could not find.
    co_await std::move(writing);
    co_return secret;
}

QCoro::Task<QString> controllerSecret() {
    auto reading = controllerSecret(credentialStore());
    co_return co_await std::move(reading);
}

}  // namespace ostrune
