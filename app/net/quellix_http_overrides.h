#pragma once

#include <QNetworkProxyFactory>
#include <QString>
#include <QUrl>

namespace ostrune {

// What the proxy choice needs of the state. Qt may ask for a proxy from other threads, so the
// choice reads one atomic copy that the state layer keeps in step.
struct ProxyRouteSnapshot {
    // The run time is set (not whether the core is connected).
    bool started = false;
    // The current Wi-Fi network is excluded.
    bool suspended = false;
    // The core's mixed port.
    int mixedPort = 0;

    bool operator==(const ProxyRouteSnapshot&) const = default;
};

// The process-wide proxy choice of every HTTP client: through the core's mixed port while the
// proxy runs and is not paused, else direct. Certificates are verified as usual.
class QuellixHttpOverrides final : public QNetworkProxyFactory {
public:
    // "DIRECT" for the host text "127.0.0.1" (only that one), "PROXY localhost:<mixed port>"
    // while started and not suspended, else "DIRECT". Logs the URL's scheme, host and port only.
    static QString handleFindProxy(const QUrl& url);

    static ProxyRouteSnapshot route();
    static void setRoute(ProxyRouteSnapshot snapshot);

    // HTTP requests follow handleFindProxy; plain sockets and servers never use a proxy.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

// Makes QuellixHttpOverrides the application's proxy factory; later calls do nothing.
void installHttpOverrides();

}  // namespace ostrune
