/*
 * Builds the release site's URLs and turns its manifest into a release, refusing one that fails a
 * check. fromJson checks identity, version and downloads in that order, so the first failure
 * decides the error text. A missing or mistyped string comes back from stringAt as null and fails
 * the check that needs it; only the notes may be absent.
 */
#include "models/ostrune_release.h"

#include <QRegularExpression>

#include "models/record_json.h"
#include "models/service_addresses.h"

namespace ostrune {

namespace {

// The pointer refers into json itself, so it must not outlive it.
const std::string* stringAt(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool isOfficialArtifact(const Json& entry, const QString& manifestVersion) {
    const std::string* text = stringAt(entry, "url");
    if (!text)
        return false;
    const QUrl site = OstruneRelease::website();
    // Resolving against the site lets the manifest give a relative path as well as a full URL; the
    // checks below see the absolute result in both cases.
    const QUrl url = site.resolved(QUrl(fromStdString(*text)));
    const QString path = url.path();
    // port(443) yields 443 when the URL names no port, so an explicit ":443" and no port both
    // pass. The slash after the version keeps 1.2.3+4 from matching the folder of 1.2.3+45.
    return url.isValid() && url.scheme() == QLatin1String("https") && url.host() == site.host() &&
           url.port(443) == 443 && url.userInfo().isEmpty() &&
           path.startsWith(QStringLiteral("/downloads/stable/") + manifestVersion + u'/') &&
           path.endsWith(QLatin1String("-macos-arm64.dmg"));
}

}  // namespace

QUrl OstruneRelease::website() {
    return QUrl(QString::fromLatin1(ServiceAddresses::kReleaseSite));
}

QUrl OstruneRelease::manifest() {
    return website().resolved(QUrl(QStringLiteral("latest.json")));
}

OstruneRelease OstruneRelease::fromJson(const Json& json) {
    if (!json.is_object())
        throw ReleaseFormatError(QStringLiteral("Unexpected release identity"));

    const std::string* project = stringAt(json, "project");
    const std::string* channel = stringAt(json, "channel");
    if (!project || *project != "ostrune" || !channel || *channel != "stable")
        throw ReleaseFormatError(QStringLiteral("Unexpected release identity"));

    // ASCII digits only, and nothing after the build number, not even a line break.
    static const QRegularExpression versionPattern(
        QStringLiteral(R"(\A[0-9]+\.[0-9]+\.[0-9]+[-+][0-9]+\z)"));
    const std::string* versionText = stringAt(json, "version");
    const QString version = versionText ? fromStdString(*versionText) : QString();
    if (!versionText || !versionPattern.match(version).hasMatch())
        throw ReleaseFormatError(QStringLiteral("Invalid Ostrune version"));

    const auto downloads = json.find("downloads");
    if (downloads == json.end() || !downloads->is_array() || downloads->empty())
        throw ReleaseFormatError(QStringLiteral("Release has no downloads"));

    bool official = false;
    for (const Json& entry : *downloads) {
        // The version goes in as the manifest spells it, so a release "1.2.3-45" must lie under
        // "/downloads/stable/1.2.3-45/". One matching entry is enough; others are ignored.
        if (entry.is_object() && isOfficialArtifact(entry, version)) {
            official = true;
            break;
        }
    }
    if (!official)
        throw ReleaseFormatError(QStringLiteral("Release has no official Mac artifact"));

    OstruneRelease release;
    release.version = version;
    // The pattern allows a single separator before the build number, so the first dash is the only
    // one: "1.2.3-45" is stored as "1.2.3+45".
    const qsizetype dash = version.indexOf(u'-');
    if (dash >= 0)
        release.version[dash] = u'+';
    const std::string* notes = stringAt(json, "notes");
    release.notes = notes ? fromStdString(*notes) : QString();
    return release;
}

}  // namespace ostrune
