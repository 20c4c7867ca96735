/*
 * Turns small pieces of data into texts and choices the rest of the program needs: ids, copy
 * labels, download names, version order, time spans, file names and a local address. The parsers
 * at the top work on plain text and know nothing of the class; the methods below feed them and
 * pick a fallback or pass on their failure. The class has no fields, so the methods share only the
 * clock behind scheduler() and Qt's global random generator. Version text that does not parse
 * throws, while a header or locale that does not parse gives an empty optional.
 */
#include "common/utils.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "common/date_time_extension.h"
#include "common/scheduler.h"

namespace ostrune {

namespace {

// Shared by the backup name, the log name and the user agent, so a change here alters all three.
const QString kProductName = QStringLiteral("Ostrune");

// n + 1 on a decimal text of any length (labels can carry more digits than an integer holds).
QString incrementDecimal(QStringView digits) {
    // Leading zeros go but the last digit stays: "007" becomes "7" and then "8", "000" becomes "0"
    // and then "1".
    qsizetype start = 0;
    while (start < digits.size() - 1 && digits[start] == u'0')
        ++start;
    QString out = digits.mid(start).toString();
    qsizetype i = out.size() - 1;
    // Adds one from the right and carries over nines: "199" turns into "190", "100" and finally
    // "200", where the 1 takes the carry and ends the loop.
    for (; i >= 0; --i) {
        if (out[i] == u'9') {
            out[i] = u'0';
        } else {
            out[i] = QChar(out[i].unicode() + 1);
            break;
        }
    }
    // The index runs below zero only when no digit could take the carry, as in "99", which is "00"
    // by now and needs a 1 in front.
    if (i < 0)
        out.prepend(u'1');
    return out;
}

// Parameters of a header value "value; name=token; name=\"quoted\"", names lower-cased, the
// last occurrence winning.
QMap<QString, QString> headerParameters(QStringView s) {
    QMap<QString, QString> params;
    // Whatever stands before the first semicolon is skipped; with no semicolon there are no
    // parameters.
    qsizetype i = s.indexOf(u';');
    if (i < 0)
        return params;
    ++i;
    while (i < s.size()) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        const qsizetype nameStart = i;
        // A name also ends at a semicolon, so a parameter without "=" is kept with an empty value.
        while (i < s.size() && s[i] != u'=' && s[i] != u';')
            ++i;
        const QString name = s.mid(nameStart, i - nameStart).trimmed().toString().toLower();
        QString value;
        if (i < s.size() && s[i] == u'=') {
            ++i;
            while (i < s.size() && s[i].isSpace())
                ++i;
            if (i < s.size() && s[i] == u'"') {
                ++i;
                while (i < s.size() && s[i] != u'"') {
                    // A backslash is dropped and the character after it taken literally, so an
                    // escaped quote does not end the value. A semicolon inside the quotes is part
                    // of the value too.
                    if (s[i] == u'\\' && i + 1 < s.size())
                        ++i;
                    value.append(s[i++]);
                }
                if (i < s.size())
                    ++i;  // closing quote
                // Text between the closing quote and the next semicolon is ignored.
                while (i < s.size() && s[i] != u';')
                    ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < s.size() && s[i] != u';')
                    ++i;
                value = s.mid(valueStart, i - valueStart).trimmed().toString();
            }
        }
        if (!name.isEmpty())
            params.insert(name, value);
        // Each round stops at a semicolon or at the end; stepping over the semicolon is what lets
        // the loop move on.
        if (i < s.size() && s[i] == u';')
            ++i;
    }
    return params;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Negative, so that callers can tell a character that is no hex digit from the digit 0.
    return -1;
}

// Strict percent-decoding as UTF-8; nothing when an escape or the bytes are malformed.
std::optional<QString> percentDecodeUtf8(QStringView s) {
    // Bytes are collected first and decoded in one go, because one character may span several
    // escapes: "%C3%A9" is a single letter.
    QByteArray bytes;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype escape = s.indexOf(u'%', i);
        if (escape < 0) {
            bytes.append(s.mid(i).toUtf8());
            break;
        }
        bytes.append(s.mid(i, escape - i).toUtf8());
        // Both hex digits must lie inside the text: in "%4" the escape is at 0 and index 2 is
        // already past the end.
        if (escape + 2 >= s.size())
            return std::nullopt;
        const int hi = hexValue(s[escape + 1]);
        const int lo = hexValue(s[escape + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(hi * 16 + lo));
        i = escape + 3;
    }
    // Stateless makes a sequence cut off at the end an error instead of a remainder held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The result must be a QString here: decode() returns a lazy object, and the conversion is
    // what runs the decoder and sets the error flag tested next.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qint64 versionPart(const QString& part, const QString& version) {
    // Digits are checked by hand because toLongLong alone would also take a sign. An empty part
    // fails at once, and a number too large for 64 bits clears ok in the conversion; both end in
    // the throw, which shows the whole version.
    bool ok = !part.isEmpty();
    for (QChar c : part)
        ok = ok && c >= u'0' && c <= u'9';
    const qint64 value = ok ? part.toLongLong(&ok) : 0;
    if (!ok)
        throw std::invalid_argument(("Invalid version: " + version).toStdString());
    return value;
}

