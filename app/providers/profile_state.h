#pragma once

// Derived state of profiles and of applying one: the current profile and its selections, a
// profile by id, the parameters a running core is updated with, the per-profile inputs of an
// apply, and a profile's configuration as the core parses it.

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "models/setup_state.h"
#include "models/update_params.h"
#include "rx/async_provider.h"
#include "rx/notifier.h"
#include "rx/provider.h"

namespace ostrune {

// The profile of the current profile id; none without an id or a profile of it. A change of
// another profile announces nothing.
extern const rx::Provider<std::optional<Profile>> currentProfileProvider;
// The profile with that id in the profile list; none for no id or no such profile.
extern const rx::ProviderFamily<std::optional<qint64>, std::optional<Profile>> profileProvider;
// The profile's overwrite kind, standard without a profile.
extern const rx::ProviderFamily<std::optional<qint64>, OverwriteType> overwriteTypeProvider;

// The current profile's selections, empty without a current profile. Announced only when the
// content changes: a re-read of the profiles table gives new but equal maps, and each
// announcement makes a running apply stale.
class SelectedMap : public rx::Notifier<QMap<QString, QString>> {
public:
    QMap<QString, QString> build() override;
    bool updateShouldNotify(const QMap<QString, QString>& previous,
                            const QMap<QString, QString>& next) const override {
        return previous != next;
    }
};

// The current profile's expanded groups, empty without a current profile; by content too.
class UnfoldSet : public rx::Notifier<QSet<QString>> {
public:
    QSet<QString> build() override;
    bool updateShouldNotify(const QSet<QString>& previous,
                            const QSet<QString>& next) const override {
        return previous != next;
    }
};

extern const rx::NotifierProvider<SelectedMap> selectedMapProvider;
extern const rx::NotifierProvider<UnfoldSet> unfoldSetProvider;

// What a running core is updated with; other overrides (DNS, hosts, other ports) announce
// nothing.
extern const rx::Provider<UpdateParams> updateParamsProvider;

// The inputs of applying the profile, read from the database when computed (not watched).
// Await future() and let it go, so that each apply reads afresh.
extern const rx::FutureProviderFamily<std::optional<qint64>, SetupState> setupStateProvider;

// The profile as the core parses it, with each proxy and group name's type in the profile's
// order (a group's type wins over a proxy's of the same name).
extern const rx::FutureProviderFamily<qint64, ClashConfig> clashConfigProvider;

}  // namespace ostrune
