/*
 * Converts settings of the oldest form into MigrationData: the settings under their new keys, plus
 * separate records for scripts, rules, their links and profiles. Text ids become numbers on the
 * way, and script and profile files are written under names made from those numbers. Conversion
 * works through its own copy of the map in a fixed order, because later steps look up ids that
 * earlier steps drew from the shared IdMap. A value of the wrong type in a list entry ends the run
 * with an exception; files written until then stay.
 */
#include "storage/old_to_now.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QtEndian>
#include <span>

#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/scheduler.h"
#include "common/snowflake.h"
#include "common/worker_task.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// The value under key, none when it is absent or null.
Json* present(Json& object, const char* key) {
    // The pointer leads into object itself, so it may dangle once a key is added to object.
    // Callers copy the value first or finish with it before adding.
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void typeError(const QString& where, const char* expected, const Json& found) {
    throw OldSettingsError((QStringLiteral("Old settings: ") + where +
                            QStringLiteral(": expected ") + QLatin1String(expected) +
                            QStringLiteral(", found ") + detail::jsonTypeName(found))
                               .toStdString());
}

Json& expectObject(Json& value, const QString& where) {
    if (!value.is_object())
        typeError(where, "an object", value);
    return value;
}

// The entries of the list under key, none when it is absent; anything else than a list is a
// type error.
std::span<Json> entries(Json& object, const char* key, const QString& where) {
    // A null list counts as absent. The span views the array's own storage: changes to an entry
    // change the settings map, and the array must not grow or shrink while the span is in use.
    Json* list = present(object, key);
    if (!list)
        return {};
    if (!list->is_array())
        typeError(where, "a list", *list);
    auto& array = list->get_ref<Json::array_t&>();
    return {array.data(), array.size()};
}

QString textOf(const Json& value, const QString& where) {
    if (!value.is_string())
        typeError(where, "a text", value);
    return fromStdString(value.get<std::string>());
}

// An old id becomes part of a file name: it must name a file inside the folder.
void checkPlainName(const QString& id, const QString& where) {
    // Without this, an id such as "a/b" would make profiles/a/b.yaml, a path in another folder.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") ||
        id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) ||
        id.contains(QChar(u'\0')))
        throw OldSettingsError(
            (QStringLiteral("Old settings: ") + where + QStringLiteral(": not a plain name"))
                .toStdString());
}

// Builds the place named in error messages: list "rules" with index 2 gives "rules[2]".
QString at(const QString& list, qsizetype index, const char* key = nullptr) {
    QString where = list + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (key)
        where += QLatin1Char('.') + QLatin1String(key);
    return where;
}

