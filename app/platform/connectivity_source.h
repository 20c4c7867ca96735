#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>

#include "enum/enum.h"
#include "rx/stream.h"

namespace ostrune {

// The platform's reports of the machine's connections.
class ConnectivitySource {
public:
    using Kinds = QList<ConnectivityKind>;

    virtual ~ConnectivitySource() = default;
    // Each listen gets the current kinds at once, then each change.
    virtual rx::Stream<Kinds> changes() = 0;
};

// One network interface as the connectivity poll sees it.
struct InterfaceState {
    QString name;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    bool operator==(const InterfaceState&) const = default;
};

// The kinds of the interfaces that are up, running and not loopback, each once in the order
// wifi, ethernet, vpn; a name starting with tun, utun, wg or ppp is a vpn whatever its type.
// [none] when there is no other.
ConnectivitySource::Kinds connectivityKindsOf(const QList<InterfaceState>& interfaces);

// The interfaces of this machine.
QList<InterfaceState> systemInterfaces();

}  // namespace ostrune
