/*
 * Adds, refreshes and deletes profiles, and keeps the current profile id on a stored one. A new
 * profile from a URL, a file or a QR code is first downloaded or saved with the core as validator,
 * and only then stored through putProfile. A refresh goes through updateProfile and is merged into
 * the stored version by keepDownload. Coroutines that touch the action after waiting hold a
 * shared_ptr to it and check mounted() first, since it may have been disposed meanwhile.
 */
#include "actions/profiles_action.h"

#include <QFile>
#include <chrono>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "actions/ui_services.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/error_text.h"
#include "common/scheduler.h"
#include "core/core_controller.h"
#include "l10n/app_localizations.h"
#include "net/profile_file_ops.h"
#include "net/request.h"
#include "platform/picker.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// The controller is read now and captured as a plain pointer, so the validator does not need the
// ref when it is called later. The controller must outlive the validator.
ConfigValidator coreValidator(const rx::Ref& r) {
    CoreController* core = r.read(coreControllerProvider);
    return [core](QString path) { return core->validateConfig(std::move(path)); };
}

// Back to the first page, with the profiles page shown, where the new profile will appear.
void showProfilesPage(const rx::Ref& r) {
    // Without a navigator there are no routes to pop, and only the page label changes.
    UiServices* ui = r.read(uiServicesProvider);
    if (ui->hasNavigator())
        ui->popToFirstRoute();
    r.read(currentPageLabelProvider.notifier())->toProfiles();
}

// Silence keeps its default of false here, so a failed add shows in a dialog rather than as a
// toast.
LoadingOptions addProfileOptions() {
    return LoadingOptions{.title = AppLocalizations().addProfile()};
}

// An exception from saving leaves through this task to loadingRun, which reports it and gives the
// caller none.
QCoro::Task<Profile> saveNewFile(rx::Ref r, QString label, QByteArray bytes) {
    auto saving =
        ProfileExtension::saveFile(Profile::normal(label), std::move(bytes), coreValidator(r));
    co_return co_await std::move(saving);
}

// With no profile left there is nothing to run the proxy on.
QCoro::Task<> switchProxyOff(std::shared_ptr<SetupAction> setup) {
    // The shared_ptr parameter lives in the coroutine frame, which keeps the setup action alive
    // until the stop has finished although the caller detaches this task.
    auto stopping = setup->updateStatus(false);
    co_await std::move(stopping);
}

}  // namespace

// Uses only its arguments, so it can finish after the action is gone. It does not put the result
// in the profile list; that is left to the caller.
QCoro::Task<Profile> ProfilesAction::download(rx::Ref r, Profile profile) {
    auto updating =
        ProfileExtension::update(std::move(profile), *r.read(requestProvider), coreValidator(r));
    co_return co_await std::move(updating);
}

QCoro::Task<> ProfilesAction::addProfileFormURL(QString url) {
    const rx::Ref r = ref();
    const std::shared_ptr<ProfilesAction> self = r.read(profilesActionProvider.notifier());
    showProfilesPage(r);
    auto adding = globalState().loadingRun(
        [r, url] { return download(r, Profile::normal(std::nullopt, url)); }, LoadingTag::profiles,
        addProfileOptions());
    // None means the download failed and loadingRun has already reported it, so there is nothing
    // more to show.
    const std::optional<Profile> profile = co_await std::move(adding);
    if (profile && self->mounted())
        self->putProfile(*profile);
}

// Gives back the saved profile without putting it in the list; addProfileFormFile does that.
QCoro::Task<std::optional<Profile>> ProfilesAction::addFromFile(rx::Ref r) {
    auto picking = globalState().safeRun([] { return picker().pickerFile(); });
    const std::optional<std::optional<PickedFile>> picked = co_await std::move(picking);
    // The outer optional is empty when the picker threw, the inner one when it returned no file,
    // and a returned file may still lack its bytes.
    if (!picked || !*picked || !(*picked)->bytes)
        co_return std::nullopt;
    const PickedFile file = **picked;
    // Shown only once a file has been chosen, so a cancelled pick leaves the user on the page they
    // were on.
    showProfilesPage(r);
    auto saving =
        globalState().loadingRun([r, file] { return saveNewFile(r, file.name, *file.bytes); },
                                 LoadingTag::profiles, addProfileOptions());
    co_return co_await std::move(saving);
}

