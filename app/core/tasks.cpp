/*
 * Builds the sorted group list, converts JSON, YAML and logs, and finds files whose id is no
 * longer known. The coroutines ending in Task move their inputs into a job for runOnWorker() and
 * await it, while the functions with plain results do the work on whichever thread calls them.
 * Finding orphans takes two steps: shakingProfileTask() lists candidates from the folders, and
 * stillOrphaned() filters such a list again by the id sets it is given. Neither step deletes
 * anything.
 */
#include "core/tasks.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "common/app_path.h"
#include "common/async.h"
#include "common/json_limits.h"
#include "common/library_text.h"
#include "common/worker_task.h"
#include "common/yaml.h"
#include "enum/enum_ext.h"
#include "models/proxy_compute.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// Completes the sentence of the error in _decodeJSON(). The last return serves JsonKind::any,
// which isKind() accepts for every value, so that error does not show it.
const char* kindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::object:
            return "an object";
        case JsonKind::array:
            return "an array";
        case JsonKind::string:
            return "a text";
        case JsonKind::any:
            break;
    }
    return "a value";
}

bool isKind(const Json& value, JsonKind kind) {
    switch (kind) {
        case JsonKind::object:
            return value.is_object();
        case JsonKind::array:
            return value.is_array();
        case JsonKind::string:
            return value.is_string();
        case JsonKind::any:
            break;
    }
    return true;
}

Json _decodeJSON(const QString& text, JsonKind expected) {
    const std::string utf8 = text.toStdString();
    // Runs on the raw text, before the parser builds nested values from it.
    checkJsonDepth(utf8);
    Json value = Json::parse(utf8);
    // Valid JSON of the wrong shape fails here instead of in the caller: [1] with an object
    // expected throws an error ending in "is not an object".
    if (!isKind(value, expected)) {
        throw std::runtime_error(
            QStringLiteral("type '%1' is not %2")
                .arg(detail::jsonTypeName(value), QLatin1String(kindName(expected)))
                .toStdString());
    }
    return value;
}

// Regular files of dir whose base name (without the last extension) is no id of ids. A missing
// folder (or something else in its place) holds none; links and sub-folders are never
// candidates.
void scanOrphans(const QString& dirPath, const QSet<qint64>& ids, const QDateTime& startedAt,
                 QStringList& out) {
    const QFileInfo info(dirPath);
    if (!info.isDir())
        return;
    // QDir returns an empty list for a folder it cannot read, which would look like a folder
    // without orphans; throwing keeps the two apart.
    if (!info.isReadable() || !info.isExecutable())
        throw std::runtime_error(
            QStringLiteral("Cannot list the directory %1").arg(dirPath).toStdString());
    const QDir dir(dirPath);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // isFile() follows links, so a link to a regular file needs its own test.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        // A file written since startedAt may belong to an id that is not in the set yet, so it is
        // left out; an equal time counts as too new.
        if (entry.lastModified() >= startedAt)
            continue;
        bool ok = false;
        // 42.yaml gives id 42 and is kept if 42 is known. 42.tmp.yaml has the base name 42.tmp,
        // which is no number, so it is listed whatever the ids are.
        const qint64 id = entry.completeBaseName().toLongLong(&ok);
        if (!ok || !ids.contains(id))
            out << entry.absoluteFilePath();
    }
}

}  // namespace

// ---- Groups ----

QList<Group> _toGroupsTask(const ComputeGroupsState& state) {
    const auto& proxies = state.proxiesData.proxies;
    if (proxies.isEmpty())
        return {};
    const QStringList groupTypes = GroupTypeExtension::valueList();
    QList<Group> groups;
    // This list sets the order of the groups; a name without an object entry, or whose type is not
    // a known group type, is skipped.
    for (const QString& name : state.proxiesData.all) {
        const auto entry = proxies.constFind(name);
        if (entry == proxies.cend() || !entry->json().is_object())
            continue;
        // A copy, because its "all" is overwritten below while other groups may still look up the
        // original entry.
        Json group = entry->json();
        const auto type = group.find("type");
        if (type == group.end() || !type->is_string() ||
            !groupTypes.contains(fromStdString(type->get<std::string>())))
            continue;
        // Members by their own entries, in the same order; members without one are left out.
        Json members = Json::array();
        // With "all" holding A, X and B and no entry for X, members becomes the entries of A and
        // B. A missing or malformed "all" leaves it empty.
        const auto all = group.find("all");
        if (all != group.end() && all->is_array()) {
            for (const Json& member : *all) {
                if (!member.is_string())
                    continue;
                const auto memberEntry =
                    proxies.constFind(fromStdString(member.get<std::string>()));
                if (memberEntry != proxies.cend())
                    members.push_back(memberEntry->json());
            }
        }
        // Names give way to whole entries here, so that Group::fromJson() gets the members' data.
        group["all"] = std::move(members);
        groups.append(Group::fromJson(group));
    }
    return computeSort(state.defaultTestUrl, state.delayMap, groups, state.selectedMap,
                       state.sortType);
}

