#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "common/async.h"
#include "platform/system_proxy.h"

namespace ostrune {

inline constexpr const char* kNetworksetupPath = "/usr/sbin/networksetup";

// One run of a tool.
struct ProxyCommand {
    QString executable;
    QStringList arguments;
    // Never set here, and never read when running.
    bool flag = false;

    bool operator==(const ProxyCommand&) const = default;
};

// macOS: networksetup sets or clears the proxies of every enabled network service, listed
// afresh on every call. Calls run one after the other, in the order they were made, so a stop
// at exit follows an update still running.
class MacosSystemProxy final : public SystemProxy {
public:
    explicit MacosSystemProxy(std::shared_ptr<ProcessRunner> runner);

    // False when the services cannot be listed or a command fails; the commands after a
    // failed one are not run. A tool that cannot be started while listing throws.
    QCoro::Task<bool> startProxy(int port, QStringList bypassDomains) override;
    QCoro::Task<bool> stopProxy() override;

    // The service names in the tool's order: lines trimmed; empty lines, disabled services
    // ("*...") and the tool's heading ("An asterisk ...") dropped.
    static QStringList _parseMacosNetworkServices(const QString& output);
    static QList<ProxyCommand> _buildMacosStartCommands(const QString& service, int port,
                                                        const QStringList& bypassDomains);
    static QList<ProxyCommand> _buildMacosStopCommands(const QString& service);
    // One argument per domain; the single word "Empty" for none.
    static ProxyCommand _buildMacosProxyBypassCommand(const QString& service,
                                                      const QStringList& bypassDomains);

private:
    // None when the listing exits with another code than 0.
    QCoro::Task<std::optional<QStringList>> _getNetworkDeviceListWithMacos();
    QCoro::Task<bool> _start(int port, QStringList bypassDomains);
    QCoro::Task<bool> _stop();
    // Commands of one service after the other, stopping at the first failure.
    QCoro::Task<bool> _runCommands(QStringList services,
                                   std::function<QList<ProxyCommand>(const QString&)> build);

    std::shared_ptr<ProcessRunner> _runner;
    SerialChain _calls;
};

}  // namespace ostrune
