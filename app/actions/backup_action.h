#pragma once

// Backup and restore of the application's data: the database, the settings, and the profile and
// script files of the database's rows.

#include <QCoro/QCoroTask>
#include <QString>

#include "common/async.h"
#include "enum/enum.h"
#include "rx/notifier.h"

namespace ostrune {

struct Config;

class BackupAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Writes a new archive and gives its path, a temporary file that the caller owns from then
    // on.
    QCoro::Task<QString> backup();
    // Restores "<home>/backup.zip": the rows, merged or replacing as the restore strategy says,
    // their files, and with RestoreOption::all the settings (not the excluded Wi-Fi names).
    // Fails with the first error; a failure changes no setting and no file.
    QCoro::Task<> restore(RestoreOption option);

private:
    // storedPassword fills a restored WebDAV account that comes without one.
    void applySettings(const Config& config, const QString& storedPassword);
};

extern const rx::NotifierProvider<BackupAction> backupActionProvider;

}  // namespace ostrune
