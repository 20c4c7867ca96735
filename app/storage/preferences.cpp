/*
 * Keeps one JSON document in memory and rewrites it whole through a backend, while one password
 * goes to a separate credential store. Operations are queued on _chain as free coroutines that get
 * shared pointers to the state rather than the object itself. Those that touch the document first
 * wait for the opening begun in the constructor, and null values there mean the store is closed.
 * Changes are made on a copy, which becomes the in-memory document once the backend has stored it.
 * The credential coroutines do not wait for the opening, so they work beside a closed store too.
 */
#include "storage/preferences.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "common/common_print.h"
#include "common/file_ext.h"
#include "common/worker_task.h"
#include "models/record_json.h"
#include "storage/credential_store.h"

namespace ostrune {

// The opened store: the document as last written.
struct PreferencesValues {
    // Starts as an empty object, so on a first run lookups find no key and the first write has
    // something to extend.
    Json document = Json::object();
};

// The opening of the store: done once, with the values or with none when it failed.
struct PreferencesOpening {
    // Completed after a failure as well, so an operation waiting for the store goes on and finds
    // no values.
    Completer<Unit> done;
    std::shared_ptr<PreferencesValues> values;
};

// What the credential entry of the WebDAV password holds, as far as this process has read or
// written it: unknown at first and after a failure.
struct DavEntryKnowledge {
    // Known without a value means the entry is absent, which differs from an entry holding an
    // empty text.
    bool known = false;
    std::optional<QString> value;
};

namespace {

using Opening = std::shared_ptr<PreferencesOpening>;
using Entry = std::shared_ptr<DavEntryKnowledge>;
using Backend = std::shared_ptr<PreferencesBackend>;
using Credentials = std::shared_ptr<CredentialStore>;

// The stored document, checked: an object whose keys of ours hold the types we write.
Json parseDocument(const QByteArray& bytes) {
    // Malformed text throws, and openStore then leaves the store closed. An empty file is
    // malformed too, unlike a missing one, for which load gives no bytes.
    Json document = Json::parse(bytes.constBegin(), bytes.constEnd());
    if (!document.is_object())
        throw std::runtime_error("the preferences are not a JSON object");
    // Absent keys are accepted. Other keys are not checked, and they survive every write because
    // the writers start from a copy of the whole document.
    for (const char* key : {Preferences::configKey, Preferences::clashConfigKey}) {
        const auto it = document.find(key);
        if (it != document.end() && !it->is_string())
            throw std::runtime_error(std::string("the preference \"") + key + "\" is not a text");
    }
    const auto version = document.find(Preferences::versionKey);
    // A number such as 1.0 is refused as well, since readVersion takes the value as an integer
    // without checking again.
    if (version != document.end() && !version->is_number_integer())
        throw std::runtime_error("the preference \"version\" is not an integer");
    return document;
}

// The shared pointers are taken by value, so the backend and the opening live until this coroutine
// ends, even if the Preferences object is gone by then.
QCoro::Task<void> openStore(Backend backend, Opening opening) {
    std::shared_ptr<PreferencesValues> values;
    try {
        const std::optional<QByteArray> bytes = co_await backend->load();
        auto opened = std::make_shared<PreferencesValues>();
        // Without bytes the empty document stays, so a first run counts as opened rather than
        // failed.
        if (bytes)
            opened->document = parseDocument(*bytes);
        values = std::move(opened);
    } catch (const std::exception& e) {
        commonPrint().log(QStringLiteral("Preferences could not be opened: ") + e.what(),
                          LogLevel::error);
    }
    // The values go in before the completion: a waiter reads them as soon as it resumes and would
    // take null for a store that failed to open.
    opening->values = std::move(values);
    opening->done.complete(Unit{});
}

// The opened values, none when the store did not open.
QCoro::Task<std::shared_ptr<PreferencesValues>> openedValues(Opening opening) {
    co_await opening->done.future();
    // A prvalue: QCoro's co_return moves from a named lvalue that is not a local.
    co_return std::shared_ptr<PreferencesValues>(opening->values);
}

// The decoded JSON object stored as text under key; null for anything else.
JsonValue decodedObject(const Json& document, const char* key) {
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string())
        return {};
    // With the last argument false a parse error gives a discarded value instead of an exception,
    // so damaged settings text reads as null and the store stays open.
    Json decoded = Json::parse(it->get_ref<const std::string&>(), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return {};
    return JsonValue(std::move(decoded));
}

// Writes next as the whole document; the opened values follow only when it was stored.
QCoro::Task<bool> writeDocument(Backend backend, std::shared_ptr<PreferencesValues> values,
                                Json next, QString what) {
    try {
        // dump() throws on text that is not valid UTF-8; inside the try this counts as a failed
        // save, like an error of the backend.
        co_await backend->save(QByteArray::fromStdString(next.dump()));
    } catch (const std::exception& e) {
        commonPrint().log(QStringLiteral("Saving ") + what + QStringLiteral(" failed: ") + e.what(),
                          LogLevel::warning);
        co_return false;
    }
    values->document = std::move(next);
    co_return true;
}

// A failure is logged only.
QCoro::Task<void> removeKeys(Backend backend, Opening opening, QList<const char*> keys,
                             QString what) {
    const auto values = co_await openedValues(opening);
    if (!values)
        co_return;
    Json next = values->document;
    // Erasing an absent key does nothing, but the document is written all the same.
    for (const char* key : keys)
        next.erase(key);
    co_await writeDocument(backend, values, std::move(next), what);
}

// Serves both kinds of save. clearClashConfig has an effect only together with migrated; without
// migrated just the settings text changes.
QCoro::Task<bool> storeConfig(Backend backend, Opening opening, Config config, bool migrated,
                              bool clearClashConfig) {
    const auto values = co_await openedValues(opening);
    if (!values)
        co_return false;
    Json next = values->document;
    // davProps writes no password.
    next[Preferences::configKey] = config.toJson().dump();
    if (migrated) {
        if (clearClashConfig)
            next.erase(Preferences::clashConfigKey);
        next[Preferences::versionKey] = Preferences::currentVersion;
    }
    co_return co_await writeDocument(backend, values, std::move(next),
                                     QStringLiteral("the settings"));
}

// A password already in the config wins over the stored one, and a config without davProps is
// returned untouched. After a failed read the config comes back with its password still empty.
QCoro::Task<Config> fillDavPassword(Credentials credentials, Entry entry, Config config) {
    if (!config.davProps || !config.davProps->password.isEmpty())
        co_return config;
    try {
        // The store is asked even when the entry is already known, and its answer replaces that
        // knowledge.
        const auto stored =
            co_await credentials->read(QString::fromLatin1(Preferences::davPasswordKey));
        *entry = DavEntryKnowledge{true, stored};
        // An absent entry gives an empty password, not an error.
        config.davProps->password = stored.value_or(QString());
    } catch (const std::exception& e) {
        commonPrint().log(QStringLiteral("Reading the WebDAV password failed: ") + e.what(),
                          LogLevel::warning);
    }
    co_return config;
}

// The entry is written only when it is not known to hold the password already.
QCoro::Task<void> writeDavPassword(Credentials credentials, Entry entry, QString password) {
    // An optional without a value equals no text, so an empty password is still written when the
    // entry is known to be absent.
    if (entry->known && entry->value == password)
        co_return;
    // The knowledge is dropped before the write. If that throws, the entry stays unknown and the
    // next save writes again instead of relying on the old value.
    entry->known = false;
    auto writing = credentials->write(QString::fromLatin1(Preferences::davPasswordKey), password);
    co_await std::move(writing);
    *entry = DavEntryKnowledge{true, password};
}

// Skips the store only when the entry is known to be absent. A failed removal reaches the caller
// and leaves the entry unknown, so a later call tries again.
QCoro::Task<void> eraseDavPassword(Credentials credentials, Entry entry) {
    if (entry->known && !entry->value)
        co_return;
    entry->known = false;
    auto removing = credentials->remove(QString::fromLatin1(Preferences::davPasswordKey));
    co_await std::move(removing);
    *entry = DavEntryKnowledge{true, std::nullopt};
}

QCoro::Task<bool> opened(Opening opening) {
    co_return (co_await openedValues(opening)) != nullptr;
}

QCoro::Task<int> readVersion(Opening opening) {
    const auto values = co_await openedValues(opening);
    if (!values)
        co_return 0;
    const auto it = values->document.find(Preferences::versionKey);
    if (it == values->document.end())
        co_return 0;
    // Checked to be an integer when opened.
    const qint64 version = it->get<qint64>();
    // Clamping keeps a large number from wrapping: a plain cast would turn 4294967297 into 1, the
    // current version, while this gives 2147483647.
    co_return static_cast<int>(std::clamp<qint64>(version, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

QCoro::Task<bool> writeVersion(Backend backend, Opening opening) {
    const auto values = co_await openedValues(opening);
    if (!values)
        co_return false;
    Json next = values->document;
    next[Preferences::versionKey] = Preferences::currentVersion;
    co_return co_await writeDocument(backend, values, std::move(next),
                                     QStringLiteral("the settings version"));
}

// Only the pointer to key is kept while the coroutine waits, so it must point to text that
// outlives the call, as the class constants do.
QCoro::Task<JsonValue> readObject(Opening opening, const char* key) {
    const auto values = co_await openedValues(opening);
    if (!values)
        co_return JsonValue();
    co_return decodedObject(values->document, key);
}

// Not a lambda inside co_await: GCC 12 destroys such temporaries twice.
QCoro::Task<void> withoutValue(QCoro::Task<Unit> task) {
    // Drops the Unit to fit a task of void; an exception from the awaited task still passes to the
    // caller.
    co_await std::move(task);
}

}  // namespace

FilePreferencesBackend::FilePreferencesBackend(QString path) : _path(std::move(path)) {}

QCoro::Task<std::optional<QByteArray>> FilePreferencesBackend::load() {
    return runOnWorker([path = _path]() -> std::optional<QByteArray> {
        QFile file(path);
        // A missing file means nothing was stored yet; any other obstacle throws, so it is not
        // mistaken for a first run.
        if (!file.exists())
            return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(("Reading failed: " + path + ": " + file.errorString()).toStdString());
        const QByteArray bytes = file.readAll();
        // readAll reports no failure itself and may return only part of the file, so the error
        // state is checked before the bytes are used.
        if (file.error() != QFileDevice::NoError)
            throw FileError(("Reading failed: " + path + ": " + file.errorString()).toStdString());
        return bytes;
    });
}

QCoro::Task<void> FilePreferencesBackend::save(QByteArray document) {
    return withoutValue(runOnWorker([path = _path, document = std::move(document)] {
        FileExt::safeWriteAsBytes(path, document);
    }));
}

Preferences::Preferences(std::shared_ptr<PreferencesBackend> backend,
                         std::shared_ptr<CredentialStore> credentials)
    : _backend(std::move(backend)),
      _credentials(std::move(credentials)),
      _davEntry(std::make_shared<DavEntryKnowledge>()) {
    _opening = std::make_shared<PreferencesOpening>();
    // The task is not kept: a QCoro coroutine starts at once and runs on without its handle. Its
    // result arrives through _opening, which must therefore exist first.
    openStore(_backend, _opening);
}

Preferences::~Preferences() = default;

QCoro::Task<bool> Preferences::isInit() {
    // Reads go through the chain as well, so one called after a save sees the outcome of that
    // save.
    return _chain.run([opening = _opening] { return opened(opening); });
}

QCoro::Task<int> Preferences::getVersion() {
    return _chain.run([opening = _opening] { return readVersion(opening); });
}

QCoro::Task<bool> Preferences::setVersion() {
    return _chain.run(
        [backend = _backend, opening = _opening] { return writeVersion(backend, opening); });
}

QCoro::Task<JsonValue> Preferences::getConfigMap() {
    return _chain.run([opening = _opening] { return readObject(opening, configKey); });
}

QCoro::Task<JsonValue> Preferences::getClashConfigMap() {
    return _chain.run([opening = _opening] { return readObject(opening, clashConfigKey); });
}

QCoro::Task<void> Preferences::clearClashConfig() {
    return _chain.run([backend = _backend, opening = _opening] {
        return removeKeys(backend, opening, {clashConfigKey},
                          QStringLiteral("the removal of the old core overrides"));
    });
}

QCoro::Task<bool> Preferences::saveConfig(Config config) {
    // The operation holds its own config, so what is stored is the state at the call, even if the
    // caller changes its settings while earlier operations run.
    return _chain.run([backend = _backend, opening = _opening, config = std::move(config)] {
        return storeConfig(backend, opening, config, false, false);
    });
}

QCoro::Task<bool> Preferences::saveMigratedConfig(Config config, bool clearClashConfig) {
    return _chain.run(
        [backend = _backend, opening = _opening, config = std::move(config), clearClashConfig] {
            return storeConfig(backend, opening, config, true, clearClashConfig);
        });
}

QCoro::Task<void> Preferences::clearPreferences() {
    return _chain.run([backend = _backend, opening = _opening] {
        // With the version gone too, getVersion answers 0 again, as for a store never written.
        return removeKeys(backend, opening, {configKey, clashConfigKey, versionKey},
                          QStringLiteral("the cleared preferences"));
    });
}

QCoro::Task<void> Preferences::saveDavPassword(QString password) {
    // Sharing the chain with the other password operations lets each decide by the entry knowledge
    // the previous one left.
    return _chain.run(
        [credentials = _credentials, entry = _davEntry, password = std::move(password)] {
            return writeDavPassword(credentials, entry, password);
        });
}

QCoro::Task<void> Preferences::removeDavPassword() {
    return _chain.run([credentials = _credentials, entry = _davEntry] {
        return eraseDavPassword(credentials, entry);
    });
}

QCoro::Task<Config> Preferences::completeDavPassword(Config config) {
    return _chain.run([credentials = _credentials, entry = _davEntry, config = std::move(config)] {
        return fillDavPassword(credentials, entry, config);
    });
}

QCoro::Task<void> Preferences::settled() {
    // Does nothing itself; its place in the chain does the waiting. The opening is waited for only
    // if an operation queued earlier needs it.
    return _chain.run([]() -> QCoro::Task<void> { co_return; });
}

namespace {

Preferences* installedPreferences = nullptr;

}  // namespace

Preferences& preferences() {
    if (!installedPreferences)
        throw std::logic_error("The preferences are used before start-up installed them");
    return *installedPreferences;
}

// The destructor of Preferences does not clear this pointer, so the owner must pass nullptr before
// destroying the installed object.
void setPreferences(Preferences* preferences) {
    installedPreferences = preferences;
}

}  // namespace ostrune
