#pragma once

#include <QList>
#include <functional>
#include <memory>

#include "enum/enum.h"
#include "manager/manager_frame.h"
#include "rx/stream.h"

namespace ostrune {

namespace rx {
class Container;
}
class ConnectivitySource;

// Follows the connectivity reports: keeps the current Wi-Fi name and hands every report on.
class ConnectivityManagerState {
public:
    using Kinds = QList<ConnectivityKind>;
    using Callback = std::function<void(const Kinds&)>;

    // Listens to source (which outlives the state) from now on; callback may be empty.
    ConnectivityManagerState(rx::Container& container, ConnectivitySource& source,
                             Callback callback);
    ~ConnectivityManagerState();
    ConnectivityManagerState(const ConnectivityManagerState&) = delete;
    ConnectivityManagerState& operator=(const ConnectivityManagerState&) = delete;

    // With Wi-Fi the name is looked up and stored when it arrives, unless a newer report came
    // meanwhile; without, the name is none at once. The callback gets the kinds at once.
    void onConnectivityChanged(const Kinds& kinds);

    // Shared with the name lookups in flight.
    struct Shared;

private:
    std::shared_ptr<Shared> _shared;
    Callback _callback;
    rx::StreamSubscription _subscription;
};

// The connectivity manager of the root: the state above, for as long as it lives.
class ConnectivityManager final : public ManagerFrame {
    Q_OBJECT
public:
    ConnectivityManager(rx::Container& container, ConnectivitySource& source,
                        ConnectivityManagerState::Callback callback, QWidget* child,
                        QWidget* parent = nullptr);
    ~ConnectivityManager() override;

private:
    std::unique_ptr<ConnectivityManagerState> _state;
};

}  // namespace ostrune
