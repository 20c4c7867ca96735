#include "core/core_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/file_ext.h"
#include "common/worker_task.h"
#include "core/tasks.h"
#include "models/compute_groups_state.h"
#include "models/init_params.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// Copies source to target through a temporary file, so a half-written copy never counts as
// present.
void copyFile(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()).toStdString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()).toStdString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    if (in.error() != QFileDevice::NoError || !out.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot copy %1 to %2: %3")
                .arg(source, target,
                     in.error() != QFileDevice::NoError ? in.errorString() : out.errorString())
                .toStdString());
}

void copyMissingGeoFiles(const QString& home, const QString& assets) {
    if (!QDir().mkpath(home))
        throw std::runtime_error(
            QStringLiteral("Cannot create the directory %1").arg(home).toStdString());
    for (const QString& file : geoDataFiles()) {
        const QString target = QDir(home).filePath(file);
        if (QFileInfo::exists(target))
            continue;
        const QString source = QDir(assets).filePath(file);
        // None are shipped: the core fetches what is missing from its geo-data addresses.
        if (!QFileInfo::exists(source))
            continue;
        copyFile(source, target);
    }
}

// Whether the file at path would be inside home, with every link of its folder resolved.
bool isInsideHome(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString cleaned = QDir::cleanPath(path);
    const QString home = QFileInfo(appPath().homeDirPath()).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(cleaned).absolutePath()).canonicalFilePath();
    if (home.isEmpty() || folder.isEmpty())
        return false;
    return folder == home || folder.startsWith(home + QLatin1Char('/'));
}

Json parseText(const QString& text) {
    return Json::parse(text.toStdString());
}

}  // namespace

CoreController::CoreController(CoreService& service, QString geoAssetsDir)
    : _interface(service), _geoAssetsDir(std::move(geoAssetsDir)) {}

namespace {
CoreController* installedController = nullptr;
}  // namespace

CoreController& coreController() {
    if (!installedController)
        throw std::logic_error("The core controller is used before start-up installed it");
    return *installedController;
}

void setCoreController(CoreController* controller) {
    installedController = controller;
}

QCoro::Task<bool> CoreController::init(int version) {
    co_await initGeo();
    const QString home = appPath().homeDirPath();
    // Not built inside the co_await: GCC 12 destroys such temporaries twice.
    const InitParams params{home, version};
    co_return co_await _interface.initClash(params);
}

QCoro::Task<> CoreController::initGeo() {
    std::exception_ptr failure;
    try {
        // Built outside the co_await: GCC 12 mishandles capturing lambdas inside one.
        auto copying = runOnWorker([home = appPath().homeDirPath(), assets = _geoAssetsDir] {
            copyMissingGeoFiles(home, assets);
        });
        co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    commonPrint().log(QStringLiteral("Failed to initialize geo data: ") + errorText(failure),
                      LogLevel::error);
    std::rethrow_exception(failure);
}

QCoro::Task<bool> CoreController::isInit() {
    return _interface.getIsInit();
}

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString testUrl, DelayMap delayMap,
                                                           QMap<QString, QString> selectedMap,
                                                           ProxiesSortType sortType) {
    ComputeGroupsState state;
    state.proxiesData = co_await _interface.getProxies();
    state.sortType = sortType;
    state.delayMap = std::move(delayMap);
    state.selectedMap = std::move(selectedMap);
    state.defaultTestUrl = std::move(testUrl);
    co_return co_await toGroupsTask(std::move(state));
}

QCoro::Task<Json> CoreController::getConfig(qint64 profileId) {
    const Result<JsonValue> result =
        co_await _interface.getConfig(appPath().getProfilePath(profileId));
    if (!result.isSuccess())
        throw std::runtime_error(result.message.toStdString());
    const Json data = result.data ? result.data->json() : Json();
    if (!data.is_object())
        throw CoreReplyError(QStringLiteral("getConfig: the core replied %1 where an object was "
                                            "expected")
                                 .arg(jsonText(data))
                                 .toStdString());
    Json config = data;
    const auto rule = config.find("rule");
    config["rules"] = rule == config.end() ? Json() : *rule;
    config.erase("rule");
    co_return config;
}

QCoro::Task<QString> CoreController::validateConfig(QString path) {
    return _interface.validateConfig(std::move(path));
}

QCoro::Task<QString> CoreController::validateConfigWithData(QString text) {
    const QString path = appPath().tempFilePath();
    FileExt::safeWriteAsString(path, text);
    std::exception_ptr failure;
    QString result;
    try {
        result = co_await _interface.validateConfig(path);
    } catch (...) {
        failure = std::current_exception();
    }
    FileSystemEntityExt::safeDelete(path);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params) {
    return _interface.updateConfig(std::move(params));
}

