/*
 * Turns every core operation into a round trip: parameters become a JsonValue, _invoke waits for
 * the channel and hands them to the virtual invoke, and the reply is read back as the type the
 * operation returns. Silence and null data mostly become a fallback chosen per operation, such as
 * false, an empty text or a "did not acknowledge" message. In operations that read a boolean or a
 * text, data of another kind throws CoreReplyError out of the awaited task. No state is kept here
 * between calls.
 */
#include "core/core_handler_interface.h"

#include "common/common_print.h"
#include "common/utils.h"
#include "models/delay.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// The reply's data, or nothing when no reply came or it carried no data.
const Json* replyData(const CoreReply& reply) {
    // The order matters: each test guards the dereference in the next one.
    if (!reply || !reply->data || reply->data->isNull())
        return nullptr;
    // This pointer is borrowed from the reply, so callers keep the reply in a named local for as
    // long as they read through it.
    return &reply->data->json();
}

[[noreturn]] void throwWrongKind(ActionMethod method, const char* expected, const Json& found) {
    // The three-argument arg() fills all places in one pass, so a "%3" inside the core's own JSON
    // is not taken for a placeholder.
    throw CoreReplyError(QStringLiteral("%1: the core replied %2 where %3 was expected")
                             .arg(enumName(method), jsonText(found), QLatin1String(expected))
                             .toStdString());
}

// The fallback covers silence and null data only. Every caller here passes false, so a false
// result means either that the core said false or that it said nothing.
bool boolReply(ActionMethod method, const CoreReply& reply, bool fallback) {
    const Json* data = replyData(reply);
    if (!data)
        return fallback;
    // Nothing is converted: a 0, a 1 or the text "true" counts as the wrong kind and throws.
    if (!data->is_boolean())
        throwWrongKind(method, "a boolean", *data);
    return data->get<bool>();
}

// An empty text from the core is data and is returned as "", not replaced by the fallback.
// validateConfig depends on this, since "" is its success value.
QString textReply(ActionMethod method, const CoreReply& reply, const QString& fallback) {
    const Json* data = replyData(reply);
    if (!data)
        return fallback;
    if (!data->is_string())
        throwWrongKind(method, "a text", *data);
    return fromStdString(data->get<std::string>());
}

// A record body travels as its JSON text inside "data".
template <class R>
JsonValue body(const R& record) {
    // Json built from dumped text is a string value, not an object, so dumping the whole request
    // escapes it a second time: {"a":1} travels as "{\"a\":1}".
    return JsonValue(Json(record.toJson().dump()));
}

// The value goes in as a plain JSON string without being dumped first, so it is encoded once,
// unlike a record body.
JsonValue text(const QString& value) {
    return JsonValue(Json(toStdString(value)));
}

}  // namespace

QString notAcknowledged(ActionMethod method) {
    return QStringLiteral("Core did not acknowledge ") + enumName(method);
}

// The two limits run one after the other: up to 10 s for the channel, and only then the request's
// own timeout. A latency test with its 6 s limit can therefore take about 16 s before it gives up.
QCoro::Task<CoreReply> CoreHandlerInterface::_invoke(ActionMethod method, JsonValue data,
                                                     std::optional<Duration> timeout) {
    const bool connected = co_await waitForConnection(kChannelWait);
    if (!connected) {
        commonPrint().log(QStringLiteral("Invoke pre %1 timeout TimeoutException: the core "
                                         "channel was not connected within 10 s")
                              .arg(enumName(method)),
                          LogLevel::error);
        // The caller gets the same empty reply here as after a request that timed out, so the log
        // entry is what names the cause.
        co_return std::nullopt;
    }
    // The lambda moves data out, so it must run at most once. Its references stay valid because
    // the parameters live in this coroutine's frame, which lasts until the request has been
    // awaited.
    auto request = utils().handleWatch([&] { return invoke(method, std::move(data), timeout); });
    co_return co_await std::move(request);
}

QCoro::Task<bool> CoreHandlerInterface::initClash(InitParams params) {
    const auto reply = co_await _invoke(ActionMethod::initClash, body(params));
    co_return boolReply(ActionMethod::initClash, reply, false);
}