// Parts a version leaves out stay 0, so "1.2" compares equal to "1.2.0+0".
struct Version {
    qint64 major = 0, minor = 0, patch = 0, build = 0;
};

// "1.2.3+45" is cut at the plus, then at the dots, giving 1, 2, 3 and build 45. split() returns at
// least one part even for an empty text, so parts[0] exists; an empty part then throws, as does
// the empty build of "1.2.3+".
Version parseVersion(const QString& text) {
    const qsizetype plus = text.indexOf(u'+');
    const QString front = plus < 0 ? text : text.left(plus);
    const QStringList parts = front.split(u'.');
    Version v;
    v.major = versionPart(parts[0], text);
    if (parts.size() > 1)
        v.minor = versionPart(parts[1], text);
    if (parts.size() > 2)
        v.patch = versionPart(parts[2], text);
    if (plus >= 0)
        v.build = versionPart(text.mid(plus + 1), text);
    return v;
}

// A text that is not an address has an unknown protocol and so gives false.
bool isIPv4(const QString& address) {
    return QHostAddress(address).protocol() == QAbstractSocket::IPv4Protocol;
}

}  // namespace

bool NetworkInterfaceExt::includesIPv4(const NetworkInterfaceInfo& info) {
    return std::any_of(info.addresses.cbegin(), info.addresses.cend(), isIPv4);
}

bool NetworkInterfaceExt::isWifi(const NetworkInterfaceInfo& info) {
    const QString n = info.name.toLower();
    return n.contains(u"wlan") || n.contains(u"wi-fi") || n == u"en0" || n == u"eth0";
}

const Utils& utils() {
    // Built on the first call; C++ makes that initialisation happen once even when threads race
    // for it.
    static const Utils instance;
    return instance;
}

QString Utils::id() const {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    QString out = QString::number(micros);
    auto* random = QRandomGenerator::global();
    // The letters keep ids apart that are made within the same microsecond.
    for (int i = 0; i < 8; ++i)
        out.append(QChar(u'a' + random->bounded(26)));
    return out;
}

QString Utils::uuidV4() const {
    // QUuid draws 16 random bytes and sets the version and variant bits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString Utils::getOverwriteLabel(const QString& label) const {
    // Anchored at the end, so "Work(2) copy" has no number to raise and becomes "Work(2) copy(1)".
    static const QRegularExpression trailingNumber(QStringLiteral("\\(([0-9]+)\\)$"));
    const auto match = trailingNumber.match(label);
    if (!match.hasMatch())
        return label + QStringLiteral("(1)");
    return label.left(match.capturedStart()) + u'(' + incrementDecimal(match.capturedView(1)) +
           u')';
}

std::optional<QString> Utils::getFileNameForDisposition(const std::optional<QString>& value) const {
    if (!value)
        return std::nullopt;
    const auto params = headerParameters(*value);
    if (const auto it = params.constFind(QStringLiteral("filename*")); it != params.cend()) {
        // charset'language'encoded name; the language may be empty or not (UTF-8'en'name.yaml).
        const qsizetype charsetEnd = it->indexOf(u'\'');
        // In UTF-8''a%20b.yaml the quotes are at 5 and 6, and what follows them decodes to "a
        // b.yaml". With fewer than two quotes the plain name is tried instead.
        const qsizetype languageEnd = charsetEnd < 0 ? -1 : it->indexOf(u'\'', charsetEnd + 1);
        if (languageEnd >= 0) {
            // A malformed encoding falls back to the plain name rather than failing the update.
            if (auto decoded = percentDecodeUtf8(QStringView(*it).mid(languageEnd + 1)))
                return decoded;
        }
    }
    if (const auto it = params.constFind(QStringLiteral("filename")); it != params.cend()) {
        // Servers also percent-encode the plain name, as browsers expect; a name that does not
        // decode ("100%.yaml") is taken as it is.
        return percentDecodeUtf8(*it).value_or(*it);
    }
    return std::nullopt;
}

int Utils::compareVersions(const QString& a, const QString& b) const {
    const Version va = parseVersion(a);
    const Version vb = parseVersion(b);
    // Ordered by weight: the first pair that differs decides. Parts compare as numbers, so 1.10 is
    // newer than 1.9, and 1.0.0+2 is newer than 1.0.0.
    const qint64 pairs[][2] = {
        {va.major, vb.major}, {va.minor, vb.minor}, {va.patch, vb.patch}, {va.build, vb.build}};
    for (const auto& p : pairs) {
        if (p[0] != p[1])
            return p[0] < p[1] ? -1 : 1;
    }
    return 0;
}

