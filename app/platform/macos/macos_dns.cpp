/*
 * Finds the network service that carries the default route and rewrites its DNS server list with
 * networksetup. The public calls queue on _calls; the underscored methods behind them call each
 * other directly, because they already run inside a queued call and would otherwise wait for
 * themselves. Each of the three operations starts from _defaultServiceName and does nothing more
 * when that finds no service. _systemDns leaves what it read in _remembered, and a restore writes
 * that list back, so a restore has an effect only after a read.
 */
#include "platform/macos/macos_dns.h"

#include <QRegularExpression>
#include <stdexcept>

#include "common/common_print.h"
#include "platform/macos/macos_system_proxy.h"

namespace ostrune {

namespace {

const QString kRoute = QString::fromLatin1(kRoutePath);
const QString kNetworksetup = QString::fromLatin1(kNetworksetupPath);

// "interface: en0" of route's report, as its second piece.
std::optional<QString> interfaceOf(const QString& routeOutput) {
    // The first line with "interface:" decides. "  interface: en0" trims to two pieces and gives
    // en0; a report without such a line leaves the text empty, which splits into one piece and
    // gives none.
    QString line;
    for (const QString& candidate : routeOutput.split(u'\n')) {
        if (candidate.contains(QLatin1String("interface:"))) {
            line = candidate;
            break;
        }
    }
    const QStringList pieces = line.trimmed().split(u' ');
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces[1];
}

// The block names the device itself, not one whose name merely starts the same (en1, en10).
bool namesDevice(const QString& block, const QString& device) {
    // The character after the match decides. For en1, "Device: en10)" goes on with 0 and is passed
    // over, while "Device: en1)" goes on with a bracket and counts. The search then resumes one
    // character later, so a false match does not hide a true one further on.
    const QString needle = QStringLiteral("Device: ") + device;
    for (qsizetype at = block.indexOf(needle); at >= 0; at = block.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end == block.size() || !block.at(end).isLetterOrNumber())
            return true;
    }
    return false;
}

// "(1) USB 10/100 LAN" -> "USB 10/100 LAN": the whole name after the number, spaces and all.
std::optional<QString> serviceOf(const QString& block) {
    // Anchored at the line's start and asking for digits, so a heading above the numbered line and
    // the "(Hardware Port: ..." line below it are skipped.
    static const QRegularExpression numbered(QStringLiteral(R"(^\([0-9]+\))"));
    for (const QString& candidate : block.split(u'\n')) {
        if (!numbered.match(candidate).hasMatch())
            continue;
        const QString line = candidate.trimmed();
        // The first ") " closes the number, so brackets later in the name survive: in "(1) USB
        // 10/100 LAN" cut is 2 and the name starts at 4.
        const qsizetype cut = line.indexOf(QLatin1String(") "));
        if (cut < 0)
            return std::nullopt;
        const QString name = line.mid(cut + 2).trimmed();
        if (name.isEmpty())
            return std::nullopt;
        return name;
    }
    return std::nullopt;
}

}  // namespace

MacOS::MacOS(std::shared_ptr<ProcessRunner> runner, Mode mode)
    : _runner(std::move(runner)), _mode(mode) {}

// The gate for every tool run: _defaultServiceName asks it first, and the other operations go on
// only with a service name. _told keeps the warning to one per object, however often the override
// is asked for.
bool MacOS::_available() {
    if (_mode == Mode::tools)
        return true;
    if (!_told) {
        _told = true;
        commonPrint().log(QStringLiteral("The DNS override is not available on this platform"),
                          LogLevel::warning);
    }
    return false;
}

// The lambda is no coroutine itself; it passes restore by value into the frame of _updateDns. It
// holds a bare this, so the object has to outlive its queued calls.
QCoro::Task<> MacOS::updateDns(bool restore) {
    return _calls.run([this, restore] { return _updateDns(restore); });
}

QCoro::Task<std::optional<QStringList>> MacOS::systemDns() {
    return _calls.run([this] { return _systemDns(); });
}

QCoro::Task<std::optional<QString>> MacOS::defaultServiceName() {
    return _calls.run([this] { return _defaultServiceName(); });
}