QCoro::Task<bool> CoreHandlerInterface::getIsInit() {
    const auto reply = co_await _invoke(ActionMethod::getIsInit);
    // A false here does not prove that the core is uninitialised; a channel that stayed down gives
    // the same answer.
    co_return boolReply(ActionMethod::getIsInit, reply, false);
}

QCoro::Task<bool> CoreHandlerInterface::forceGc() {
    const auto reply = co_await _invoke(ActionMethod::forceGc);
    co_return boolReply(ActionMethod::forceGc, reply, false);
}

QCoro::Task<QString> CoreHandlerInterface::validateConfig(QString path) {
    const auto reply = co_await _invoke(ActionMethod::validateConfig, text(path));
    co_return textReply(ActionMethod::validateConfig, reply,
                        notAcknowledged(ActionMethod::validateConfig));
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params) {
    const auto reply = co_await _invoke(ActionMethod::updateConfig, body(params));
    co_return textReply(ActionMethod::updateConfig, reply,
                        notAcknowledged(ActionMethod::updateConfig));
}

// Bypasses replyData and the kind checks: the Result is passed on whole, so an error reply keeps
// its code and null data stays as it came. Only a missing reply is turned into an error here.
QCoro::Task<Result<JsonValue>> CoreHandlerInterface::getConfig(QString path) {
    const auto reply = co_await _invoke(ActionMethod::getConfig, text(path));
    if (!reply)
        co_return Result<JsonValue>::error(notAcknowledged(ActionMethod::getConfig));
    co_return *reply;
}

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params) {
    const auto reply = co_await _invoke(ActionMethod::setupConfig, body(params));
    co_return textReply(ActionMethod::setupConfig, reply,
                        notAcknowledged(ActionMethod::setupConfig));
}

QCoro::Task<ProxiesData> CoreHandlerInterface::getProxies() {
    const auto reply = co_await _invoke(ActionMethod::getProxies);
    const Json* data = replyData(reply);
    if (!data)
        co_return ProxiesData{};
    // No kind check happens before this call, so data of an unexpected shape is left to
    // ProxiesData::fromJson.
    co_return ProxiesData::fromJson(*data);
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params) {
    const auto reply = co_await _invoke(ActionMethod::changeProxy, body(params));
    co_return textReply(ActionMethod::changeProxy, reply,
                        notAcknowledged(ActionMethod::changeProxy));
}

QCoro::Task<QString> CoreHandlerInterface::asyncTestDelay(QString url, QString proxyName) {
    Json request = Json::object();
    request["proxy-name"] = toStdString(proxyName);
    // The core's limit of 5000 ms is shorter than the 6 s this side waits, which leaves the core a
    // second to deliver its own verdict on a slow node.
    request["timeout"] = kDelayTestCoreTimeoutMs;
    request["test-url"] = toStdString(url);
    const auto reply = co_await _invoke(ActionMethod::asyncTestDelay,
                                        JsonValue(Json(request.dump())), kDelayTestTimeout);
    // Has the same form as a normal answer, so callers parse one format. proxyName and url are
    // read after the wait, which works because they are by-value parameters kept in the coroutine
    // frame.
    const Delay failed{proxyName, url, -1};
    co_return textReply(ActionMethod::asyncTestDelay, reply, fromStdString(failed.toJson().dump()));
}

QCoro::Task<QString> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy) {
    const auto reply =
        co_await _invoke(ActionMethod::getTraffic, JsonValue(Json(onlyStatisticsProxy)));
    // Silence gives "" here, while in updateConfig it gives a non-empty message. An empty text
    // therefore means that no figures came, not that the traffic was zero.
    co_return textReply(ActionMethod::getTraffic, reply, QString());
}

QCoro::Task<QString> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy) {
    const auto reply =
        co_await _invoke(ActionMethod::getTotalTraffic, JsonValue(Json(onlyStatisticsProxy)));
    co_return textReply(ActionMethod::getTotalTraffic, reply, QString());
}

// The reply is dropped, so the task also completes normally when the channel was down or the time
// ran out. Its end does not prove that the counters were reset.
QCoro::Task<> CoreHandlerInterface::resetTraffic() {
    co_await _invoke(ActionMethod::resetTraffic);
}

