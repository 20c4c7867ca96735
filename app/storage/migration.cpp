#include "storage/migration.h"

#include <stdexcept>

#include "common/common_print.h"
#include "models/record_json.h"
#include "storage/old_to_now.h"
#include "storage/preferences.h"

namespace ostrune {

namespace {

QMap<QString, JsonValue> toConfigMap(const Json& object) {
    QMap<QString, JsonValue> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(fromStdString(it.key()), JsonValue(it.value()));
    return map;
}

Json fromConfigMap(const std::optional<QMap<QString, JsonValue>>& map) {
    if (!map)
        return Json();
    Json object = Json::object();
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        object[toStdString(it.key())] = it.value().json();
    return object;
}

QString readFailure(const std::exception& error) {
    if (const auto* read = dynamic_cast<const JsonReadError*>(&error))
        return read->describe();
    return QString::fromUtf8(error.what());
}

QCoro::Task<Config> readAndMerge(Migration::Writer writer, MigrationData data) {
    const Config config = Config::realFromJson(fromConfigMap(data.configMap));
    co_await writer(std::move(data));
    co_return config;
}

}  // namespace

LocalDataDamagedError::LocalDataDamagedError() : std::runtime_error(Migration::damagedText) {}

QCoro::Task<Config> Migration::migrationIfNeeded(JsonValue configMap, Handler handler) {
    int version = co_await _preferences.getVersion();
    _lastVersion = version;
    Json object = configMap.json();

    if (version == currentVersion) {
        if (object.is_null())
            co_return Config{};
        std::optional<Config> config;
        try {
            config = Config::fromJson(object);
        } catch (const std::exception& error) {
            commonPrint().log(
                QStringLiteral("The stored settings cannot be read: ") + readFailure(error),
                LogLevel::warning);
        }
        if (config)
            co_return co_await _finishDavPassword(std::move(*config), true);
        // Settings of the oldest form under the current version are converted all the same.
        const auto oldKey = object.find("proxiesStyle");
        if (oldKey == object.end() || oldKey->is_null())
            throw LocalDataDamagedError();
        version = 0;
        _lastVersion = 0;
    }

    MigrationData data;
    if (!object.is_null())
        data.configMap = toConfigMap(object);
    bool usedClashConfig = false;
    if (version == 0 && !object.is_null()) {
        const JsonValue clashConfig = co_await _preferences.getClashConfigMap();
        if (!clashConfig.isNull()) {
            object["patchClashConfig"] = clashConfig.json();
            usedClashConfig = true;
        }
        const JsonValue oldSettings(std::move(object));
        data = co_await oldToNowTask(oldSettings);
    }

    Config config = co_await handler(std::move(data));
    // The settings, the removal of the old core overrides and the version in one write: a crash
    // before it leaves the old settings in place for the next start, never half of them.
    const bool saved = co_await _preferences.saveMigratedConfig(config, usedClashConfig);
    if (!saved && co_await _preferences.isInit())
        throw std::runtime_error("The converted settings could not be saved");
    co_return co_await _finishDavPassword(std::move(config), false);
}

// A password that settings of an older version still carry moves into the credential store and
// out of the settings text; otherwise the password comes from there. Start-up cannot show a
// failure of the store: it is logged, and the settings in use keep the password.
QCoro::Task<Config> Migration::_finishDavPassword(Config config, bool saveWhenPassword) {
    if (config.davProps && !config.davProps->password.isEmpty()) {
        if (saveWhenPassword)
            co_await _preferences.saveConfig(config);
        try {
            auto keeping = _preferences.saveDavPassword(config.davProps->password);
            co_await std::move(keeping);
        } catch (const std::exception& e) {
            commonPrint().log(QStringLiteral("Moving the WebDAV password to the credential "
                                             "store failed: ") +
                                  e.what(),
                              LogLevel::warning);
        }
        co_return config;
    }
    co_return co_await _preferences.completeDavPassword(std::move(config));
}

Migration::Handler Migration::startupHandler(Writer writer) {
    return [writer = std::move(writer)](MigrationData data) {
        return readAndMerge(writer, std::move(data));
    };
}

namespace {

Migration* installedMigration = nullptr;

}  // namespace

Migration& migration() {
    if (!installedMigration)
        throw std::logic_error("The migration is used before start-up installed it");
    return *installedMigration;
}

void setMigration(Migration* migration) {
    installedMigration = migration;
}

}  // namespace ostrune
