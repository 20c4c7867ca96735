#pragma once

// The one entry to the core for the rest of the application: every core operation as a typed
// call with its conversion, the geo-data files the core starts from, and the process operations
// of the core service.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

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

class CoreController {
public:
    // geoAssetsDir: where the application's copies of the geo-data files would be; the
    // application's resources by default.
    explicit CoreController(CoreService& service,
                            QString geoAssetsDir = QStringLiteral(":/assets/data"));
    CoreController(const CoreController&) = delete;
    CoreController& operator=(const CoreController&) = delete;

    // Copies the missing geo-data files, then initialises the core on the home directory.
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
    // "" when valid, else the error.
    QCoro::Task<QString> validateConfig(QString path);
    // Validates text through a private temporary file, removed afterwards in every case.
    QCoro::Task<QString> validateConfigWithData(QString text);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    // Value -1 when the core does not answer within 6 s.
    QCoro::Task<Delay> getDelay(QString testUrl, QString proxyName);
    QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy);
    // Returns at once; the request still goes its whole way.
    void resetTraffic();
    QCoro::Task<QList<TrackerInfo>> getConnections();
    QCoro::Task<bool> closeConnections();
    QCoro::Task<bool> resetConnections();
    QCoro::Task<> closeConnection(QString id);
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    QCoro::Task<QString> updateExternalProvider(QString name);
    QCoro::Task<QString> sideLoadExternalProvider(QString providerName, QString data);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    // Bytes in use; 0 when the core does not answer.
    QCoro::Task<qint64> getMemory();
    QCoro::Task<> requestGc();
    QCoro::Task<> crash();
    // Only paths inside the home directory are sent; others get an error text.
    QCoro::Task<QString> deleteFile(QString path);

    QCoro::Task<QString> preload();
    QCoro::Task<bool> shutdown();
    QCoro::Task<> destroy();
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
