#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>
#include <utility>

namespace ostrune {

// A locale as the settings spell it: language, language_country or language_script_country.
struct LocaleTag {
    QString languageCode;
    QString scriptCode;
    QString countryCode;
    bool operator==(const LocaleTag&) const = default;
};

// One network interface as the platform lists it.
struct NetworkInterfaceInfo {
    QString name;
    QStringList addresses;
};

namespace NetworkInterfaceExt {
// Any of its addresses is an IPv4 address.
bool includesIPv4(const NetworkInterfaceInfo& info);
// Named like a Wi-Fi interface: contains "wlan" or "wi-fi" in any case, or is en0 or eth0.
bool isWifi(const NetworkInterfaceInfo& info);
}  // namespace NetworkInterfaceExt

// Small stateless helpers shared by every layer.
class Utils {
public:
    Utils(const Utils&) = delete;
    Utils& operator=(const Utils&) = delete;

    // Microseconds since the Unix epoch followed by 8 random letters a-z.
    QString id() const;
    // A random version-4 UUID, lower-case, 8-4-4-4-12.
    QString uuidV4() const;
    // The next variant of a label: "Work" -> "Work(1)", "Work(9)" -> "Work(10)".
    QString getOverwriteLabel(const QString& label) const;
    // The file name of a "content-disposition" value: the RFC 5987 "filename*" (with or without
    // a language tag) before "filename"; both percent-decoded as UTF-8.
    std::optional<QString> getFileNameForDisposition(const std::optional<QString>& value) const;
    // Negative, 0 or positive as a is older than, equal to or newer than b
    // (major.minor.patch[+build]). Throws std::invalid_argument on a part that is not a number.
    int compareVersions(const QString& a, const QString& b) const;
    std::optional<LocaleTag> getLocaleForString(const std::optional<QString>& text) const;
    // "Ostrune_backup_<yyyy-MM-dd>.zip" for today's local date.
    QString getBackupFileName() const;
    // "Ostrune_<yyyy-MM-dd>.log" for today's local date.
    QString logFile() const;
    // The span from time to now as HH:mm:ss; hours beyond 99 keep their last two digits.
    QString getTimeDifference(const QDateTime& time) const;
    QString getDateStringLast2(qint64 n) const;
    // A running time in milliseconds as HH:mm:ss, "99:59:59" at 100 hours and beyond.
    QString getTimeText(std::optional<qint64> ms) const;
    // 20 to 200 random characters, half ASCII letters and digits, half CJK ideographs.
    QString generateRandomString() const;
    // The preferred local address of this machine, or "".
    QString getLocalIpAddress() const;
    // The choice behind getLocalIpAddress: Wi-Fi interfaces first, then those with IPv4.
    static QString pickLocalIpAddress(const QList<NetworkInterfaceInfo>& interfaces);
    // Awaits the task that function starts and hands back its result, or its failure,
    // unchanged: the one door every request of the core channel goes through.
    template <typename Function>
    std::invoke_result_t<Function&> handleWatch(Function function) const {
        auto task = function();
        co_return co_await std::move(task);
    }

private:
    friend const Utils& utils();
    Utils() = default;
};

const Utils& utils();

namespace PackageInfoExtension {
// The HTTP user agent: "Ostrune/v<version> vivod-ivodo Platform/macos".
QString ua(const QString& version);
}  // namespace PackageInfoExtension

}  // namespace ostrune
