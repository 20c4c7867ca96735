#pragma once

// Adding profiles (from a URL, a picked file or a QR-code image), downloading them again, the
// periodic refresh of the due ones, deleting them, and recording the proxy chosen in a group of
// the current profile.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>

#include "common/async.h"
#include "models/profile.h"
#include "rx/notifier.h"

namespace ostrune {

class ProfilesAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Shows the profiles page and downloads the URL as a new profile under the profiles busy
    // flag. Never fails: a failure is shown in a dialog titled "Add Profile" and nothing is
    // stored.
    QCoro::Task<> addProfileFormURL(QString url);
    // A picked file as a new file profile; a cancelled pick changes nothing. Never fails.
    QCoro::Task<> addProfileFormFile();
    // The URL of a picked QR-code image, added as addProfileFormURL without waiting for it.
    // Never fails.
    QCoro::Task<> addProfileFormQrCode();
    // Stores the profile; it becomes current only when no profile is.
    void putProfile(const Profile& profile);

    // Stores the profile, downloads it again and stores the download's fields into what is
    // stored then, so changes made meanwhile stay. A profile deleted meanwhile is not stored
    // again. Failures pass on; the profile's busy flag is off after every outcome.
    QCoro::Task<> updateProfile(Profile profile, bool showLoading = false);
    // Refreshes the due subscriptions one after the other. Never fails: each failure is logged.
    QCoro::Task<> autoUpdateProfiles();

    // Removes the profile, its file and its providers' downloads; a deleted current profile
    // gives way to the first one left.
    void deleteProfile(qint64 id);
    // When the current id names no profile of left: the first of left becomes current, or with
    // none left the current id is cleared and the proxy switched off.
    void fallBackCurrentProfile(const QList<Profile>& left);
    // Deletes the profile's file and asks the core to delete its providers' downloads.
    QCoro::Task<> clearEffect(qint64 id);

    // Stores proxyName as the choice of groupName in the current profile when it differs.
    void updateCurrentSelectedMap(QString groupName, QString proxyName);

    // Due for the periodic refresh at now: automatic updates on, a URL, and never updated or
    // last updated more than its interval before now (to the microsecond).
    static bool isDue(const Profile& profile, const QDateTime& now);

private:
    static QCoro::Task<Profile> download(rx::Ref r, Profile profile);
    static QCoro::Task<std::optional<Profile>> addFromFile(rx::Ref r);
    // Takes the download's fields into the profile as stored now; nothing when it is gone.
    void keepDownload(const Profile& downloaded);
};

extern const rx::NotifierProvider<ProfilesAction> profilesActionProvider;

}  // namespace ostrune