// Program and arguments are taken by value because they are read again for the log after the wait.
// Only the first argument is logged. The result is returned whatever the exit code, so callers
// judge by the output.
QCoro::Task<ProcessResult> MacOS::_run(QString program, QStringList arguments) {
    QCoro::Task<ProcessResult> run = _runner->run(program, arguments);
    ProcessResult result = co_await std::move(run);
    if (result.exitCode != 0) {
        commonPrint().log(QStringLiteral("%1 %2 exited with %3")
                              .arg(program, arguments.value(0), QString::number(result.exitCode)),
                          LogLevel::warning);
    }
    co_return result;
}

// Two steps: route names the device of the default route, then networksetup's service order, cut
// into blocks at blank lines, is searched for that device. The first block naming it settles the
// answer, even when serviceOf finds no name in it.
QCoro::Task<std::optional<QString>> MacOS::_defaultServiceName() {
    if (!_available())
        co_return std::nullopt;
    QCoro::Task<ProcessResult> routing =
        _run(kRoute, {QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")});
    const ProcessResult route = co_await std::move(routing);
    const std::optional<QString> device = interfaceOf(route.standardOutput);
    if (!device)
        co_return std::nullopt;
    QCoro::Task<ProcessResult> listing =
        _run(kNetworksetup, {QStringLiteral("-listnetworkserviceorder")});
    const ProcessResult order = co_await std::move(listing);
    for (const QString& block : order.standardOutput.split(QStringLiteral("\n\n"))) {
        if (namesDevice(block, *device))
            co_return serviceOf(block);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QStringList>> MacOS::_systemDns() {
    QCoro::Task<std::optional<QString>> naming = _defaultServiceName();
    const std::optional<QString> service = co_await std::move(naming);
    if (!service)
        co_return std::nullopt;
    QCoro::Task<ProcessResult> reading =
        _run(kNetworksetup, {QStringLiteral("-getdnsservers"), *service});
    const ProcessResult servers = co_await std::move(reading);
    const QString output = servers.standardOutput.trimmed();
    // Stays empty when the tool says that no servers are set. An empty list is still remembered,
    // and differs from none: a restore then writes "Empty", while none makes it do nothing.
    QStringList list;
    if (!output.startsWith(QLatin1String("There aren't any DNS Servers set on"))) {
        for (const QString& line : output.split(u'\n')) {
            // An empty line is no server; writing one back would be refused.
            if (!line.trimmed().isEmpty())
                list.append(line.trimmed());
        }
    }
    _remembered = list;
    co_return list;
}

QCoro::Task<> MacOS::_updateDns(bool restore) {
    QCoro::Task<std::optional<QString>> naming = _defaultServiceName();
    const std::optional<QString> service = co_await std::move(naming);
    if (!service)
        co_return;
    QStringList servers;
    if (restore) {
        if (!_remembered)
            co_return;
        servers = *_remembered;
    } else {
        QCoro::Task<std::optional<QStringList>> reading = _systemDns();
        const std::optional<QStringList> current = co_await std::move(reading);
        const QString resolver = QString::fromLatin1(kFixedDnsResolver);
        // With the resolver already in the list nothing is written, so repeated applies do not add
        // it twice.
        if (!current || current->contains(resolver))
            co_return;
        servers = *current;
        servers.append(resolver);
    }
    QStringList arguments{QStringLiteral("-setdnsservers"), *service};
    // Only a restore can get here with an empty list, since an apply has just appended the
    // resolver.
    if (servers.isEmpty()) {
        // Back to the servers of the network the service is on.
        arguments.append(QStringLiteral("Empty"));
    } else {
        arguments.append(servers);
    }
    QCoro::Task<ProcessResult> writing = _run(kNetworksetup, arguments);
    co_await std::move(writing);
}

std::unique_ptr<MacOS> makeMacOS(std::shared_ptr<ProcessRunner> runner) {
#ifdef Q_OS_MACOS
    return std::make_unique<MacOS>(std::move(runner), MacOS::Mode::tools);
#else
    return std::make_unique<MacOS>(std::move(runner), MacOS::Mode::unavailable);
#endif
}

namespace {
// Not owned: whoever installed the service must call setMacOS(nullptr) before destroying it, or
// macOS() would return a dead object.
MacOS* installedMacOS = nullptr;
}  // namespace

MacOS& macOS() {
    if (!installedMacOS)
        throw std::logic_error("The DNS override service is used before start-up installed it");
    return *installedMacOS;
}

void setMacOS(MacOS* service) {
    installedMacOS = service;
}

}  // namespace ostrune
