#pragma once

// The one entry to the core for the rest of the application: every core operation as a typed
// call with its conversion, the geo-data files the core starts from, and the process operations
// of the core service. The wire's conventions (empty text for success, defaults for silence)
// end here: an operation gives a typed answer, where "none" is an expected one, or fails with
// CoreOperationError.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "core/core_service.h"
#include "models/change_proxy_params.h"
#include "models/delay.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/json_fwd.h"
#include "models/proxy_compute.h"
#include "models/setup_params.h"
#include "models/tracker_info.h"
#include "models/traffic.h"
#include "models/update_geo_data_params.h"
#include "models/update_params.h"

namespace ostrune {

// The geo-data files the core reads from the home directory, in copying order.
inline const QStringList& geoDataFiles() {
    static const QStringList files = {QStringLiteral("GEOIP.metadb"), QStringLiteral("GEOIP.dat"),
                                      QStringLiteral("GEOSITE.dat"), QStringLiteral("ASN.mmdb")};
    return files;
}

// The one failure of a core operation: the member that failed and why. what() is the message
// alone, so that a core's error text reaches the user as the core wrote it.
class CoreOperationError : public std::runtime_error {
public:
    CoreOperationError(QString method, const QString& message);
    const QString& method() const { return _method; }

private:
    QString _method;
};

class CoreController {
public:
    // geoAssetsDir: where the application's copies of the geo-data files would be; the
    // application's resources by default.
    explicit CoreController(CoreService& service,
                            QString geoAssetsDir = QStringLiteral(":/assets/data"));
    CoreController(const CoreController&) = delete;
    CoreController& operator=(const CoreController&) = delete;

    // Copies the missing geo-data files, then initialises the core on the home directory. False
    // when the core refused or did not answer.
    QCoro::Task<bool> init(int version);
    // Copies each geo-data file that home lacks and the assets hold; never overwrites.
    QCoro::Task<> initGeo();
    QCoro::Task<bool> isInit();

    QCoro::Task<QList<Group>> getProxiesGroups(QString testUrl, DelayMap delayMap,
                                               QMap<QString, QString> selectedMap,
                                               ProxiesSortType sortType);
    // The stored profile parsed by the core, its "rule" renamed to "rules". Fails with the
    // core's error text, or when the core does not answer.
    QCoro::Task<Json> getConfig(qint64 profileId);

    // The operations below that give an optional text give the core's error, or none when the
    // core accepted.
    QCoro::Task<std::optional<QString>> validateConfig(QString path);
    // Validates text through a private temporary file, removed afterwards in every case.
    QCoro::Task<std::optional<QString>> validateConfigWithData(QString text);
    QCoro::Task<std::optional<QString>> updateConfig(UpdateParams params);
    QCoro::Task<std::optional<QString>> setupConfig(SetupParams params);
    QCoro::Task<std::optional<QString>> changeProxy(ChangeProxyParams params);
    // A negative value when the test failed or the core did not answer within 6 s.
    QCoro::Task<Delay> getDelay(QString testUrl, QString proxyName);
    // None when the core gave no figures.
    QCoro::Task<std::optional<Traffic>> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<std::optional<Traffic>> getTotalTraffic(bool onlyStatisticsProxy);
    // Returns at once; the request still goes its whole way.
    void resetTraffic();
    QCoro::Task<QList<TrackerInfo>> getConnections();
    QCoro::Task<bool> closeConnections();
    QCoro::Task<bool> resetConnections();
    QCoro::Task<> closeConnection(QString id);
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    // None when the core gave no provider.
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    QCoro::Task<std::optional<QString>> updateExternalProvider(QString name);
    QCoro::Task<std::optional<QString>> sideLoadExternalProvider(QString providerName,
                                                                 QString data);
    QCoro::Task<std::optional<QString>> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    // Bytes in use; none when the core gave no figure.
    QCoro::Task<std::optional<qint64>> getMemory();
    QCoro::Task<> requestGc();
    QCoro::Task<> crash();
    // Only paths inside the home directory are sent; others are refused with an error text.
    QCoro::Task<std::optional<QString>> deleteFile(QString path);

    // The start-up error, or none when the core started and connected.
    QCoro::Task<std::optional<QString>> preload();
    // True when no core process is left.
    QCoro::Task<bool> shutdown();
    QCoro::Task<> destroy();
    // SIGKILL to the core's child without waiting (CoreService::killNow).
    void killNow() { _interface.killNow(); }
    // The core is connected.
    bool isCompleted() const;

private:
    CoreService& _interface;
    QString _geoAssetsDir;
};

// The process's core controller, which start-up installs; using it before fails.
CoreController& coreController();
// Installs the process's core controller (nullptr removes it). The caller keeps ownership.
void setCoreController(CoreController* controller);

}  // namespace ostrune