QCoro::Task<QString> CoreController::setupConfig(SetupParams params) {
    return _interface.setupConfig(std::move(params));
}

QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params) {
    return _interface.changeProxy(std::move(params));
}

QCoro::Task<Delay> CoreController::getDelay(QString testUrl, QString proxyName) {
    const QString text =
        co_await _interface.asyncTestDelay(std::move(testUrl), std::move(proxyName));
    co_return Delay::fromJson(parseText(text));
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyStatisticsProxy) {
    const QString text = co_await _interface.getTraffic(onlyStatisticsProxy);
    co_return text.isEmpty() ? Traffic{} : Traffic::fromJson(parseText(text));
}

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyStatisticsProxy) {
    const QString text = co_await _interface.getTotalTraffic(onlyStatisticsProxy);
    co_return text.isEmpty() ? Traffic{} : Traffic::fromJson(parseText(text));
}

void CoreController::resetTraffic() {
    _interface.resetTraffic();
}

QCoro::Task<QList<TrackerInfo>> CoreController::getConnections() {
    const QString text = co_await _interface.getConnections();
    QList<TrackerInfo> connections;
    if (text.isEmpty())
        co_return connections;
    const Json data = parseText(text);
    if (!data.is_object())
        throw CoreReplyError(QStringLiteral("getConnections: the core replied %1 where an object "
                                            "was expected")
                                 .arg(jsonText(data))
                                 .toStdString());
    const auto list = data.find("connections");
    if (list == data.end() || list->is_null())
        co_return connections;
    if (!list->is_array())
        throw CoreReplyError(QStringLiteral("getConnections: \"connections\" is %1, not a list")
                                 .arg(jsonText(*list))
                                 .toStdString());
    for (const Json& connection : *list)
        connections.append(TrackerInfo::fromJson(connection));
    co_return connections;
}

QCoro::Task<bool> CoreController::closeConnections() {
    return _interface.closeConnections();
}

QCoro::Task<bool> CoreController::resetConnections() {
    return _interface.resetConnections();
}

QCoro::Task<> CoreController::closeConnection(QString id) {
    co_await _interface.closeConnection(std::move(id));
}

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders() {
    const QString text = co_await _interface.getExternalProviders();
    QList<ExternalProvider> providers;
    if (text.isEmpty())
        co_return providers;
    const Json list = co_await StringExtension::commonToJSON(text, JsonKind::array);
    for (const Json& provider : list)
        providers.append(ExternalProvider::fromJson(provider));
    co_return providers;
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name) {
    const QString text = co_await _interface.getExternalProvider(std::move(name));
    if (text.isEmpty())
        co_return std::nullopt;
    co_return ExternalProvider::fromJson(parseText(text));
}

QCoro::Task<QString> CoreController::updateExternalProvider(QString name) {
    return _interface.updateExternalProvider(std::move(name));
}

QCoro::Task<QString> CoreController::sideLoadExternalProvider(QString providerName, QString data) {
    return _interface.sideLoadExternalProvider(std::move(providerName), std::move(data));
}

QCoro::Task<QString> CoreController::updateGeoData(UpdateGeoDataParams params) {
    return _interface.updateGeoData(std::move(params));
}

void CoreController::startLog() {
    _interface.startLog();
}

void CoreController::stopLog() {
    _interface.stopLog();
}

QCoro::Task<bool> CoreController::startListener() {
    return _interface.startListener();
}

QCoro::Task<bool> CoreController::stopListener() {
    return _interface.stopListener();
}

QCoro::Task<qint64> CoreController::getMemory() {
    const QString text = co_await _interface.getMemory();
    if (text.isEmpty())
        co_return 0;
    bool ok = false;
    const qint64 bytes = text.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("FormatException: not a number: %1").arg(text).toStdString());
    co_return bytes;
}

QCoro::Task<> CoreController::requestGc() {
    co_await _interface.forceGc();
}

QCoro::Task<> CoreController::crash() {
    co_await _interface.crash();
}

QCoro::Task<QString> CoreController::deleteFile(QString path) {
    if (!isInsideHome(path)) {
        const QString refusal =
            QStringLiteral("Refused to delete %1: it is not inside the home directory").arg(path);
        commonPrint().log(refusal, LogLevel::warning);
        co_return refusal;
    }
    co_return co_await _interface.deleteFile(std::move(path));
}

QCoro::Task<QString> CoreController::preload() {
    return _interface.preload();
}

QCoro::Task<bool> CoreController::shutdown() {
    return _interface.shutdown();
}

QCoro::Task<> CoreController::destroy() {
    co_await _interface.destroy();
}

bool CoreController::isCompleted() const {
    return _interface.completer().isCompleted();
}

}  // namespace ostrune
