// The strict reader of the update manifest.

#include "models/ostrune_release.h"

#include <gtest/gtest.h>

#include "models/record_json.h"
#include "print.h"

namespace ostrune {
namespace {

// No slash at the end, because the cases append paths that start with one.
const std::string kSite = "https://release.ostrune.example";

// A manifest that reads; each case changes one part of it.
Json manifest(const std::string& version = "2.3.1+45") {
    return Json{
        {"project", "ostrune"},
        {"channel", "stable"},
        {"version", version},
        {"downloads",
         Json::array({{{"url", kSite + "/downloads/stable/" + version + "/app-macos-arm64.dmg"}}})},
        {"notes", "first\nsecond"},
    };
}

// Both arguments arrive by value, so a case gets its own altered manifest and a Json the caller
// still holds stays as it was. Assigning to the key replaces the whole list, so nothing of the
// official entry remains.
Json withDownloads(Json json, Json downloads) {
    json["downloads"] = std::move(downloads);
    return json;
}

// Sets the address and the version apart from each other, unlike manifest(), which builds the path
// from the version. That lets a case pair version 2.3.1-45 with a folder named 2.3.1+45.
Json withUrl(const std::string& url, const std::string& version = "2.3.1+45") {
    return withDownloads(manifest(version), Json::array({{{"url", url}}}));
}

// The reader's error text, or the version it read.
QString outcome(const Json& json) {
    // Folds both results into one text so that a single table can hold accepted and refused
    // manifests. The prefix keeps an error from passing for a version; an exception of another
    // type is not caught here and fails the test.
    try {
        return OstruneRelease::fromJson(json).version;
    } catch (const ReleaseFormatError& error) {
        return QStringLiteral("error: ") + QString::fromUtf8(error.what());
    }
}

TEST(OstruneReleaseTest, AddressesOfTheReleaseSite) {
    EXPECT_EQ(OstruneRelease::website().toString(), "https://release.ostrune.example/");
    EXPECT_EQ(OstruneRelease::manifest().toString(), "https://release.ostrune.example/latest.json");
}

TEST(OstruneReleaseTest, ReadsVersionAndNotes) {
    const OstruneRelease release = OstruneRelease::fromJson(manifest());
    EXPECT_EQ(release, (OstruneRelease{"2.3.1+45", "first\nsecond"}));

    Json plain = manifest();
    // Notes of the wrong type read as empty text, just as missing ones do; they do not fail the
    // read the way a wrong version does.
    plain["notes"] = Json::array({"not", "text"});
    EXPECT_EQ(OstruneRelease::fromJson(plain).notes, "");
    plain.erase("notes");
    EXPECT_EQ(OstruneRelease::fromJson(plain).notes, "");
}

// The download folder is compared with the version as the manifest spells it: 2.3.1-45 with a
// folder of that spelling is accepted and comes back as 2.3.1+45, while the same version with a
// folder 2.3.1+45 has no official artifact. Entries that do not match, even ones that are not
// objects, are passed over as long as one does.
TEST(OstruneReleaseTest, AcceptsOnlyAnOfficialManifest) {
    const QString identity = "error: Unexpected release identity";
    const QString badVersion = "error: Invalid Ostrune version";
    const QString noDownloads = "error: Release has no downloads";
    const QString noArtifact = "error: Release has no official Mac artifact";
    const std::string path = "/downloads/stable/2.3.1+45/app-macos-arm64.dmg";

    const struct {
        const char* name;
        Json json;
        QString expected;
    } cases[] = {
        {"official", manifest(), "2.3.1+45"},
        {"dash before the build, path as written", manifest("2.3.1-45"), "2.3.1+45"},
        {"not an object", Json::array({manifest()}), identity},
        {"another project", copyWith(manifest(), [](Json& j) { j["project"] = "other"; }),
         identity},
        {"beta channel", copyWith(manifest(), [](Json& j) { j["channel"] = "beta"; }), identity},
        {"identity checked before the version",
         copyWith(manifest("x"), [](Json& j) { j.erase("channel"); }), identity},
        {"no build number", manifest("2.3.1"), badVersion},
        {"a letter first", manifest("v2.3.1+45"), badVersion},
        {"a line break after it", manifest("2.3.1+45\n"), badVersion},
        {"not a text", copyWith(manifest(), [](Json& j) { j["version"] = 2; }), badVersion},
        {"empty downloads", withDownloads(manifest(), Json::array()), noDownloads},
        {"downloads not a list", withDownloads(manifest(), Json::object()), noDownloads},
        {"downloads of strings and numbers",
         withDownloads(manifest(), Json::array({kSite + path, 3})), noArtifact},
        {"another host", withUrl("https://mirror.example" + path), noArtifact},
        {"over http", withUrl("http://release.ostrune.example" + path), noArtifact},
        {"port 8443", withUrl("https://release.ostrune.example:8443" + path), noArtifact},
        {"port 443 written out", withUrl("https://release.ostrune.example:443" + path), "2.3.1+45"},
        {"user information", withUrl("https://user:pw@release.ostrune.example" + path), noArtifact},
        {"relative to the site", withUrl("downloads/stable/2.3.1+45/app-macos-arm64.dmg"),
         "2.3.1+45"},
        {"host-relative elsewhere", withUrl("//mirror.example" + path), noArtifact},
        {"dots that leave the version's folder",
         withUrl(kSite + "/downloads/stable/2.3.1+45/../2.0.0+1/app-macos-arm64.dmg"), noArtifact},
        {"another platform", withUrl(kSite + "/downloads/stable/2.3.1+45/app-windows.exe"),
         noArtifact},
        {"folder of the replaced version",
         withUrl(kSite + "/downloads/stable/2.3.1+45/app-macos-arm64.dmg", "2.3.1-45"), noArtifact},
        {"url not a text", withDownloads(manifest(), Json::array({{{"url", 1}}})), noArtifact},
        {"one official entry among others",
         withDownloads(manifest(),
                       Json::array({"x", {{"url", "http://a.example/"}}, {{"url", kSite + path}}})),
         "2.3.1+45"},
    };
    // A failure carries the name of its case, and EXPECT_EQ lets the loop go on to the remaining
    // ones.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.json), c.expected) << c.name;
}

}  // namespace
}  // namespace ostrune