std::optional<LocaleTag> Utils::getLocaleForString(const std::optional<QString>& text) const {
    if (!text)
        return std::nullopt;
    // Two parts are language and country, and the script comes in only with three: "zh_CN" against
    // "zh_Hans_CN". An empty text splits into one empty part and so gives a tag with an empty
    // language.
    const QStringList parts = text->split(u'_');
    switch (parts.size()) {
        case 1:
            return LocaleTag{parts[0], {}, {}};
        case 2:
            return LocaleTag{parts[0], {}, parts[1]};
        case 3:
            return LocaleTag{parts[0], parts[1], parts[2]};
        default:
            return std::nullopt;
    }
}

QString Utils::getBackupFileName() const {
    return kProductName + QStringLiteral("_backup_") + DateTimeExtension::show(scheduler().now()) +
           QStringLiteral(".zip");
}

QString Utils::logFile() const {
    return kProductName + u'_' + DateTimeExtension::show(scheduler().now()) +
           QStringLiteral(".log");
}

QString Utils::getTimeDifference(const QDateTime& time) const {
    // A time in the future (the clock was set back) counts as no time at all.
    const qint64 ms = std::max<qint64>(0, time.msecsTo(scheduler().now()));
    // Hours are not wrapped, minutes and seconds are: 3725000 ms gives 1, 62 % 60 = 2 and 3725 %
    // 60 = 5, shown as "01:02:05".
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 % 60;
    const qint64 seconds = ms / 1000 % 60;
    return getDateStringLast2(hours) + u':' + getDateStringLast2(minutes) + u':' +
           getDateStringLast2(seconds);
}

QString Utils::getDateStringLast2(qint64 n) const {
    // The zero in front pads single digits and is cut off again for longer numbers: 5 gives "05",
    // 42 gives "42", 123 gives "23".
    return (QStringLiteral("0") + QString::number(n)).right(2);
}

QString Utils::getTimeText(std::optional<qint64> ms) const {
    if (!ms)
        return QStringLiteral("00:00:00");
    const double s = static_cast<double>(*ms) / 1000.0;
    const double hours = std::floor(s / 3600);
    // Tested before formatting, since getDateStringLast2 would show 100 hours as "00".
    if (hours > 99)
        return QStringLiteral("99:59:59");
    const double minutes = std::floor(std::fmod(s / 60, 60));
    const double seconds = std::floor(std::fmod(s, 60));
    return getDateStringLast2(static_cast<qint64>(hours)) + u':' +
           getDateStringLast2(static_cast<qint64>(minutes)) + u':' +
           getDateStringLast2(static_cast<qint64>(seconds));
}

QString Utils::generateRandomString() const {
    static const QString ascii =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    auto* random = QRandomGenerator::global();
    // bounded(181) yields 0 to 180, hence 20 to 200 characters.
    const int length = 20 + random->bounded(181);
    QString out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        if (random->bounded(2) == 0) {
            out.append(ascii.at(random->bounded(static_cast<int>(ascii.size()))));
        } else {
            // The range ends at 0x9FA5, inside the basic plane, so one QChar holds each character
            // and length stays the true count.
            out.append(QChar(0x4E00 + random->bounded(20902)));
        }
    }
    return out;
}

QString Utils::pickLocalIpAddress(const QList<NetworkInterfaceInfo>& interfaces) {
    QList<NetworkInterfaceInfo> sorted = interfaces;
    using NetworkInterfaceExt::includesIPv4;
    using NetworkInterfaceExt::isWifi;
    // Being Wi-Fi outweighs having IPv4: an en0 with only IPv6 still comes before a wired
    // interface with IPv4. The stable sort leaves equals in the order the platform gave.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const bool wa = isWifi(a), wb = isWifi(b);
        if (wa != wb)
            return wa;
        return includesIPv4(a) && !includesIPv4(b);
    });
    for (const auto& i : sorted) {
        // A preferred interface without addresses must not win, so the search goes on to the next
        // one.
        if (i.addresses.isEmpty())
            continue;
        QStringList addresses = i.addresses;
        // Moves IPv4 addresses to the front and keeps the order otherwise, so an interface without
        // IPv4 yields its first address.
        std::stable_partition(addresses.begin(), addresses.end(), isIPv4);
        return addresses.first();
    }
    return QString();
}

QString Utils::getLocalIpAddress() const {
    // As the platform lists interfaces by default: no loopback, no link-local addresses.
    QList<NetworkInterfaceInfo> list;
    const auto all = QNetworkInterface::allInterfaces();
    for (const auto& iface : all) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkInterfaceInfo info{iface.name(), {}};
        for (const auto& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            info.addresses.append(ip.toString());
        }
        // An interface is added even when the filter left it no address; pickLocalIpAddress skips
        // it.
        list.append(info);
    }
    return pickLocalIpAddress(list);
}

QString PackageInfoExtension::ua(const QString& version) {
    return kProductName + QStringLiteral("/v") + version +
           QStringLiteral(" vivod-ivodo Platform/macos");
}

}  // namespace ostrune
