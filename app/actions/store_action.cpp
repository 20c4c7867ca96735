#include "actions/store_action.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <stdexcept>

#include "actions/system_action.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/error_text.h"
#include "core/core_controller.h"
#include "core/tasks.h"
#include "database/database.h"
#include "providers/database_lists.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "storage/preferences.h"

namespace ostrune {

namespace {

QCoro::Task<> writeSettingsNow(Config config) {
    auto saving = preferences().saveConfig(std::move(config));
    co_await std::move(saving);
}

// One delete of shakingStore; a refusal is kept, the first one wins.
QCoro::Task<> shakeOneFile(CoreController* core, QString path,
                           std::shared_ptr<std::optional<QString>> refusal,
                           std::shared_ptr<int> left, Completer<Unit> allDone) {
    try {
        auto deleting = core->deleteFile(path);
        const std::optional<QString> reply = co_await std::move(deleting);
        if (reply && !refusal->has_value())
            *refusal = *reply;
    } catch (...) {
        if (!refusal->has_value())
            *refusal = errorText(std::current_exception());
    }
    if (--*left == 0)
        allDone.complete(Unit{});
}

// Removes everything below dir, deepest first, never following a link (a link goes, its target
// stays). What could not be removed is listed, deepest first.
void clearFolderEntries(const QString& dir, QStringList& leftOver) {
    const QFileInfoList entries = QDir(dir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            if (!QFile::remove(path))
                leftOver << path;
        } else if (entry.isDir()) {
            clearFolderEntries(path, leftOver);
            if (!QDir().rmdir(path))
                leftOver << path;
        } else if (!QFile::remove(path)) {
            leftOver << path;
        }
    }
}

bool pathIsInsideFolder(const QString& path, const QString& folder) {
    const QString base = QDir::cleanPath(folder) + u'/';
    return QDir::cleanPath(path).startsWith(base);
}

}  // namespace

void StoreAction::savePreferencesDebounce() {
    const rx::Ref r = ref();
    const std::shared_ptr<StoreAction> self = r.read(storeActionProvider.notifier());
    debouncer().call(FunctionTag::savePreferences, [self, r] {
        if (self->mounted())
            detach(writeSettingsNow(r.read(configProvider)), QStringLiteral("savePreferences"));
    });
}

QCoro::Task<> StoreAction::savePendingPreferences() {
    if (debouncer().isPending(FunctionTag::savePreferences)) {
        debouncer().cancel(FunctionTag::savePreferences);
        co_await writeSettingsNow(ref().read(configProvider));
        co_return;
    }
    // The debounce may have fired already: its write must land before the process ends.
    co_await preferences().settled();
}

namespace {

struct OwnerIds {
    QSet<qint64> profiles;
    QSet<qint64> scripts;
};

QCoro::Task<OwnerIds> ownerIds(rx::Ref r) {
    OwnerIds ids;
    for (const Profile& profile : r.read(profilesProvider))
        ids.profiles.insert(profile.id);
    // The stored scripts: the list the screens show is that table once it has loaded.
    Database* db = r.read(databaseProvider);
    auto loading = db->scriptsDao.query().get();
    for (const Script& script : co_await std::move(loading))
        ids.scripts.insert(script.id);
    co_return ids;
}

}  // namespace

QCoro::Task<> StoreAction::shakingStore() {
    const rx::Ref r = ref();
    // A profile or script saved from now on writes its file before its row exists: the scan
    // leaves newer files alone, and the owners are read again before anything goes.
    const QDateTime startedAt = QDateTime::currentDateTime();
    auto reading = ownerIds(r);
    OwnerIds before = co_await std::move(reading);
    auto scanning =
        shakingProfileTask(std::move(before.profiles), std::move(before.scripts), startedAt);
    const QStringList found = co_await std::move(scanning);
    if (found.isEmpty())
        co_return;
    auto rereading = ownerIds(r);
    const OwnerIds now = co_await std::move(rereading);
    const QStringList orphans = stillOrphaned(found, now.profiles, now.scripts);
    if (orphans.isEmpty())
        co_return;
    CoreController* core = r.read(coreControllerProvider);
    auto refusal = std::make_shared<std::optional<QString>>();
    auto left = std::make_shared<int>(static_cast<int>(orphans.size()));
    Completer<Unit> allDone;
    for (const QString& path : orphans)
        detach(shakeOneFile(core, path, refusal, left, allDone), QStringLiteral("deleteFile"));
    co_await allDone.future();
    if (refusal->has_value())
        throw std::runtime_error(refusal->value().toStdString());
}

QCoro::Task<> StoreAction::handleClear() {
    const rx::Ref r = ref();
    // A save armed before the clear must not write the settings back.
    debouncer().cancel(FunctionTag::savePreferences);
    Preferences& prefs = preferences();
    auto clearing = prefs.clearPreferences();
    co_await std::move(clearing);
    auto forgetting = prefs.removeDavPassword();
    co_await std::move(forgetting);
    commonPrint().log(QStringLiteral("clear preferences"));

    Database* db = r.read(databaseProvider);
    auto closing = db->close();
    co_await std::move(closing);
    const QString databasePath = appPath().databasePath();
    if (QFileInfo(databasePath).isDir()) {
        QDir(databasePath).removeRecursively();
    } else {
        QFile::remove(databasePath);
    }
    // A log or journal left by a crash would be played into the next file of that name.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(databasePath + QLatin1String(suffix));
    if (QFileInfo::exists(databasePath))
        throw std::runtime_error(
            QStringLiteral("Cannot delete %1").arg(databasePath).toStdString());

    // Removed here, so that a core that is down cannot leave profiles and their credentials
    // behind; the core is asked only for what this process may not remove (files the
    // privileged copy made).
    const QString profiles = appPath().profilesPath();
    QStringList leftOver;
    clearFolderEntries(profiles, leftOver);
    CoreController* core = r.read(coreControllerProvider);
    QStringList refused;
    for (const QString& path : leftOver) {
        if (!pathIsInsideFolder(path, profiles))
            continue;
        std::optional<QString> reply;
        try {
            auto deleting = core->deleteFile(path);
            reply = co_await std::move(deleting);
        } catch (...) {
            reply = errorText(std::current_exception());
        }
        if (reply || QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            refused << path + QStringLiteral(": ") + reply.value_or(QStringLiteral("still there"));
    }
    if (!refused.isEmpty()) {
        throw std::runtime_error(QStringLiteral("Cannot delete %1 of the profile files: %2")
                                     .arg(refused.size())
                                     .arg(refused.first())
                                     .toStdString());
    }

    auto clearingAgain = prefs.clearPreferences();
    co_await std::move(clearingAgain);
    // The settings were just cleared on purpose: the exit writes nothing.
    debouncer().cancel(FunctionTag::savePreferences);
    detach(r.read(systemActionProvider.notifier())->handleExit(false),
           QStringLiteral("handleExit"));
}

}  // namespace ostrune
