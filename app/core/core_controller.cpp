/*
 * Gives the application typed coroutine calls over the core service and copies missing geo-data
 * files before the core starts. A call hands its arguments to the service, awaits the reply and
 * converts it with small helpers: an empty text may become none, JSON becomes a model. What throws
 * inside an awaited operation is caught in the same coroutine and leaves as CoreOperationError,
 * mostly through failAs. init finishes the geo copy before it contacts the core. The controller is
 * reached through a process-wide pointer that must be set before its first use.
 */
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
    // QSaveFile writes to a temporary file and puts it in the target's place in commit(). On a
    // throw before that, its destructor discards the temporary file and the target stays as it
    // was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()).toStdString());
    // Pieces of 1 MiB (1 << 20 = 1048576 bytes) keep memory bounded whatever the file size: a 2.5
    // MiB file takes rounds of 1, 1 and 0.5 MiB. An empty source takes no round and gives an empty
    // target.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        // A short write just ends the loop: QSaveFile remembers the write error, so commit()
        // returns false below and the failure is reported there.
        if (out.write(chunk) != chunk.size())
            break;
    }
    // The read error is tested first, so commit() is not called after one and the partial copy is
    // thrown away. The same test below picks whose error text is reported.
    if (in.error() != QFileDevice::NoError || !out.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot copy %1 to %2: %3")
                .arg(source, target,
                     in.error() != QFileDevice::NoError ? in.errorString() : out.errorString())
                .toStdString());
}