QCoro::Task<> ProfilesAction::addProfileFormFile() {
    const rx::Ref r = ref();
    const std::shared_ptr<ProfilesAction> self = r.read(profilesActionProvider.notifier());
    auto adding = addFromFile(r);
    const std::optional<Profile> profile = co_await std::move(adding);
    if (profile && self->mounted())
        self->putProfile(*profile);
}

QCoro::Task<> ProfilesAction::addProfileFormQrCode() {
    const std::shared_ptr<ProfilesAction> self = ref().read(profilesActionProvider.notifier());
    auto reading = globalState().safeRun([] { return picker().pickerConfigQRCode(); });
    const std::optional<std::optional<QString>> url = co_await std::move(reading);
    // The download is not waited for: this task completes once the code has been read, and the
    // adding goes on by itself.
    if (url && *url && self->mounted())
        detach(self->addProfileFormURL(**url), QStringLiteral("addProfileFormURL"));
}

// The new profile becomes the current one only when none is. It is stored first, so the id never
// points at a profile the list does not have yet.
void ProfilesAction::putProfile(const Profile& profile) {
    const rx::Ref r = ref();
    r.read(profilesProvider.notifier())->put(profile);
    if (!r.read(currentProfileIdProvider))
        r.read(currentProfileIdProvider.notifier())->set(profile.id);
}

// Unlike the adding methods, this one shows no failure itself but passes it on to the caller.
QCoro::Task<> ProfilesAction::updateProfile(Profile profile, bool showLoading) {
    const rx::Ref r = ref();
    const std::shared_ptr<ProfilesAction> self = r.read(profilesActionProvider.notifier());
    // Taken before the profile is moved into the download.
    const QString key = ProfileExtension::updatingKey(profile);
    const auto setUpdating = [r, self, key](bool updating) {
        if (self->mounted())
            r.read(isUpdatingProvider(key).notifier())->set(updating);
    };
    std::exception_ptr error;
    try {
        if (showLoading)
            setUpdating(true);
        // Stored first, so what the caller edited is kept also when the download fails.
        r.read(profilesProvider.notifier())->put(profile);
        auto downloading = download(r, std::move(profile));
        const Profile downloaded = co_await std::move(downloading);
        if (self->mounted())
            self->keepDownload(downloaded);
    } catch (...) {
        // Held back until the updating flag has been cleared, so a failed download does not leave
        // the profile marked as updating.
        error = std::current_exception();
    }
    setUpdating(false);
    if (error)
        std::rethrow_exception(error);
}

void ProfilesAction::keepDownload(const Profile& downloaded) {
    const rx::Ref r = ref();
    const std::optional<Profile> stored =
        ProfilesExt::getProfile(r.read(profilesProvider), downloaded.id);
    if (!stored) {
        // Deleted while it downloaded: its files were removed then, and the download must not
        // bring one back.
        QFile::remove(appPath().getProfilePath(downloaded.id));
        return;
    }
    // The download brings only these; everything else may have changed meanwhile (a proxy
    // chosen in one of its groups) and stays as stored.
    Profile next = *stored;
    next.subscriptionInfo = downloaded.subscriptionInfo;
    next.lastUpdateDate = downloaded.lastUpdateDate;
    // A label already stored wins. One of blanks only, such as two spaces, trims to empty and is
    // replaced by the downloaded label.
    if (next.label.trimmed().isEmpty())
        next.label = downloaded.label;
    r.read(profilesProvider.notifier())->put(next);
    // Only the running profile's new content has to reach the core.
    if (r.read(currentProfileIdProvider) == downloaded.id)
        r.read(setupActionProvider.notifier())->applyProfileDebounce();
}

bool ProfilesAction::isDue(const Profile& profile, const QDateTime& now) {
    if (!profile.autoUpdate || profile.url.isEmpty())
        return false;
    // A profile that was never downloaded is due at once.
    if (!profile.lastUpdateDate)
        return true;
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    const microseconds last = milliseconds(profile.lastUpdateDate->toMSecsSinceEpoch());
    const microseconds present = milliseconds(now.toMSecsSinceEpoch());
    // The comparison is strict: with a last update at 1,000,000 ms and an interval of 60 s, the
    // profile is not yet due at 1,060,000 ms but is at 1,060,001 ms.
    return last + profile.autoUpdateDuration < present;
}

