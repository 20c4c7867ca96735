/*
 * Switches the web, secure web and SOCKS proxies of the enabled network services to a local port,
 * or off again, by running networksetup. startProxy and stopProxy queue on _calls; the queued
 * _start or _stop lists the services and hands _runCommands a function that builds the commands
 * for one service. Parsing and building are static and run nothing, so they can be checked without
 * the tool. No earlier proxy settings are read or kept: stopping switches off and does not
 * restore.
 */
#include "platform/macos/macos_system_proxy.h"

namespace ostrune {

namespace {

const QString kNetworksetup = QString::fromLatin1(kNetworksetupPath);
const QString kLocalHost = QStringLiteral("127.0.0.1");

ProxyCommand networksetup(QStringList arguments) {
    return ProxyCommand{kNetworksetup, std::move(arguments), false};
}

}  // namespace

MacosSystemProxy::MacosSystemProxy(std::shared_ptr<ProcessRunner> runner)
    : _runner(std::move(runner)) {}

// The domains move into the lambda and are copied from there into the frame of _start, so they
// stay valid however long the call waits in the queue.
QCoro::Task<bool> MacosSystemProxy::startProxy(int port, QStringList bypassDomains) {
    return _calls.run([this, port, bypassDomains = std::move(bypassDomains)] {
        return _start(port, bypassDomains);
    });
}

QCoro::Task<bool> MacosSystemProxy::stopProxy() {
    return _calls.run([this] { return _stop(); });
}

// No list means failure, but an empty list does not: with every service disabled there is nothing
// to run, and _runCommands returns true.
QCoro::Task<bool> MacosSystemProxy::_start(int port, QStringList bypassDomains) {
    QCoro::Task<std::optional<QStringList>> listing = _getNetworkDeviceListWithMacos();
    const std::optional<QStringList> services = co_await std::move(listing);
    // Without the list nothing can be switched: reporting success would hide that.
    if (!services)
        co_return false;
    // Port and domains are captured by value, since the function is kept by _runCommands and
    // called between its waits.
    QCoro::Task<bool> run = _runCommands(*services, [port, bypassDomains](const QString& s) {
        return _buildMacosStartCommands(s, port, bypassDomains);
    });
    co_return co_await std::move(run);
}

QCoro::Task<bool> MacosSystemProxy::_stop() {
    QCoro::Task<std::optional<QStringList>> listing = _getNetworkDeviceListWithMacos();
    const std::optional<QStringList> services = co_await std::move(listing);
    if (!services)
        co_return false;
    QCoro::Task<bool> run = _runCommands(*services, &_buildMacosStopCommands);
    co_return co_await std::move(run);
}

// Only a non-zero exit code becomes none. An exception from the runner passes through to the
// caller, unlike in _runCommands, which turns it into false.
QCoro::Task<std::optional<QStringList>> MacosSystemProxy::_getNetworkDeviceListWithMacos() {
    QCoro::Task<ProcessResult> listing =
        _runner->run(kNetworksetup, {QStringLiteral("-listallnetworkservices")});
    const ProcessResult result = co_await std::move(listing);
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return _parseMacosNetworkServices(result.standardOutput);
}

// "An asterisk (*) denotes...", "Wi-Fi" and "*Thunderbolt Bridge" on three lines give just Wi-Fi.
// The heading has to go, because every name kept here is later passed to networksetup as a
// service.
QStringList MacosSystemProxy::_parseMacosNetworkServices(const QString& output) {
    QStringList services;
    for (const QString& line : output.split(u'\n')) {
        const QString name = line.trimmed();
        if (name.isEmpty() || name.startsWith(u'*') ||
            name.startsWith(QLatin1String("An asterisk ")))
            continue;
        services.append(name);
    }
    return services;
}

QList<ProxyCommand> MacosSystemProxy::_buildMacosStartCommands(const QString& service, int port,
                                                               const QStringList& bypassDomains) {
    const QString p = QString::number(port);
    return {
        networksetup({QStringLiteral("-setwebproxy"), service, kLocalHost, p}),
        networksetup({QStringLiteral("-setwebproxystate"), service, QStringLiteral("on")}),
        networksetup({QStringLiteral("-setsecurewebproxy"), service, kLocalHost, p}),
        networksetup({QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("on")}),
        networksetup({QStringLiteral("-setsocksfirewallproxy"), service, kLocalHost, p}),
        networksetup(
            {QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("on")}),
        _buildMacosProxyBypassCommand(service, bypassDomains),
    };
}

// Five commands per service. The automatic proxy configuration is switched off too, although
// starting never sets it. Addresses and ports stay stored in the system, only their state changes,
// and the bypass list is emptied.
QList<ProxyCommand> MacosSystemProxy::_buildMacosStopCommands(const QString& service) {
    return {
        networksetup({QStringLiteral("-setautoproxystate"), service, QStringLiteral("off")}),
        networksetup({QStringLiteral("-setwebproxystate"), service, QStringLiteral("off")}),
        networksetup({QStringLiteral("-setsecurewebproxystate"), service, QStringLiteral("off")}),
        networksetup(
            {QStringLiteral("-setsocksfirewallproxystate"), service, QStringLiteral("off")}),
        _buildMacosProxyBypassCommand(service, {}),
    };
}

// Each domain is an argument of its own, so it needs no quoting or joining. The list given
// replaces the service's former one.
ProxyCommand MacosSystemProxy::_buildMacosProxyBypassCommand(const QString& service,
                                                             const QStringList& bypassDomains) {
    QStringList arguments{QStringLiteral("-setproxybypassdomains"), service};
    if (bypassDomains.isEmpty()) {
        arguments.append(QStringLiteral("Empty"));
    } else {
        arguments.append(bypassDomains);
    }
    return networksetup(std::move(arguments));
}

// Both parameters are taken by value because they are used across waits. Nothing is rolled back:
// if the second command of the second service fails, the first service is fully switched, the
// second has its first command applied, and the rest stay as they were.
QCoro::Task<bool> MacosSystemProxy::_runCommands(
    QStringList services, std::function<QList<ProxyCommand>(const QString&)> build) {
    for (const QString& service : services) {
        // Built service by service: a failure leaves the later services untouched.
        const QList<ProxyCommand> commands = build(service);
        for (const ProxyCommand& command : commands) {
            try {
                QCoro::Task<ProcessResult> run =
                    _runner->run(command.executable, command.arguments);
                const ProcessResult result = co_await std::move(run);
                if (result.exitCode != 0)
                    co_return false;
            } catch (...) {
                co_return false;
            }
        }
    }
    co_return true;
}

}  // namespace ostrune
