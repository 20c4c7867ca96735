#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "common/async.h"
#include "models/config.h"
#include "models/json_value.h"

namespace ostrune {

class CredentialStore;

// Where the preferences persist: the whole set of keys as one JSON document, loaded once and
// always written whole.
class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;
    // The stored document; none when nothing was stored yet. Throws when it cannot be read.
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    // Replaces the stored document atomically. Throws when it cannot be written.
    virtual QCoro::Task<void> save(QByteArray document) = 0;
};

// A JSON file, read and written on a worker. A new file is private to the user.
class FilePreferencesBackend final : public PreferencesBackend {
public:
    explicit FilePreferencesBackend(QString path);
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<void> save(QByteArray document) override;

private:
    QString _path;
};

struct PreferencesOpening;
struct DavEntryKnowledge;

// The settings in the key-value store: "config" (the settings as JSON text), "clash_config" (the
// core overrides of the oldest versions) and "version" (format of the stored settings). The
// WebDAV password is kept in the credential store instead of the settings text.
//
// The store is opened once, when the instance is made; a store that cannot be opened (a damaged
// file) stays closed for the life of the process: reads give nothing and writes do nothing.
// Operations run one after another in the order they were called.
class Preferences {
public:
    static constexpr const char* configKey = "config";
    static constexpr const char* clashConfigKey = "clash_config";
    static constexpr const char* versionKey = "version";
    // The credential entry of the WebDAV password.
    static constexpr const char* davPasswordKey = "davPassword";
    static constexpr int currentVersion = 1;

    Preferences(std::shared_ptr<PreferencesBackend> backend,
                std::shared_ptr<CredentialStore> credentials);
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // True when the store opened.
    QCoro::Task<bool> isInit();
    // The stored format version; 0 when absent or the store did not open.
    QCoro::Task<int> getVersion();
    // Stores the current version. False when it was not stored.
    QCoro::Task<bool> setVersion();
    // The decoded "config" object; JSON null when absent, not an object or not JSON.
    QCoro::Task<JsonValue> getConfigMap();
    // The same for "clash_config".
    QCoro::Task<JsonValue> getClashConfigMap();
    // Removes "clash_config"; a failure is only logged.
    QCoro::Task<void> clearClashConfig();
    // Writes the settings text, which never holds the password. The credential store is left
    // alone: the settings are saved after every change, and the password changes only when the
    // user saves it (saveDavPassword). The result says whether the text was stored.
    QCoro::Task<bool> saveConfig(Config config);
    // The settings, the removal of "clash_config" and the current version in one write, so a
    // crash leaves either all of them or none.
    QCoro::Task<bool> saveMigratedConfig(Config config, bool clearClashConfig);
    // Removes every key of the settings. The WebDAV password stays in the credential store.
    QCoro::Task<void> clearPreferences();
    // Keeps the WebDAV password in the credential store, unless the entry is known to hold it
    // already (read or written by this instance); throws CredentialStoreError when the store
    // cannot.
    QCoro::Task<void> saveDavPassword(QString password);
    // Removes the WebDAV password from the credential store unless the entry is known to be
    // gone; fails when the store does.
    QCoro::Task<void> removeDavPassword();
    // The settings with the WebDAV password filled from the credential entry when it is empty.
    QCoro::Task<Config> completeDavPassword(Config config);
    // Ends once every operation called before it has ended: the end of the process waits for a
    // write already under way.
    QCoro::Task<void> settled();

private:
    std::shared_ptr<PreferencesBackend> _backend;
    std::shared_ptr<CredentialStore> _credentials;
    std::shared_ptr<PreferencesOpening> _opening;
    std::shared_ptr<DavEntryKnowledge> _davEntry;
    SerialChain _chain;
};

// The process-wide preferences, which start-up installs on the file "shared_preferences.json" of
// the home directory and the system keychain; using them before fails.
Preferences& preferences();
// Installs the process-wide preferences (nullptr removes them). The caller keeps ownership.
void setPreferences(Preferences* preferences);

}  // namespace ostrune
