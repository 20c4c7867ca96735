#include "manager/connectivity_manager.h"

#include "common/async.h"
#include "common/common_print.h"
#include "platform/connectivity_source.h"
#include "platform/wifi_ssid_manager.h"
#include "providers/runtime.h"
#include "rx/rx.h"

namespace ostrune {

// What a name lookup still in flight needs once it answers.
struct ConnectivityManagerState::Shared {
    rx::Container* container = nullptr;
    // Bumped by every report: an answer is stored only while its report is the newest one.
    quint64 report = 0;
};

namespace {

QCoro::Task<> lookUpSsid(std::shared_ptr<ConnectivityManagerState::Shared> shared, quint64 report) {
    auto reading = wifiSsidManager().getSsid();
    const std::optional<QString> ssid = co_await std::move(reading);
    // Otherwise an older network's name could come back after a newer report, and the proxy
    // would pause on a network the user never excluded.
    if (!shared->container || shared->report != report)
        co_return;
    shared->container->read(currentSSIDProvider.notifier())->set(ssid);
    commonPrint().log(QStringLiteral("Wi-fi SSID: ") + ssid.value_or(QStringLiteral("none")) +
                      u' ');
}

}  // namespace

ConnectivityManagerState::ConnectivityManagerState(rx::Container& container,
                                                   ConnectivitySource& source, Callback callback)
    : _shared(std::make_shared<Shared>()), _callback(std::move(callback)) {
    _shared->container = &container;
    _subscription =
        source.changes().listen([this](const Kinds& kinds) { onConnectivityChanged(kinds); });
}

ConnectivityManagerState::~ConnectivityManagerState() {
    _subscription.cancel();
    _shared->container = nullptr;
}

void ConnectivityManagerState::onConnectivityChanged(const Kinds& kinds) {
    const quint64 report = ++_shared->report;
    if (kinds.contains(ConnectivityKind::wifi)) {
        detach(lookUpSsid(_shared, report), QStringLiteral("getSsid"));
    } else {
        _shared->container->read(currentSSIDProvider.notifier())->set(std::nullopt);
    }
    if (_callback)
        _callback(kinds);
}

ConnectivityManager::ConnectivityManager(rx::Container& container, ConnectivitySource& source,
                                         ConnectivityManagerState::Callback callback,
                                         QWidget* child, QWidget* parent)
    : ManagerFrame(child, parent),
      _state(std::make_unique<ConnectivityManagerState>(container, source, std::move(callback))) {}

ConnectivityManager::~ConnectivityManager() = default;

}  // namespace ostrune