QCoro::Task<QString> CoreHandlerInterface::getConnections() {
    const auto reply = co_await _invoke(ActionMethod::getConnections);
    co_return textReply(ActionMethod::getConnections, reply, QString());
}

QCoro::Task<bool> CoreHandlerInterface::closeConnections() {
    const auto reply = co_await _invoke(ActionMethod::closeConnections);
    co_return boolReply(ActionMethod::closeConnections, reply, false);
}

QCoro::Task<bool> CoreHandlerInterface::resetConnections() {
    const auto reply = co_await _invoke(ActionMethod::resetConnections);
    co_return boolReply(ActionMethod::resetConnections, reply, false);
}

QCoro::Task<bool> CoreHandlerInterface::closeConnection(QString id) {
    const auto reply = co_await _invoke(ActionMethod::closeConnection, text(id));
    co_return boolReply(ActionMethod::closeConnection, reply, false);
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProviders() {
    const auto reply = co_await _invoke(ActionMethod::getExternalProviders);
    co_return textReply(ActionMethod::getExternalProviders, reply, QString());
}

QCoro::Task<QString> CoreHandlerInterface::getExternalProvider(QString name) {
    const auto reply = co_await _invoke(ActionMethod::getExternalProvider, text(name));
    co_return textReply(ActionMethod::getExternalProvider, reply, QString());
}

QCoro::Task<QString> CoreHandlerInterface::updateExternalProvider(QString name) {
    const auto reply = co_await _invoke(ActionMethod::updateExternalProvider, text(name));
    co_return textReply(ActionMethod::updateExternalProvider, reply,
                        notAcknowledged(ActionMethod::updateExternalProvider));
}

QCoro::Task<QString> CoreHandlerInterface::sideLoadExternalProvider(QString providerName,
                                                                    QString data) {
    Json request = Json::object();
    request["providerName"] = toStdString(providerName);
    // The content is escaped twice, as a field of this object and again when the object's text is
    // placed in the request, so quotes and line breaks in it survive.
    request["data"] = toStdString(data);
    const auto reply =
        co_await _invoke(ActionMethod::sideLoadExternalProvider, JsonValue(Json(request.dump())));
    co_return textReply(ActionMethod::sideLoadExternalProvider, reply,
                        notAcknowledged(ActionMethod::sideLoadExternalProvider));
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(UpdateGeoDataParams params) {
    const auto reply = co_await _invoke(ActionMethod::updateGeoData, body(params));
    co_return textReply(ActionMethod::updateGeoData, reply,
                        notAcknowledged(ActionMethod::updateGeoData));
}

// As with resetTraffic, awaiting this only orders it before the caller's next step; success is not
// reported.
QCoro::Task<> CoreHandlerInterface::startLog() {
    co_await _invoke(ActionMethod::startLog);
}

QCoro::Task<> CoreHandlerInterface::stopLog() {
    co_await _invoke(ActionMethod::stopLog);
}

QCoro::Task<bool> CoreHandlerInterface::startListener() {
    const auto reply = co_await _invoke(ActionMethod::startListener);
    co_return boolReply(ActionMethod::startListener, reply, false);
}

QCoro::Task<bool> CoreHandlerInterface::stopListener() {
    const auto reply = co_await _invoke(ActionMethod::stopListener);
    co_return boolReply(ActionMethod::stopListener, reply, false);
}

QCoro::Task<QString> CoreHandlerInterface::getMemory() {
    const auto reply = co_await _invoke(ActionMethod::getMemory);
    co_return textReply(ActionMethod::getMemory, reply, QString());
}

// A core that goes down before it answers leaves this waiting for the time limit or a shutdown,
// and the result is then false. So false does not mean that the core is still running.
QCoro::Task<bool> CoreHandlerInterface::crash() {
    const auto reply = co_await _invoke(ActionMethod::crash);
    co_return boolReply(ActionMethod::crash, reply, false);
}

QCoro::Task<QString> CoreHandlerInterface::deleteFile(QString path) {
    const auto reply = co_await _invoke(ActionMethod::deleteFile, text(path));
    // On silence the file may or may not be gone; the message only says that the deletion was not
    // confirmed.
    co_return textReply(ActionMethod::deleteFile, reply, notAcknowledged(ActionMethod::deleteFile));
}

}  // namespace ostrune
