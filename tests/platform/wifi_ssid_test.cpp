/*
 * Tests the Wi-Fi name lookup on two levels. WifiSsidManager runs over a scripted channel, which
 * shows how it decodes permission numbers and passes names on. LinuxWifiSsidChannel runs against a
 * private D-Bus daemon on which a fake NetworkManager answers property reads. That lookup goes
 * from the primary connection to the active connection's type and access point, and from there to
 * the name's bytes. A failure along this path gives no name instead of an exception.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QProcess>

#include "platform/linux/linux_wifi_ssid_channel.h"
#include "platform/wifi_ssid_manager.h"
#include "run_task.h"

using namespace ostrune;
using test::runTask;

namespace {

// Answers every call with what the test set.
class ScriptedWifiChannel final : public WifiSsidChannel {
public:
    std::optional<QString> ssid;
    // Shared by checkPermission and requestPermission, so a test sets one value and both give it.
    // The call log tells them apart.
    std::optional<qint64> permission;
    QStringList calls;

    QCoro::Task<std::optional<QString>> getSsid() override {
        calls.append(QStringLiteral("getSsid"));
        co_return ssid;
    }
    QCoro::Task<std::optional<qint64>> checkPermission() override {
        calls.append(QStringLiteral("checkPermission"));
        co_return permission;
    }
    QCoro::Task<std::optional<qint64>> requestPermission() override {
        calls.append(QStringLiteral("requestPermission"));
        co_return permission;
    }
};

TEST(WifiSsidManagerTest, DecodesPermissionIndexes) {
    auto channel = std::make_shared<ScriptedWifiChannel>();
    WifiSsidManager manager(channel);
    const QList<std::pair<std::optional<qint64>, WifiSsidPermission>> cases = {
        {0, WifiSsidPermission::granted},
        {1, WifiSsidPermission::denied},
        {2, WifiSsidPermission::permanentlyDenied},
        {std::nullopt, WifiSsidPermission::denied},
    };
    for (const auto& [index, expected] : cases) {
        channel->permission = index;
        // A missing index is printed as -100, a number that occurs in neither list, so a failure
        // message still identifies the row.
        EXPECT_EQ(runTask(manager.checkPermission()), expected) << index.value_or(-100);
        EXPECT_EQ(runTask(manager.requestPermission()), expected) << index.value_or(-100);
    }
    // The known indexes are 0 to 2, so 3 and -1 are the nearest values outside the range. They
    // must raise an error, unlike a missing index, which counts as denied.
    for (const qint64 bad : {qint64(7), qint64(3), qint64(-1)}) {
        channel->permission = bad;
        // Written as try and catch because the message is compared too, while EXPECT_THROW checks
        // the type alone. Without ADD_FAILURE an accepted index would pass unnoticed.
        try {
            runTask(manager.checkPermission());
            ADD_FAILURE() << "index " << bad << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown location permission " + std::to_string(bad));
        }
        EXPECT_THROW(runTask(manager.requestPermission()), std::runtime_error);
    }
    // Four known cases and three bad values make seven requests. The count also shows that a
    // request is passed on as a request and not answered through checkPermission.
    EXPECT_EQ(channel->calls.count(QStringLiteral("requestPermission")), 7);
}

TEST(WifiSsidManagerTest, GivesTheNameOrNone) {
    auto channel = std::make_shared<ScriptedWifiChannel>();
    WifiSsidManager manager(channel);
    EXPECT_EQ(runTask(manager.getSsid()), std::nullopt);
    channel->ssid = QStringLiteral("Café 5G");
    EXPECT_EQ(runTask(manager.getSsid()), QStringLiteral("Café 5G"));
}

// A bus of the test's own, so NetworkManager can be played without the system bus.
struct PrivateBus {
    QProcess daemon;
    QString address;

    PrivateBus() {
        // With --nofork the daemon stays the direct child, so terminate() in the destructor
        // reaches it. With --print-address=1 it writes its address to standard output, where it is
        // read as the first line.
        daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        // If the daemon does not start or print within 5 s, the address stays empty, and the test
        // that uses the bus stops on that.
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished(5000);
    }
};

// Answers property reads below /org/freedesktop/NetworkManager from a table.
class FakeNetworkManager final : public QDBusVirtualObject {
public:
    // object path -> "<interface>.<property>" -> value
    QMap<QString, QMap<QString, QVariant>> properties;

    QString introspect(const QString&) const override { return {}; }
    // Returning true means that a reply has been sent, here either the value or an error. False
    // leaves the message unhandled, so calls other than Properties.Get are not answered by this
    // table.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != u"org.freedesktop.DBus.Properties" ||
            message.member() != u"Get") {
            return false;
        }
        // Get carries the interface and the property name as two arguments, which are joined with
        // a dot: "org.freedesktop.NetworkManager.AccessPoint" and "Ssid" give the key ending in
        // ".AccessPoint.Ssid". Missing arguments become empty strings and end in the error reply.
        const QList<QVariant> args = message.arguments();
        const QString key = args.value(0).toString() + u'.' + args.value(1).toString();
        // An unknown path gives an empty map, so it gets the same error as an unknown property.
        const QMap<QString, QVariant> object = properties.value(message.path());
        if (!object.contains(key)) {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, key));
            return true;
        }
        // The Properties interface returns values as D-Bus variants, so the value is wrapped in
        // QDBusVariant instead of being sent bare.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(object.value(key)))));
        return true;
    }
};

TEST(LinuxWifiSsidChannelTest, ReadsTheAccessPointOfAWirelessPrimaryConnection) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    LinuxWifiSsidChannel channel(bus.address);
    // Asked before the service is registered. The same channel finds the name later, so it must
    // not remember that NetworkManager was absent.
    EXPECT_EQ(runTask(channel.getSsid()), std::nullopt) << "no NetworkManager on the bus";

    // A second, separately named connection plays the service side of the bus.
    QDBusConnection nmSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-nm"));
    const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
    ASSERT_TRUE(nmSide.registerService(nm));
    FakeNetworkManager fake;
    // SubPath sends calls for deeper paths to the same object, so one fake serves the manager, the
    // active connection and the access point.
    ASSERT_TRUE(nmSide.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager"),
                                             &fake, QDBusConnection::SubPath));

    const QString active = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/3");
    const QString point = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7");
    // These properties have the D-Bus type object path, which is distinct from a string, so the
    // table must hold QDBusObjectPath values.
    const auto path = [](const QString& p) { return QVariant::fromValue(QDBusObjectPath(p)); };
    struct Case {
        QString primary;
        QString type;
        QByteArray ssid;
        std::optional<QString> expected;
    };
    // A wired connection and the path "/", which NetworkManager uses for no connection, give no
    // name. An SSID has at most 32 bytes, so 33 are rejected and 32 accepted. The accented name
    // shows that the bytes are read as UTF-8.
    const QList<Case> cases = {
        {active, "802-11-wireless", "Home Café", QStringLiteral("Home Café")},
        {active, "802-3-ethernet", "Home", std::nullopt},
        {"/", "802-11-wireless", "Home", std::nullopt},
        {active, "802-11-wireless", QByteArray(33, 'x'), std::nullopt},
        {active, "802-11-wireless", QByteArray(32, 'x'), QString(32, u'x')},
    };
    for (const Case& c : cases) {
        // The whole table is replaced, so a row cannot read values left by the one before.
        fake.properties = {
            {"/org/freedesktop/NetworkManager", {{nm + ".PrimaryConnection", path(c.primary)}}},
            {active,
             {{nm + ".Connection.Active.Type", c.type},
              {nm + ".Connection.Active.SpecificObject", path(point)}}},
            {point, {{nm + ".AccessPoint.Ssid", c.ssid}}},
        };
        EXPECT_EQ(runTask(channel.getSsid()), c.expected) << c.type.toStdString();
    }

    // With an empty table the service is still on the bus, but the reads end in an error reply.
    // This differs from the first check, where no service existed.
    fake.properties.clear();
    EXPECT_EQ(runTask(channel.getSsid()), std::nullopt) << "errors give none";
    // The fake is a local object, so it is taken off the bus before it goes out of scope.
    nmSide.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-nm"));
}

TEST(LinuxWifiSsidChannelTest, WithoutABusThereIsNoNameAndPermissionIsGranted) {
    LinuxWifiSsidChannel channel(QStringLiteral("unix:path=/nonexistent/ostrune-test-bus"));
    EXPECT_EQ(runTask(channel.getSsid()), std::nullopt);
    // 0 is the index that WifiSsidManager decodes as granted. Permission does not depend on the
    // bus, so it is given even when the name cannot be read.
    EXPECT_EQ(runTask(channel.checkPermission()), 0);
    EXPECT_EQ(runTask(channel.requestPermission()), 0);
}

}  // namespace
