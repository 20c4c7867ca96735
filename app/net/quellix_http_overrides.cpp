/*
 * Chooses, for each URL request Qt asks about, between the local HTTP proxy and a direct
 * connection. Callers store the current route with setRoute; queryProxy gets a directive text from
 * handleFindProxy, which reads that route, and turns the text back into a QNetworkProxy. The route
 * is a single atomic value, so a query on another thread sees one whole snapshot, not a mix of old
 * and new fields.
 */
#include "net/quellix_http_overrides.h"

#include <QNetworkProxy>
#include <atomic>

#include "common/common_print.h"
#include "net/http_client.h"

namespace ostrune {

namespace {

std::atomic<ProxyRouteSnapshot> currentRoute{ProxyRouteSnapshot{}};
std::atomic<bool> installed{false};

const QString kDirect = QStringLiteral("DIRECT");
const QString kProxyPrefix = QStringLiteral("PROXY localhost:");

}  // namespace

QString QuellixHttpOverrides::handleFindProxy(const QUrl& url) {
    if (url.host() == QLatin1String("127.0.0.1"))
        return kDirect;
    // Loaded once, so the log line and the choice rest on the same snapshot even if setRoute runs
    // meanwhile.
    const ProxyRouteSnapshot snapshot = route();
    // Subscription URLs carry tokens: scheme, host and port only.
    commonPrint().log(QStringLiteral("find ") + HttpUrl::safeText(url) +
                      QStringLiteral(" proxy: ") +
                      (snapshot.started ? QStringLiteral("true") : QStringLiteral("false")));
    if (snapshot.started && !snapshot.suspended)
        return kProxyPrefix + QString::number(snapshot.mixedPort);
    return kDirect;
}

ProxyRouteSnapshot QuellixHttpOverrides::route() {
    return currentRoute.load();
}

void QuellixHttpOverrides::setRoute(ProxyRouteSnapshot snapshot) {
    currentRoute.store(snapshot);
}

QList<QNetworkProxy> QuellixHttpOverrides::queryProxy(const QNetworkProxyQuery& query) {
    if (query.queryType() != QNetworkProxyQuery::UrlRequest)
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    const QString directive = handleFindProxy(query.url());
    if (!directive.startsWith(kProxyPrefix))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    // A port no proxy can have fails the request rather than sending it past the proxy.
    const int port = directive.mid(kProxyPrefix.size()).toInt();
    // "PROXY localhost:7890" gives port 7890; 0, 70000 or a negative number gives port 0.
    const bool valid = port > 0 && port <= 65535;
    return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"),
                          valid ? static_cast<quint16>(port) : 0)};
}

void installHttpOverrides() {
    // exchange lets only the first caller through, even when two threads arrive together.
    if (installed.exchange(true))
        return;
    // Qt takes ownership of the factory.
    QNetworkProxyFactory::setApplicationProxyFactory(new QuellixHttpOverrides);
}

}  // namespace ostrune