// Laid out like drawn ids but with worker 0, so they never meet an id the generator draws
// (worker 1). The start comes from a digest of the whole map and lies within 2024 and 2025;
// ids rise by one step per new old id, so the records keep their listed order.
class IdMap {
public:
    explicit IdMap(const Json& map) {
        // The same settings give the same digest and so the same ids. A conversion repeated after
        // a failure therefore arrives at the same file names and record ids instead of a second
        // set.
        const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(map.dump()),
                                                           QCryptographicHash::Sha256);
        const quint64 seed = qFromBigEndian<quint64>(digest.constData());
        // 730 days are 63,072,000,000 ms, so the start lies between 1 and that number, both
        // included.
        constexpr quint64 span = 2ull * 365 * 24 * 3600 * 1000;
        // Never 0: no id may be 0.
        _startMillis = 1 + static_cast<qint64>(seed % span);
    }

    // Gives each distinct text one number, whatever kind of entry it comes from: scripts, rules
    // and profiles share this map. A repeated text returns its first number and uses up no step.
    qint64 newId(const QString& oldId) {
        const auto it = _ids.constFind(oldId);
        if (it != _ids.constEnd())
            return *it;
        const qint64 step = _count++;
        // The low bits count up within one millisecond, and the overflow goes into the time. Were
        // the mask 4095, steps 0 to 4095 would share the start millisecond, and step 4096 would
        // take the next one with sequence 0.
        const qint64 millis = _startMillis + step / (Snowflake::sequenceMask + 1);
        const qint64 id = (millis << Snowflake::timestampShift) | (step & Snowflake::sequenceMask);
        _ids.insert(oldId, id);
        return id;
    }

    // Looks up without drawing: an id not yet passed to newId, or one that is no text, gives none.
    // References must therefore be resolved after the entries they point to.
    std::optional<qint64> knownId(const Json& oldId) const {
        if (!oldId.is_string())
            return std::nullopt;
        const auto it = _ids.constFind(fromStdString(oldId.get<std::string>()));
        if (it == _ids.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, qint64> _ids;
    qint64 _startMillis = 0;
    qint64 _count = 0;
};

// Good for one run: the ids and records pile up in the members, and run moves the result out.
class Conversion {
public:
    Conversion(const Json& map, QString sourceRoot, QString targetRoot, QDateTime now)
        : _ids(map),
          _source(std::move(sourceRoot)),
          _target(std::move(targetRoot)),
          _now(std::move(now)) {}

    MigrationData run(Json map) {
        // The order matters. Scripts and global rules come before profiles, which refer to both by
        // old id, and the current profile comes last, as it needs the ids of the converted
        // profiles. The config map is built after all of them, so it carries the replaced ids and
        // the new keys; the old keys stay beside them.
        expectObject(map, QStringLiteral("settings"));
        convertSettingsKeys(map);
        convertScripts(map);
        convertGlobalRules(map);
        convertProfiles(map);
        convertCurrentProfile(map);
        QMap<QString, JsonValue> configMap;
        for (auto it = map.begin(); it != map.end(); ++it)
            configMap.insert(fromStdString(it.key()), JsonValue(it.value()));
        _data.configMap = std::move(configMap);
        return std::move(_data);
    }

private:
    // Each new key is set only from an old key that is there, so the settings of the current
    // form pass through unchanged. Values are copied before a key is added: adding may move the
    // values of the same object.
    void convertSettingsKeys(Json& map) {
        // Must run before the vpnProps step below, which carries the value on. With
        // isAccessControl true and a vpnProps object present, the result is
        // vpnProps.accessControlProps with enable true. Without isAccessControl, enable becomes
        // null.
        if (Json* found = present(map, "accessControl")) {
            Json accessControl = expectObject(*found, QStringLiteral("accessControl"));
            accessControl["enable"] = map.value("isAccessControl", Json());
            map["accessControl"] = accessControl;
            if (Json* vpn = present(map, "vpnProps"))
                expectObject(*vpn, QStringLiteral("vpnProps"))["accessControl"] =
                    std::move(accessControl);
        }
        if (Json* vpn = present(map, "vpnProps")) {
            Json& vpnProps = expectObject(*vpn, QStringLiteral("vpnProps"));
            // This is either the value just placed here from the top level or, when there was
            // none, the one vpnProps already had.
            if (Json* found = present(vpnProps, "accessControl")) {
                Json accessControl = *found;
                vpnProps["accessControlProps"] = std::move(accessControl);
            }
        }
        if (Json* found = present(map, "dav")) {
            Json dav = *found;
            map["davProps"] = std::move(dav);
        }
        if (Json* found = present(map, "appSetting")) {
            Json appSetting = expectObject(*found, QStringLiteral("appSetting"));
            // The strategy is stored under its new name inside the object, null when the old name
            // is missing, before the object is copied to appSettingProps.
            appSetting["restoreStrategy"] = appSetting.value("recoveryStrategy", Json());
            map["appSetting"] = appSetting;
            map["appSettingProps"] = std::move(appSetting);
        }
        if (Json* found = present(map, "proxiesStyle")) {
            Json proxiesStyle = *found;
            map["proxiesStyleProps"] = std::move(proxiesStyle);
        }
    }

    void convertScripts(Json& map) {
        QString where = QStringLiteral("scripts");
        std::span<Json> scripts = entries(map, "scripts", where);
        // An absent or empty top-level list falls back to scriptProps.scripts; where changes along
        // with it, so errors name the list really read. A scriptProps that is no object is passed
        // over without an error.
        if (scripts.empty()) {
            if (Json* props = present(map, "scriptProps"); props && props->is_object()) {
                where = QStringLiteral("scriptProps.scripts");
                scripts = entries(*props, "scripts", where);
            }
        }
        qsizetype index = 0;
        for (Json& entry : scripts) {
            const QString item = at(where, index++);
            expectObject(entry, item);
            const Json* id = present(entry, "id");
            const Json* content = present(entry, "content");
            const Json* label = present(entry, "label");
            // An incomplete script is skipped without drawing an id, while a field that is there
            // with the wrong type ends the conversion. The index has already moved on, so later
            // messages still count the skipped entry.
            if (!id || !content || !label)
                continue;
            // All three texts are read before the file is written, so a wrong type in one of them
            // leaves no file for this script.
            const qint64 newId = _ids.newId(textOf(*id, item + QStringLiteral(".id")));
            const QString text = textOf(*content, item + QStringLiteral(".content"));
            const QString name = textOf(*label, item + QStringLiteral(".label"));
            FileExt::safeWriteAsString(
                QDir(_target).filePath(QStringLiteral("scripts/%1.js").arg(newId)), text);
            _data.scripts.append(Script{newId, name, _now});
        }
    }

    // A rule entry of the old lists: {"id": text, "value": rule line}. Gets its new id.
    qint64 convertRule(Json& entry, const QString& item) {
        // Appends the rule to the records and returns its new id; linking it is left to the
        // caller. A missing id is read as null and fails as "expected a text", unlike a script
        // without an id, which is skipped. A missing value is parsed as an empty line.
        expectObject(entry, item);
        const qint64 id =
            _ids.newId(textOf(entry.value("id", Json()), item + QStringLiteral(".id")));
        entry["id"] = id;
        const Json* value = present(entry, "value");
        const QString line = value ? textOf(*value, item + QStringLiteral(".value")) : QString();
        // Stored rows hold listed types only: an unknown one stays DOMAIN, as it always was here.
        _data.rules.append(RuleExt::listedForm(Rule::parse(line, id)));
        return id;
    }

    void convertGlobalRules(Json& map) {
        qsizetype index = 0;
        for (Json& entry : entries(map, "rules", QStringLiteral("rules"))) {
            const qint64 id = convertRule(entry, at(QStringLiteral("rules"), index++));
            // A global rule's link names neither a profile nor a scene.
            _data.links.append(ProfileRuleLink{std::nullopt, id, std::nullopt, std::nullopt});
        }
    }

    void convertProfiles(Json& map) {
        qsizetype index = 0;
        for (Json& entry : entries(map, "profiles", QStringLiteral("profiles"))) {
            const QString item = at(QStringLiteral("profiles"), index++);
            expectObject(entry, item);
            const Json* oldIdValue = present(entry, "id");
            // A profile without a text id gives no record and no file, but its entry stays in the
            // settings map as it was.
            if (!oldIdValue || !oldIdValue->is_string())
                continue;
            const QString oldId = fromStdString(oldIdValue->get<std::string>());
            checkPlainName(oldId, item + QStringLiteral(".id"));
            const qint64 id = _ids.newId(oldId);
            entry["id"] = id;
            // Has to come before Profile::fromJson below, which reads the entry with the scriptId
            // and overwriteType set here.
            if (Json* overwrite = present(entry, "overwrite"))
                convertOverwrite(entry, *overwrite, id, item + QStringLiteral(".overwrite"));
            FileExt::safeCopy(QDir(_source).filePath(QStringLiteral("profiles/%1.yaml").arg(oldId)),
                              QDir(_target).filePath(QStringLiteral("profiles/%1.yaml").arg(id)));
            try {
                _data.profiles.append(Profile::fromJson(entry));
            } catch (JsonReadError& error) {
                // The index was already raised when item was built, so index - 1 is this entry.
                // The path grows from the inside out: index first, then the list's key.
                error.prependIndex(index - 1);
                error.prependKey("profiles");
                throw;
            }
            _profileIds.insert(oldId, id);
        }
    }

    // overwrite lies inside entry; the keys set on entry come last, as they may move it.
    void convertOverwrite(Json& entry, Json& overwrite, qint64 profileId, const QString& where) {
        expectObject(overwrite, where);
        if (Json* standard = present(overwrite, "standardOverwrite");
            standard && standard->is_object()) {
            const QString added = where + QStringLiteral(".standardOverwrite.addedRules");
            qsizetype index = 0;
            for (Json& rule : entries(*standard, "addedRules", added)) {
                const qint64 ruleId = convertRule(rule, at(added, index++));
                _data.links.append(
                    ProfileRuleLink{profileId, ruleId, RuleScene::added, std::nullopt});
            }
            if (Json* disabled = present(*standard, "disabledRuleIds");
                disabled && disabled->is_array()) {
                // Runs after the added rules, so a profile can disable its own as well as global
                // ones. Ids not met so far are dropped, as there is no rule to link.
                for (const Json& oldId : *disabled) {
                    if (const auto ruleId = _ids.knownId(oldId))
                        _data.links.append(
                            ProfileRuleLink{profileId, *ruleId, RuleScene::disabled, std::nullopt});
                }
            }
        }
        // Three cases: without a scriptOverwrite object the entry's scriptId is left alone, with a
        // known script it becomes the new number, and with an unknown one it becomes null.
        std::optional<Json> scriptId;
        if (Json* script = present(overwrite, "scriptOverwrite"); script && script->is_object()) {
            const auto known = _ids.knownId(script->value("scriptId", Json()));
            scriptId = known ? Json(*known) : Json();
        }
        // Copied out first, because setting scriptId on entry may move overwrite. A missing type
        // gives a null overwriteType.
        Json type = overwrite.value("type", Json());
        if (scriptId)
            entry["scriptId"] = std::move(*scriptId);
        entry["overwriteType"] = std::move(type);
    }

    // Only an old text id is replaced; an id of the current form stays.
    void convertCurrentProfile(Json& map) {
        Json* current = present(map, "currentProfileId");
        if (!current || !current->is_string())
            return;
        // Searches the converted profiles only, not the shared ids, so the id of a script or rule
        // cannot pass for a profile. An unknown id becomes null, meaning no current profile.
        const auto it = _profileIds.constFind(fromStdString(current->get<std::string>()));
        map["currentProfileId"] = it == _profileIds.constEnd() ? Json() : Json(*it);
    }

    IdMap _ids;
    QString _source;
    QString _target;
    QDateTime _now;
    // Old text id to new number, for profiles that were converted.
    QHash<QString, qint64> _profileIds;
    MigrationData _data;
};

}  // namespace

MigrationData _oldToNowTask(const Json& map, const QString& sourceRoot, const QString& targetRoot,
                            const QDateTime& now) {
    // The ids are derived from the map as given, while run changes a copy of its own; the caller's
    // map stays as it was.
    return Conversion(map, sourceRoot, targetRoot, now).run(map);
}

QCoro::Task<MigrationData> oldToNowTask(JsonValue map) {
    // The folder and the time are taken before the work is handed over, so the worker uses
    // captured values only. One folder is both source and target, and every record of the run
    // carries the same time.
    const QString home = appPath().homeDirPath();
    const QDateTime now = scheduler().now();
    return runOnWorker(
        [map = std::move(map), home, now] { return _oldToNowTask(map.json(), home, home, now); });
}

}  // namespace ostrune
