#pragma once

// Backup and restore of the application's data: the database, the settings, and the profile and
// script files of the database's rows.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/async.h"
#include "enum/enum.h"
#include "net/dav_client.h"
#include "rx/notifier.h"

namespace ostrune {

struct Config;
struct DAVProps;

// The credential store did not keep (or remove) the WebDAV password; the text says so in words a
// page can show, never with the password.
class DavPasswordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BackupAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Binds, changes or (with none) removes the WebDAV account: the settings take it at once
    // and are saved, then the password goes into the credential store unless the store is
    // known to hold it already (or leaves it with the account). Throws DavPasswordError when
    // the store fails; the rest of the account is saved all the same. The settings saved after
    // other changes never touch the store.
    QCoro::Task<> saveDav(std::optional<DAVProps> dav);

    // Writes a new archive and gives its path, a temporary file that the caller owns from then
    // on.
    QCoro::Task<QString> backup();
    // Restores "<home>/backup.zip": the rows, merged or replacing as the restore strategy says,
    // their files, and with RestoreOption::all the settings (not the excluded Wi-Fi names).
    // Fails with the first error; a failure changes no setting and no file.
    QCoro::Task<> restore(RestoreOption option);

    // A client for the account; a password the settings lack comes from the credential store.
    static std::unique_ptr<DAVClient> davClient(const DAVProps& props);

private:
    // storedPassword fills a restored WebDAV account that comes without one.
    void applySettings(const Config& config, const QString& storedPassword);
};

extern const rx::NotifierProvider<BackupAction> backupActionProvider;

}  // namespace ostrune
