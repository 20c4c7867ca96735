/*
 * Vets addresses before a download, looks up response headers and shortens addresses for display.
 * parseDownloadUrl() relies on checkDownloadUrl(), and redact() applies safeText() to each address
 * in a longer text.
 */
#include "net/http_client.h"

#include <QRegularExpression>

#include "common/library_text.h"

namespace ostrune {

// Names match in any letter case. The loop goes on after a match in order to find a second one,
// which throws even if both values are equal; no match gives nullopt.
std::optional<QString> HttpResponse::header(const QByteArray& name) const {
    std::optional<QString> value;
    for (const auto& [key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (value) {
            throw HttpError(HttpError::Kind::badHeader,
                            QStringLiteral("The header \"%1\" came more than once")
                                .arg(QString::fromLatin1(name)));
        }
        // Header values are bytes; servers send file names as UTF-8 when they do not encode them.
        value = fromUtf8Text(text);
    }
    return value;
}

namespace HttpUrl {

void checkDownloadUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw HttpError(HttpError::Kind::badUrl,
                        QStringLiteral("Only http and https addresses can be downloaded"));
    }
    if (url.host().isEmpty()) {
        throw HttpError(HttpError::Kind::badUrl, QStringLiteral("The address has no host"));
    }
}

// Surrounding spaces are dropped first, since strict parsing does not repair a malformed address.
QUrl parseDownloadUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    checkDownloadUrl(url);
    return url;
}

// Keeps scheme, host and an explicit port; user info, path and query are left out because they can
// carry secrets.
QString safeText(const QUrl& url) {
    if (url.scheme().isEmpty() || url.host().isEmpty())
        return QStringLiteral("<address>");
    QUrl shown;
    shown.setScheme(url.scheme());
    shown.setHost(url.host());
    shown.setPort(url.port());
    return shown.toString();
}

QString redact(const QString& text) {
    // A match ends at white space, quotes or angle brackets, so a closing quote survives.
    static const QRegularExpression pattern(
        QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)"));
    QString result;
    qsizetype last = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += safeText(QUrl(match.captured()));
        last = match.capturedEnd();
    }
    // Copies the tail, or the whole text when nothing matched.
    result += QStringView(text).mid(last);
    return result;
}

}  // namespace HttpUrl

}  // namespace ostrune