// Works on its two arguments alone, since initGeo runs it on a worker. The first failure stops the
// loop; files copied before it stay, and a later call skips them.
void copyMissingGeoFiles(const QString& home, const QString& assets) {
    if (!QDir().mkpath(home))
        throw std::runtime_error(
            QStringLiteral("Cannot create the directory %1").arg(home).toStdString());
    for (const QString& file : geoDataFiles()) {
        const QString target = QDir(home).filePath(file);
        // Presence alone decides: size and content are not compared, so a file already in home is
        // kept even if the assets hold a different one.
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
    // A relative path is refused, because its meaning would depend on the working directory of the
    // process.
    if (!QDir::isAbsolutePath(path))
        return false;
    // Takes out "." and ".." before the folder is cut off. With home /a/home, the path
    // /a/home/../x becomes /a/x, whose folder /a fails the test, while /a/home/p/x has the folder
    // /a/home/p and passes.
    const QString cleaned = QDir::cleanPath(path);
    const QString home = QFileInfo(appPath().homeDirPath()).canonicalFilePath();
    // The folder is resolved, not the file, so a file that does not exist still gets an answer and
    // a link in the last place is not followed. canonicalFilePath() gives an empty text for a
    // folder that does not exist, which counts as outside.
    const QString folder = QFileInfo(QFileInfo(cleaned).absolutePath()).canonicalFilePath();
    if (home.isEmpty() || folder.isEmpty())
        return false;
    // The added slash keeps a sibling such as /a/home2 from matching /a/home by its prefix. Home
    // itself does not pass as a path, since its folder is /a.
    return folder == home || folder.startsWith(home + QLatin1Char('/'));
}

// Throws on malformed text, and an empty text is malformed too. Callers for which an empty reply
// is a valid answer therefore test for it first.
Json parseText(const QString& text) {
    return Json::parse(text.toStdString());
}

// The wire's empty text for success becomes none; any other text is the core's error.
std::optional<QString> errorOrNone(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// None and zero differ here: a reply whose figures are zero still gives a Traffic, and only an
// empty text gives none.
std::optional<Traffic> trafficOf(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return Traffic::fromJson(parseText(text));
}

// Called from a catch block: the failure in flight, as the failure of method. One that already
// names an operation keeps its name (init fails as initGeo when the copy fails).
[[noreturn]] void failAs(const char* method) {
    // Needs an exception in flight. Outside a catch block this pointer would be null, and
    // rethrowing a null exception pointer is undefined behaviour.
    const std::exception_ptr failure = std::current_exception();
    try {
        // Rethrowing is how the failure's type is found. A CoreOperationError leaves unchanged;
        // anything else falls through to the last line, which keeps its text but not its type.
        std::rethrow_exception(failure);
    } catch (const CoreOperationError&) {
        throw;
    } catch (...) {
    }
    throw CoreOperationError(QLatin1String(method), errorText(failure));
}

}  // namespace

CoreOperationError::CoreOperationError(QString method, const QString& message)
    : std::runtime_error(message.toStdString()), _method(std::move(method)) {}

// Keeps a reference to the service, which must outlive the controller. The controller in turn must
// outlive its unfinished coroutines, because they use its members.
CoreController::CoreController(CoreService& service, QString geoAssetsDir)
    : _interface(service), _geoAssetsDir(std::move(geoAssetsDir)) {}

namespace {
// A plain pointer without lock or ownership: set it before other threads read it, and clear it
// before the controller is destroyed.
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

// The copy comes first so that the core finds the geo-data files when it starts on home. If the
// copy fails, initClash is not called and the error names initGeo; a failure of initClash names
// init. A false reply is an ordinary result, not an exception.
QCoro::Task<bool> CoreController::init(int version) {
    try {
        QCoro::Task<> copying = initGeo();
        co_await std::move(copying);
        const QString home = appPath().homeDirPath();
        // Not built inside the co_await: GCC 12 destroys such temporaries twice.
        const InitParams params{home, version};
        QCoro::Task<bool> reply = _interface.initClash(params);
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("init");
    }
}

QCoro::Task<> CoreController::initGeo() {
    std::exception_ptr failure;
    try {
        // Built outside the co_await: GCC 12 mishandles capturing lambdas inside one.
        auto copying = runOnWorker([home = appPath().homeDirPath(), assets = _geoAssetsDir] {
            // Runs on the worker with the lambda's own copies of both paths, so it reads nothing
            // from the controller meanwhile.
            copyMissingGeoFiles(home, assets);
        });
        co_await std::move(copying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The thrown error carries the bare reason, while the log line gets a prefix that says what
    // failed.
    const QString reason = errorText(failure);
    commonPrint().log(QStringLiteral("Failed to initialize geo data: ") + reason, LogLevel::error);
    throw CoreOperationError(QStringLiteral("initGeo"), reason);
}

QCoro::Task<bool> CoreController::isInit() {
    try {
        QCoro::Task<bool> reply = _interface.getIsInit();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("isInit");
    }
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended, when a caller's temporaries may be gone. The proxies are fetched first, then joined
// with the caller's delays, selection and sort type in one state that is moved into the grouping
// task.
QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString testUrl, DelayMap delayMap,
                                                           QMap<QString, QString> selectedMap,
                                                           ProxiesSortType sortType) {
    try {
        ComputeGroupsState state;
        QCoro::Task<ProxiesData> reply = _interface.getProxies();
        state.proxiesData = co_await std::move(reply);
        state.sortType = sortType;
        state.delayMap = std::move(delayMap);
        state.selectedMap = std::move(selectedMap);
        state.defaultTestUrl = std::move(testUrl);
        QCoro::Task<QList<Group>> grouping = toGroupsTask(std::move(state));
        co_return co_await std::move(grouping);
    } catch (...) {
        failAs("getProxiesGroups");
    }
}

QCoro::Task<Json> CoreController::getConfig(qint64 profileId) {
    try {
        QCoro::Task<Result<JsonValue>> reply =
            _interface.getConfig(appPath().getProfilePath(profileId));
        const Result<JsonValue> result = co_await std::move(reply);
        // Already a CoreOperationError, so failAs passes it on with the core's message untouched.
        if (!result.isSuccess())
            throw CoreOperationError(QStringLiteral("getConfig"), result.message);
        // A success without data becomes JSON null, which the object test below turns into an
        // error instead of an access to an absent value.
        const Json data = result.data ? result.data->json() : Json();
        if (!data.is_object())
            throw CoreOperationError(
                QStringLiteral("getConfig"),
                QStringLiteral("getConfig: the core replied %1 where an object was expected")
                    .arg(jsonText(data)));
        Json config = data;
        const auto rule = config.find("rule");
        // The right side is evaluated first, so the value is copied before inserting "rules" can
        // move the members and invalidate the iterator. {"port": 1, "rule": ["a"]} becomes
        // {"port": 1, "rules": ["a"]}; without "rule", "rules" is null.
        config["rules"] = rule == config.end() ? Json() : *rule;
        config.erase("rule");
        co_return config;
    } catch (...) {
        failAs("getConfig");
    }
}

QCoro::Task<std::optional<QString>> CoreController::validateConfig(QString path) {
    try {
        QCoro::Task<QString> reply = _interface.validateConfig(std::move(path));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("validateConfig");
    }
}

// The file has to be removed after success and failure alike, so an exception is held in a
// variable instead of leaving at once. The core gets the path and not the text, so the file must
// stay until the reply is in.
QCoro::Task<std::optional<QString>> CoreController::validateConfigWithData(QString text) {
    std::exception_ptr failure;
    QString path;
    QString result;
    try {
        path = appPath().tempFilePath();
        FileExt::safeWriteAsString(path, text);
        QCoro::Task<QString> reply = _interface.validateConfig(path);
        result = co_await std::move(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    // If tempFilePath() threw, path is still empty and there is nothing to remove. A delete that
    // throws fails the whole call, even when the core accepted the text.
    try {
        if (!path.isEmpty())
            FileSystemEntityExt::safeDelete(path);
    } catch (...) {
        // The first failure is the one worth reporting.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        // failAs works on the exception in flight, so the saved one is thrown again to provide it.
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            failAs("validateConfigWithData");
        }
    }
    co_return errorOrNone(result);
}

QCoro::Task<std::optional<QString>> CoreController::updateConfig(UpdateParams params) {
    try {
        QCoro::Task<QString> reply = _interface.updateConfig(std::move(params));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("updateConfig");
    }
}

QCoro::Task<std::optional<QString>> CoreController::setupConfig(SetupParams params) {
    try {
        QCoro::Task<QString> reply = _interface.setupConfig(std::move(params));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("setupConfig");
    }
}

QCoro::Task<std::optional<QString>> CoreController::changeProxy(ChangeProxyParams params) {
    try {
        QCoro::Task<QString> reply = _interface.changeProxy(std::move(params));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("changeProxy");
    }
}

// An empty reply is not taken as none here: parsing it throws, and the caller gets a getDelay
// failure.
QCoro::Task<Delay> CoreController::getDelay(QString testUrl, QString proxyName) {
    try {
        QCoro::Task<QString> reply =
            _interface.asyncTestDelay(std::move(testUrl), std::move(proxyName));
        const QString text = co_await std::move(reply);
        co_return Delay::fromJson(parseText(text));
    } catch (...) {
        failAs("getDelay");
    }
}

QCoro::Task<std::optional<Traffic>> CoreController::getTraffic(bool onlyStatisticsProxy) {
    try {
        QCoro::Task<QString> reply = _interface.getTraffic(onlyStatisticsProxy);
        co_return trafficOf(co_await std::move(reply));
    } catch (...) {
        failAs("getTraffic");
    }
}

QCoro::Task<std::optional<Traffic>> CoreController::getTotalTraffic(bool onlyStatisticsProxy) {
    try {
        QCoro::Task<QString> reply = _interface.getTotalTraffic(onlyStatisticsProxy);
        co_return trafficOf(co_await std::move(reply));
    } catch (...) {
        failAs("getTotalTraffic");
    }
}

// Not a coroutine and not wrapped by failAs, so an exception thrown by the service call itself
// would reach the caller as it is. The same holds for startLog and stopLog.
void CoreController::resetTraffic() {
    _interface.resetTraffic();
}

// An empty reply, a missing "connections" and a null one all mean an empty list. A reply that is
// not an object, or a "connections" of another type, is a failure, so a malformed answer is not
// mistaken for an idle core.
QCoro::Task<QList<TrackerInfo>> CoreController::getConnections() {
    try {
        QCoro::Task<QString> reply = _interface.getConnections();
        const QString text = co_await std::move(reply);
        QList<TrackerInfo> connections;
        if (text.isEmpty())
            co_return connections;
        const Json data = parseText(text);
        if (!data.is_object())
            throw std::invalid_argument(
                QStringLiteral("getConnections: the core replied %1 where an object was expected")
                    .arg(jsonText(data))
                    .toStdString());
        const auto list = data.find("connections");
        if (list == data.end() || list->is_null())
            co_return connections;
        if (!list->is_array())
            throw std::invalid_argument(
                QStringLiteral("getConnections: \"connections\" is %1, not a list")
                    .arg(jsonText(*list))
                    .toStdString());
        // One entry that cannot be read fails the whole call, and the entries converted before it
        // are dropped.
        for (const Json& connection : *list)
            connections.append(TrackerInfo::fromJson(connection));
        co_return connections;
    } catch (...) {
        failAs("getConnections");
    }
}

QCoro::Task<bool> CoreController::closeConnections() {
    try {
        QCoro::Task<bool> reply = _interface.closeConnections();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("closeConnections");
    }
}

QCoro::Task<bool> CoreController::resetConnections() {
    try {
        QCoro::Task<bool> reply = _interface.resetConnections();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("resetConnections");
    }
}

// The bool reply is awaited but dropped: the caller learns that the exchange ended, not whether
// the core closed the connection.
QCoro::Task<> CoreController::closeConnection(QString id) {
    try {
        QCoro::Task<bool> reply = _interface.closeConnection(std::move(id));
        co_await std::move(reply);
    } catch (...) {
        failAs("closeConnection");
    }
}

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders() {
    try {
        QCoro::Task<QString> reply = _interface.getExternalProviders();
        const QString text = co_await std::move(reply);
        QList<ExternalProvider> providers;
        if (text.isEmpty())
            co_return providers;
        // An empty text has been answered above, so the decoder gets real text. The decoded list
        // is a named local, which keeps the elements alive while the loop converts them in the
        // core's order.
        QCoro::Task<Json> decoding = StringExtension::commonToJSON(text, JsonKind::array);
        const Json list = co_await std::move(decoding);
        for (const Json& provider : list)
            providers.append(ExternalProvider::fromJson(provider));
        co_return providers;
    } catch (...) {
        failAs("getExternalProviders");
    }
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name) {
    try {
        QCoro::Task<QString> reply = _interface.getExternalProvider(std::move(name));
        const QString text = co_await std::move(reply);
        if (text.isEmpty())
            co_return std::nullopt;
        co_return ExternalProvider::fromJson(parseText(text));
    } catch (...) {
        failAs("getExternalProvider");
    }
}

QCoro::Task<std::optional<QString>> CoreController::updateExternalProvider(QString name) {
    try {
        QCoro::Task<QString> reply = _interface.updateExternalProvider(std::move(name));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("updateExternalProvider");
    }
}

QCoro::Task<std::optional<QString>> CoreController::sideLoadExternalProvider(QString providerName,
                                                                             QString data) {
    try {
        QCoro::Task<QString> reply =
            _interface.sideLoadExternalProvider(std::move(providerName), std::move(data));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("sideLoadExternalProvider");
    }
}

QCoro::Task<std::optional<QString>> CoreController::updateGeoData(UpdateGeoDataParams params) {
    try {
        QCoro::Task<QString> reply = _interface.updateGeoData(std::move(params));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("updateGeoData");
    }
}

void CoreController::startLog() {
    _interface.startLog();
}

void CoreController::stopLog() {
    _interface.stopLog();
}

QCoro::Task<bool> CoreController::startListener() {
    try {
        QCoro::Task<bool> reply = _interface.startListener();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("startListener");
    }
}

QCoro::Task<bool> CoreController::stopListener() {
    try {
        QCoro::Task<bool> reply = _interface.stopListener();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("stopListener");
    }
}

// "1048576" gives 1048576, while "12a" or "1.5" clears ok and ends as a getMemory failure. The
// empty text is taken out first, as it would fail the conversion too.
QCoro::Task<std::optional<qint64>> CoreController::getMemory() {
    try {
        QCoro::Task<QString> reply = _interface.getMemory();
        const QString text = co_await std::move(reply);
        if (text.isEmpty())
            co_return std::nullopt;
        bool ok = false;
        const qint64 bytes = text.toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument(
                QStringLiteral("FormatException: not a number: %1").arg(text).toStdString());
        co_return bytes;
    } catch (...) {
        failAs("getMemory");
    }
}

QCoro::Task<> CoreController::requestGc() {
    try {
        QCoro::Task<bool> reply = _interface.forceGc();
        co_await std::move(reply);
    } catch (...) {
        failAs("requestGc");
    }
}

QCoro::Task<> CoreController::crash() {
    try {
        QCoro::Task<bool> reply = _interface.crash();
        co_await std::move(reply);
    } catch (...) {
        failAs("crash");
    }
}

// A refusal comes back as an error text, like an error of the core, and not as an exception; the
// core is not contacted. Callers must look at the result to notice it.
QCoro::Task<std::optional<QString>> CoreController::deleteFile(QString path) {
    try {
        if (!isInsideHome(path)) {
            const QString refusal =
                QStringLiteral("Refused to delete %1: it is not inside the home directory")
                    .arg(path);
            commonPrint().log(refusal, LogLevel::warning);
            co_return refusal;
        }
        // Moved from only here, because the check and the refusal text above still read path.
        QCoro::Task<QString> reply = _interface.deleteFile(std::move(path));
        co_return errorOrNone(co_await std::move(reply));
    } catch (...) {
        failAs("deleteFile");
    }
}

// The service already gives an optional text, so errorOrNone is not needed. A start-up error
// arrives as a value; only an exception becomes a CoreOperationError.
QCoro::Task<std::optional<QString>> CoreController::preload() {
    try {
        QCoro::Task<std::optional<QString>> reply = _interface.preload();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("preload");
    }
}

QCoro::Task<bool> CoreController::shutdown() {
    try {
        QCoro::Task<bool> reply = _interface.shutdown();
        co_return co_await std::move(reply);
    } catch (...) {
        failAs("shutdown");
    }
}

// Waits for the reply but drops its bool, unlike shutdown, which hands it to the caller.
QCoro::Task<> CoreController::destroy() {
    try {
        QCoro::Task<bool> reply = _interface.destroy();
        co_await std::move(reply);
    } catch (...) {
        failAs("destroy");
    }
}

bool CoreController::isCompleted() const {
    return _interface.completer().isCompleted();
}

}  // namespace ostrune
