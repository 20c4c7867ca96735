#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "common/async.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"

namespace ostrune::test {

// The credential store in memory. Records every call (operation and key, never the secret) and
// counts writes; can be told to fail every operation.
class MemoryCredentialStore final : public CredentialStore {
public:
    QMap<QString, QString> entries;
    bool failing = false;
    int writes = 0;
    QStringList calls;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        calls << QStringLiteral("read ") + key;
        check();
        if (!entries.contains(key))
            co_return std::nullopt;
        const QString secret = entries.value(key);
        co_return secret;
    }
    QCoro::Task<void> write(QString key, QString secret) override {
        calls << QStringLiteral("write ") + key;
        check();
        ++writes;
        entries.insert(key, secret);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        calls << QStringLiteral("remove ") + key;
        check();
        entries.remove(key);
        co_return;
    }

private:
    void check() const {
        if (failing)
            throw CredentialStoreError("keychain locked");
    }
};

// The preferences document in memory. Can fail loading or saving, and delay each save on the
// scheduler to show ordering.
class MemoryPreferencesBackend final : public PreferencesBackend {
public:
    std::optional<QByteArray> document;
    bool failLoad = false;
    bool failSave = false;
    int saves = 0;
    // Delays of the next saves, in order; a save without one is immediate.
    QList<std::chrono::milliseconds> saveDelays;

    QCoro::Task<std::optional<QByteArray>> load() override {
        if (failLoad)
            throw std::runtime_error("disk unreadable");
        // A named copy: GCC 12 moves from a member named in co_return.
        std::optional<QByteArray> stored = document;
        co_return stored;
    }
    QCoro::Task<void> save(QByteArray bytes) override {
        if (!saveDelays.isEmpty())
            co_await sleepFor(saveDelays.takeFirst());
        if (failSave)
            throw std::runtime_error("disk full");
        ++saves;
        document = bytes;
    }
};

}  // namespace ostrune::test