// The state is taken by value and moved into the job, so the worker does not depend on the
// caller's object.
QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state) {
    // GCC 12 mishandles a capturing lambda inside a co_await expression: build the task first.
    auto job = runOnWorker([state = std::move(state)] { return _toGroupsTask(state); });
    co_return co_await std::move(job);
}

// ---- JSON, YAML and logs ----

QCoro::Task<Json> decodeJSONTask(QString text, JsonKind expected) {
    auto job =
        runOnWorker([text = std::move(text), expected] { return _decodeJSON(text, expected); });
    co_return co_await std::move(job);
}

QCoro::Task<Json> StringExtension::commonToJSON(QString text, JsonKind expected) {
    // Counts UTF-16 units, not bytes. Shorter text is decoded on the calling thread, sparing the
    // trip to a worker; text of exactly the limit goes to one.
    if (text.size() < kLargeMessageChars)
        co_return _decodeJSON(text, expected);
    co_return co_await decodeJSONTask(std::move(text), expected);
}

QCoro::Task<QString> encodeYamlTask(Json value) {
    auto job = runOnWorker([value = std::move(value)] { return fromUtf8Text(yaml.encode(value)); });
    co_return co_await std::move(job);
}

QString _encodeLogsTask(const QList<Log>& logs) {
    QStringList lines;
    lines.reserve(logs.size());
    for (const Log& log : logs)
        lines << toString(log);
    // The separator stands between entries, so there is no newline at the end, and an empty list
    // gives an empty text.
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> encodeLogsTask(QList<Log> logs) {
    auto job = runOnWorker([logs = std::move(logs)] { return _encodeLogsTask(logs); });
    co_return co_await std::move(job);
}

// ---- Orphaned files ----

QStringList _shakingProfileTask(const QString& profilesPath, const QString& providersPath,
                                const QString& scriptsPath, const QSet<qint64>& profileIds,
                                const QSet<qint64>& scriptIds, const QDateTime& startedAt) {
    QStringList orphans;
    scanOrphans(profilesPath, profileIds, startedAt, orphans);
    // Provider files are matched by profile id as well. If one of the three scans throws, the
    // whole call fails and no partial list is returned.
    scanOrphans(providersPath, profileIds, startedAt, orphans);
    scanOrphans(scriptsPath, scriptIds, startedAt, orphans);
    return orphans;
}

QStringList _stillOrphaned(const QStringList& orphans, const QString& scriptsPath,
                           const QSet<qint64>& profileIds, const QSet<qint64>& scriptIds) {
    const QString scriptsDir = QDir::cleanPath(scriptsPath);
    QStringList out;
    for (const QString& path : orphans) {
        const QFileInfo info(path);
        // The folder decides which id set applies, since a script and a profile may share a
        // number. Cleaning both paths makes /d/scripts/ and /d/scripts compare equal.
        const bool isScript = QDir::cleanPath(info.absolutePath()) == scriptsDir;
        bool ok = false;
        const qint64 id = info.completeBaseName().toLongLong(&ok);
        // A name that is no number stays in the list, as in scanOrphans(). The file's time and
        // existence are not checked again.
        if (ok && (isScript ? scriptIds : profileIds).contains(id))
            continue;
        out << path;
    }
    return out;
}

// Runs on the calling thread and reads the scripts folder from appPath() at the time of the call.
QStringList stillOrphaned(const QStringList& orphans, const QSet<qint64>& profileIds,
                          const QSet<qint64>& scriptIds) {
    return _stillOrphaned(orphans, appPath().scriptsDirPath(), profileIds, scriptIds);
}

// startedAt should be no later than the moment the id sets were read: a file created between the
// two would be older than startedAt, missing from the sets, and therefore listed.
QCoro::Task<QStringList> shakingProfileTask(QSet<qint64> profileIds, QSet<qint64> scriptIds,
                                            QDateTime startedAt) {
    // The paths are read here; the worker gets them as plain texts.
    const AppPath& paths = appPath();
    auto job = runOnWorker([profiles = paths.profilesPath(),
                            providers = paths.getProvidersRootPath(),
                            scripts = paths.scriptsDirPath(), profileIds = std::move(profileIds),
                            scriptIds = std::move(scriptIds), startedAt] {
        return _shakingProfileTask(profiles, providers, scripts, profileIds, scriptIds, startedAt);
    });
    co_return co_await std::move(job);
}

}  // namespace ostrune