QCoro::Task<> ProfilesAction::autoUpdateProfiles() {
    const rx::Ref r = ref();
    const std::shared_ptr<ProfilesAction> self = r.read(profilesActionProvider.notifier());
    // The walk runs over its own copy, because each update writes to the provider's list while
    // this loop waits. Profiles added meanwhile are not visited.
    const QList<Profile> walk = r.read(profilesProvider);
    for (const Profile& listed : walk) {
        if (!self->mounted())
            co_return;
        // The version stored now: an earlier refresh of this walk may have taken a while, and
        // storing the list's old copy would undo what changed meanwhile.
        const std::optional<Profile> profile =
            ProfilesExt::getProfile(r.read(profilesProvider), listed.id);
        // The clock is read anew for each profile, so one that falls due during a slow walk is
        // still caught.
        if (!profile || !isDue(*profile, scheduler().now()))
            continue;
        std::exception_ptr error;
        try {
            auto updating = self->updateProfile(*profile);
            co_await std::move(updating);
        } catch (...) {
            error = std::current_exception();
        }
        // One failed update is logged and the walk goes on to the next profile.
        if (error)
            commonPrint().log(errorText(error), LogLevel::warning);
    }
}

void ProfilesAction::deleteProfile(qint64 id) {
    const rx::Ref r = ref();
    const std::shared_ptr<ProfilesAction> self = r.read(profilesActionProvider.notifier());
    // Removed from the list before its files go, so a refresh that finishes later finds no stored
    // profile and discards its download.
    r.read(profilesProvider.notifier())->del(id);
    detach(self->clearEffect(id), QStringLiteral("clearEffect"));
    if (r.read(currentProfileIdProvider) != id)
        return;
    // The list is read again here, after the removal, so the deleted profile cannot be chosen as
    // the fallback.
    self->fallBackCurrentProfile(r.read(profilesProvider));
}

// Changes nothing when no profile is current or the current one is still in the list. With current
// id 9 and ids 4 and 7 left, 4 becomes current; with none left, the id is cleared and the proxy is
// switched off.
void ProfilesAction::fallBackCurrentProfile(const QList<Profile>& left) {
    const rx::Ref r = ref();
    const std::optional<qint64> current = r.read(currentProfileIdProvider);
    if (!current)
        return;
    for (const Profile& profile : left) {
        if (profile.id == current)
            return;
    }
    const auto currentProfileId = r.read(currentProfileIdProvider.notifier());
    if (!left.isEmpty()) {
        currentProfileId->set(left.first().id);
        return;
    }
    currentProfileId->set(std::nullopt);
    detach(switchProxyOff(r.read(setupActionProvider.notifier())), QStringLiteral("updateStatus"));
}

QCoro::Task<> ProfilesAction::clearEffect(qint64 id) {
    const rx::Ref r = ref();
    // The result is ignored, so a profile whose file does not exist is no error.
    QFile::remove(appPath().getProfilePath(id));
    // The providers' downloads belong to the core, which deletes them.
    CoreController* core = r.read(coreControllerProvider);
    auto deleting = core->deleteFile(appPath().getProvidersDirPath(id));
    co_await std::move(deleting);
}

void ProfilesAction::updateCurrentSelectedMap(QString groupName, QString proxyName) {
    const rx::Ref r = ref();
    std::optional<Profile> profile = r.read(currentProfileProvider);
    if (!profile)
        return;
    // Choosing the proxy already stored for the group returns here, which avoids a needless write
    // to the list.
    const auto chosen = profile->selectedMap.constFind(groupName);
    if (chosen != profile->selectedMap.constEnd() && *chosen == proxyName)
        return;
    // This changes a local copy, replacing any earlier choice for the group; the stored profile
    // changes only with the put below.
    profile->selectedMap.insert(groupName, proxyName);
    r.read(profilesProvider.notifier())->put(*profile);
}

}  // namespace ostrune
