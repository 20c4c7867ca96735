/*
 * Finds the Wi-Fi name by walking NetworkManager's objects over D-Bus: the primary connection, its
 * type, its access point and finally that point's Ssid bytes. The reads are awaited one after
 * another, and the first failure or unexpected type ends the walk with no value. The bus
 * connection is made on the first question and kept in Impl for later ones.
 */
#include "platform/linux/linux_wifi_ssid_channel.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUuid>
#include <optional>

namespace ostrune {

namespace {

const QString kNmService = QStringLiteral("org.freedesktop.NetworkManager");
constexpr int kNmCallTimeoutMs = 3000;
// An SSID is at most 32 bytes; anything longer is not one.
constexpr qsizetype kMaxSsidBytes = 32;

// Parameters are taken by value so that they live in the coroutine's frame; references to a
// caller's temporaries could dangle across the suspension.
QCoro::Task<std::optional<QVariant>> readNmProperty(QDBusConnection bus, QString path,
                                                    QString interface, QString name) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kNmService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    QDBusPendingCall call = bus.asyncCall(message, kNmCallTimeoutMs);
    const QDBusMessage reply = co_await call;
    // An error reply, which is also how a timeout shows up, counts as no value.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    // Get returns the property wrapped in a D-Bus variant, so one layer is taken off here.
    co_return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

std::optional<QString> objectPathOf(const std::optional<QVariant>& value) {
    if (!value || value->metaType() != QMetaType::fromType<QDBusObjectPath>())
        return std::nullopt;
    const QString path = value->value<QDBusObjectPath>().path();
    // D-Bus services use "/" for "no object", for example when there is no primary connection.
    if (path.isEmpty() || path == u"/")
        return std::nullopt;
    return path;
}

}  // namespace

struct LinuxWifiSsidChannel::Impl {
    QString busAddress;
    // Connected on the first question: connecting blocks the caller until the bus answers or
    // fails, and start-up asks nothing of it.
    std::optional<QDBusConnection> bus;
    // Stays empty for the system bus, which is shared across the process; the destructor
    // disconnects only a connection named here.
    QString privateName;

    QDBusConnection connection() {
        if (!bus) {
            if (busAddress.isEmpty()) {
                bus = QDBusConnection::systemBus();
            } else {
                // The random part keeps two instances from sharing a connection name, so one
                // cannot close the other's connection.
                privateName = QStringLiteral("ostrune-wifi-") + QUuid::createUuid().toString();
                bus = QDBusConnection::connectToBus(busAddress, privateName);
            }
        }
        return *bus;
    }
};

LinuxWifiSsidChannel::LinuxWifiSsidChannel(const QString& busAddress)
    : _d(std::make_unique<Impl>()) {
    _d->busAddress = busAddress;
}

LinuxWifiSsidChannel::~LinuxWifiSsidChannel() {
    if (!_d->privateName.isEmpty())
        QDBusConnection::disconnectFromBus(_d->privateName);
}

QCoro::Task<std::optional<QString>> LinuxWifiSsidChannel::getSsid() {
    // The connection is copied into the coroutine, and nothing after this line touches _d.
    const QDBusConnection bus = _d->connection();
    if (!bus.isConnected())
        co_return std::nullopt;

    auto primaryTask = readNmProperty(bus, QStringLiteral("/org/freedesktop/NetworkManager"),
                                      kNmService, QStringLiteral("PrimaryConnection"));
    const std::optional<QString> active = objectPathOf(co_await std::move(primaryTask));
    if (!active)
        co_return std::nullopt;

    const QString activeInterface = kNmService + QStringLiteral(".Connection.Active");
    auto typeTask = readNmProperty(bus, *active, activeInterface, QStringLiteral("Type"));
    const std::optional<QVariant> type = co_await std::move(typeTask);
    // Any other type of primary connection ends the walk here, even while a wireless one is also
    // active.
    if (!type || type->toString() != u"802-11-wireless")
        co_return std::nullopt;

    // For a wireless connection the specific object is its access point.
    auto pointTask =
        readNmProperty(bus, *active, activeInterface, QStringLiteral("SpecificObject"));
    const std::optional<QString> point = objectPathOf(co_await std::move(pointTask));
    if (!point)
        co_return std::nullopt;

    auto ssidTask = readNmProperty(bus, *point, kNmService + QStringLiteral(".AccessPoint"),
                                   QStringLiteral("Ssid"));
    const std::optional<QVariant> ssid = co_await std::move(ssidTask);
    if (!ssid || ssid->metaType() != QMetaType::fromType<QByteArray>())
        co_return std::nullopt;
    const QByteArray bytes = ssid->toByteArray();
    // The limit counts raw bytes, not characters, so it is tested before decoding: 16 two-byte
    // letters already fill it.
    if (bytes.isEmpty() || bytes.size() > kMaxSsidBytes)
        co_return std::nullopt;
    co_return QString::fromUtf8(bytes);
}

// Nothing is asked of the system: checking and requesting both give 0, the granted answer.
QCoro::Task<std::optional<qint64>> LinuxWifiSsidChannel::checkPermission() {
    co_return 0;
}

QCoro::Task<std::optional<qint64>> LinuxWifiSsidChannel::requestPermission() {
    co_return 0;
}

}  // namespace ostrune
