/*
 * Reduces the machine's network interfaces to the kinds of connection they offer. systemInterfaces
 * takes the snapshot from Qt, and connectivityKindsOf works on that plain list alone, so it gives
 * the same answer for the same input.
 */
#include "platform/connectivity_source.h"

#include <array>

namespace ostrune {

namespace {

// Only the start of the name counts, in any case: "utun3" and "WG0" match, "mytun" does not.
bool isVpnInterfaceName(const QString& name) {
    static const std::array<QString, 4> prefixes = {QStringLiteral("tun"), QStringLiteral("utun"),
                                                    QStringLiteral("wg"), QStringLiteral("ppp")};
    for (const QString& prefix : prefixes) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

ConnectivitySource::Kinds connectivityKindsOf(const QList<InterfaceState>& interfaces) {
    bool wifi = false, ethernet = false, vpn = false;
    for (const InterfaceState& i : interfaces) {
        if (!i.flags.testFlag(QNetworkInterface::IsUp) ||
            !i.flags.testFlag(QNetworkInterface::IsRunning) ||
            i.flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        // The name is tested before the type, so a "wg0" that reports itself as Ethernet counts as
        // vpn only.
        if (isVpnInterfaceName(i.name))
            vpn = true;
        else if (i.type == QNetworkInterface::Wifi)
            wifi = true;
        else if (i.type == QNetworkInterface::Ethernet)
            ethernet = true;
    }
    // Built from flags, so two Ethernet adapters still give one entry.
    ConnectivitySource::Kinds kinds;
    if (wifi)
        kinds.append(ConnectivityKind::wifi);
    if (ethernet)
        kinds.append(ConnectivityKind::ethernet);
    if (vpn)
        kinds.append(ConnectivityKind::vpn);
    if (kinds.isEmpty())
        kinds.append(ConnectivityKind::none);
    return kinds;
}

QList<InterfaceState> systemInterfaces() {
    QList<InterfaceState> list;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : all)
        list.append({i.name(), i.type(), i.flags()});
    return list;
}

}  // namespace ostrune
