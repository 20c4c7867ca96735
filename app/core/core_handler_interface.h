#pragma once

// The request side of every core operation: its method, its data, its time limit and what it
// gives when no reply comes. Built on invoke(), which the core service implements.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

#include "common/async.h"
#include "enum/enum.h"
#include "models/change_proxy_params.h"
#include "models/init_params.h"
#include "models/json_value.h"
#include "models/proxies_data.h"
#include "models/result.h"
#include "models/setup_params.h"
#include "models/update_geo_data_params.h"
#include "models/update_params.h"

namespace ostrune {

// What a reply hands to its waiting request: for getConfig a Result that keeps the reply's code,
// for every other method a success holding the data whatever the code. Empty: no reply came
// (the channel stayed down, the time ran out, or the core was stopped).
using CoreReply = std::optional<Result<JsonValue>>;

// A reply whose data is not of the kind its operation reads.
class CoreReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr Duration kChannelWait = std::chrono::seconds(10);
inline constexpr Duration kDelayTestTimeout = std::chrono::seconds(6);
// The time a latency test gives the core for one node.
inline constexpr int kDelayTestCoreTimeoutMs = 5000;

// "Core did not acknowledge <method>": the outcome of a call that got no reply where taking
// silence for success would accept unchecked work.
QString notAcknowledged(ActionMethod method);

class CoreHandlerInterface {
public:
    virtual ~CoreHandlerInterface() = default;

    // The channel's current connected signal.
    virtual Completer<Unit> completer() const = 0;
    // Sends the request and gives its reply, or nothing after timeout (180 s by default).
    virtual QCoro::Task<CoreReply> invoke(ActionMethod method, JsonValue data,
                                          std::optional<Duration> timeout) = 0;

    QCoro::Task<bool> initClash(InitParams params);
    QCoro::Task<bool> getIsInit();
    QCoro::Task<bool> forceGc();
    // "" when valid, else the core's error; "Core did not acknowledge validateConfig" on silence.
    QCoro::Task<QString> validateConfig(QString path);
    QCoro::Task<QString> updateConfig(UpdateParams params);
    // Fails only through the result: an error reply, or silence.
    QCoro::Task<Result<JsonValue>> getConfig(QString path);
    QCoro::Task<QString> setupConfig(SetupParams params);
    QCoro::Task<ProxiesData> getProxies();
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    // The JSON text of a Delay; on silence one with value -1.
    QCoro::Task<QString> asyncTestDelay(QString url, QString proxyName);
    QCoro::Task<QString> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<QString> getTotalTraffic(bool onlyStatisticsProxy);
    QCoro::Task<> resetTraffic();
    QCoro::Task<QString> getConnections();
    QCoro::Task<bool> closeConnections();
    QCoro::Task<bool> resetConnections();
    QCoro::Task<bool> closeConnection(QString id);
    QCoro::Task<QString> getExternalProviders();
    QCoro::Task<QString> getExternalProvider(QString name);
    QCoro::Task<QString> updateExternalProvider(QString name);
    QCoro::Task<QString> sideLoadExternalProvider(QString providerName, QString data);
    QCoro::Task<QString> updateGeoData(UpdateGeoDataParams params);
    QCoro::Task<> startLog();
    QCoro::Task<> stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    QCoro::Task<QString> getMemory();
    QCoro::Task<bool> crash();
    QCoro::Task<QString> deleteFile(QString path);

protected:
    // Waits for the current connected signal, at most limit; false when it did not complete.
    virtual QCoro::Task<bool> waitForConnection(Duration limit) = 0;

    // The start of every operation: nothing is sent when the channel is not up within 10 s.
    QCoro::Task<CoreReply> _invoke(ActionMethod method, JsonValue data = {},
                                   std::optional<Duration> timeout = std::nullopt);
};

}  // namespace ostrune
