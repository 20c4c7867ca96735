#include "actions/backup_action.h"

#include <stdexcept>

#include "actions/profiles_action.h"
#include "backup/backup_jobs.h"
#include "database/database.h"
#include "database/database_backup.h"
#include "l10n/app_localizations.h"
#include "models/config.h"
#include "models/dav_props.h"
#include "models/json_value.h"
#include "providers/services.h"
#include "providers/settings.h"
#include "storage/credential_store.h"
#include "storage/preferences.h"

namespace ostrune {

namespace {

QCoro::Task<> saveSettingsNow(Config config) {
    auto saving = preferences().saveConfig(std::move(config));
    co_await std::move(saving);
}

// A restored account's password, from an archive written before the credential store kept it;
// a failure is logged by detach.
QCoro::Task<> saveSettingsAndPassword(Config config, QString password) {
    auto saving = preferences().saveConfig(std::move(config));
    co_await std::move(saving);
    auto keeping = preferences().saveDavPassword(std::move(password));
    co_await std::move(keeping);
}

// The password kept in the credential store, "" when there is none.
QCoro::Task<QString> storedDavPassword() {
    Config probe;
    probe.davProps = DAVProps{};
    auto completing = preferences().completeDavPassword(std::move(probe));
    const Config completed = co_await std::move(completing);
    co_return completed.davProps ? completed.davProps->password : QString();
}

}  // namespace

QCoro::Task<> BackupAction::saveDav(std::optional<DAVProps> dav) {
    const rx::Ref r = ref();
    const std::optional<DAVProps> before = r.read(davSettingProvider);
    r.read(davSettingProvider.notifier())->set(dav);
    // Saved now, not with the next debounced save: the address and account must not hang on
    // the credential store.
    auto saving = saveSettingsNow(r.read(configProvider));
    co_await std::move(saving);

    // An empty password (one the store could not give at start-up) leaves the entry alone.
    try {
        if (!dav) {
            if (!before)
                co_return;
            auto removing = preferences().removeDavPassword();
            co_await std::move(removing);
        } else if (!dav->password.isEmpty()) {
            auto keeping = preferences().saveDavPassword(dav->password);
            co_await std::move(keeping);
        }
    } catch (const CredentialStoreError& e) {
        const QString what = dav ? QStringLiteral(
                                       "The WebDAV password was not saved: %1. The "
                                       "address and account are saved.")
                                 : QStringLiteral(
                                       "The WebDAV password could not be removed: %1. "
                                       "The account is removed from the settings.");
        throw DavPasswordError(what.arg(QString::fromUtf8(e.what())).toStdString());
    }
}

std::unique_ptr<DAVClient> BackupAction::davClient(const DAVProps& props) {
    return std::make_unique<DAVClient>(props, [] { return storedDavPassword(); });
}

QCoro::Task<QString> BackupAction::backup() {
    const rx::Ref r = ref();
    Database* db = r.read(databaseProvider);
    Json settings = r.read(configProvider).toJson();
    // Both queries run at the same time.
    auto profileNames = db->profilesDao.fileNames().get();
    auto scriptNames = db->scriptsDao.fileNames().get();
    auto version = preferences().getVersion();
    QStringList fileNames = co_await std::move(profileNames);
    fileNames += co_await std::move(scriptNames);
    settings["version"] = co_await std::move(version);
    auto writing =
        backupTask(std::move(settings), std::move(fileNames), snapshotOf(db->connection()));
    co_return co_await std::move(writing);
}

QCoro::Task<> BackupAction::restore(RestoreOption option) {
    const rx::Ref r = ref();
    const std::shared_ptr<BackupAction> self = r.read(backupActionProvider.notifier());
    // A strategy that comes out of the archive applies from the next restore on.
    const bool isOverride = r.read(appSettingProvider).restoreStrategy == RestoreStrategy::override;
    Database* db = r.read(databaseProvider);

    RestoreSteps steps;
    steps.readDatabase = [](QString path) { return readBackupDatabase(std::move(path)); };
    steps.convertOldSettings = oldSettingsConverter();
    steps.commitRows = [db, isOverride](MigrationData data) {
        return db->restore(std::move(data), isOverride);
    };
    if (option == RestoreOption::all) {
        // Read before anything changes, so the settings can then be set in one go.
        auto reading = storedDavPassword();
        const QString storedPassword = co_await std::move(reading);
        steps.applySettings = [self, storedPassword](const Config& config) {
            if (self->mounted())
                self->applySettings(config, storedPassword);
        };
    }

    std::optional<RestoreError::Kind> refused;
    try {
        auto restoring = restoreBackup(std::move(steps));
        co_await std::move(restoring);
    } catch (const RestoreError& error) {
        refused = error.kind();
    }
    if (!refused) {
        // Replacing the rows, or settings from another machine, can leave the current id
        // naming no profile.
        auto listing = db->profilesDao.query().get();
        const QList<Profile> left = co_await std::move(listing);
        if (self->mounted())
            r.read(profilesActionProvider.notifier())->fallBackCurrentProfile(left);
        co_return;
    }
    switch (*refused) {
        case RestoreError::Kind::invalidBackupFile:
            throw std::runtime_error(AppLocalizations().invalidBackupFile().toStdString());
        case RestoreError::Kind::restoreDirectoryMissing:
            throw std::runtime_error(AppLocalizations().restoreException().toStdString());
    }
}

void BackupAction::applySettings(const Config& config, const QString& storedPassword) {
    const rx::Ref r = ref();
    std::optional<DAVProps> dav = config.davProps;
    // An archive from before the credential store kept the password still carries it.
    const bool passwordInArchive = dav && !dav->password.isEmpty();
    if (dav && !passwordInArchive)
        dav->password = storedPassword;

    r.read(patchClashConfigProvider.notifier())->set(config.patchClashConfig);
    r.read(appSettingProvider.notifier())->set(config.appSettingProps);
    r.read(currentProfileIdProvider.notifier())->set(config.currentProfileId);
    r.read(davSettingProvider.notifier())->set(dav);
    r.read(themeSettingProvider.notifier())->set(config.themeProps);
    r.read(windowSettingProvider.notifier())->set(config.windowProps);
    r.read(vpnSettingProvider.notifier())->set(config.vpnProps);
    r.read(proxiesStyleSettingProvider.notifier())->set(config.proxiesStyleProps);
    r.read(beginnerHomeProvider.notifier())->set(config.beginnerHomeProps);
    r.read(overrideDnsProvider.notifier())->set(config.overrideDns);
    r.read(networkSettingProvider.notifier())->set(config.networkProps);
    r.read(hotKeyActionsProvider.notifier())->set(config.hotKeyActions);
    // Saved at once rather than with the next debounced save, so the password goes into the
    // credential store now.
    if (passwordInArchive) {
        detach(saveSettingsAndPassword(r.read(configProvider), dav->password),
               QStringLiteral("saveDavPassword"));
    }
}

}  // namespace ostrune
