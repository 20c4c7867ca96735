// The outbound mode change: keeps the running core, the stored overrides and, for global mode,
// the profile's stored exit consistent, and undoes what it changed when it fails or is overtaken.
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/error_text.h"
#include "common/state_error.h"
#include "core/core_controller.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune {

namespace {

// Runs an outbound mode change as one entry of the setup chain, so its writes to the core do not
// interleave with an apply or a hot update. The steps inside that entry note in flags what they
// have changed so far. Unless they reach the end, the restores after them read those flags and
// undo the core's mode, the core's exit and the profile's stored exit, in that order. The stored
// mode is written last, so until then it still names the mode to go back to.
const QString kModeGlobalGroup = QStringLiteral("GLOBAL");

// A missing key gives none rather than an empty string, so two lookups of an absent entry compare
// equal.
std::optional<QString> modeEntryOf(const QMap<QString, QString>& map, const QString& key) {
    const auto it = map.constFind(key);
    return it == map.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Runs one restore; its failure becomes a text for the restore toast instead of stopping the
// restores after it.
QCoro::Task<> modeRestoreStep(std::function<QCoro::Task<>()> restore, QStringList& failures) {
    try {
        auto running = restore();
        co_await std::move(running);
    } catch (...) {
        failures << errorText(std::current_exception());
    }
}

}  // namespace

QCoro::Task<bool> SetupAction::changeMode(Mode mode) {
    const rx::Ref r = ref();
    const std::shared_ptr<SetupAction> self = r.read(setupActionProvider.notifier());
    // Raised before the first wait, so a later call makes this one stale: if this call takes 5 and
    // the next takes 6, isOwned here compares 6 with 5 and fails.
    const qint64 request = ++_modeChangeCounter;
    const std::optional<qint64> profileId = r.read(currentProfileIdProvider);
    const qint64 epoch = _runEpoch;

    // Nothing has changed yet, so its failure is simply this change's.
    if (_pendingApply) {
        auto pending = _pendingApply->result.future();
        co_await std::move(pending);
    }

    // The tests are evaluated afresh at every use.
    const auto sameRuntime = [&] {
        // mounted() comes first so that nothing is read through r once the notifier is gone.
        return self->mounted() && r.read(currentProfileIdProvider) == profileId &&
               self->_runEpoch == epoch;
    };
    const auto isOwned = [&] { return sameRuntime() && self->_modeChangeCounter == request; };
    if (!isOwned())
        co_return false;

    PatchClashConfig overrides = r.read(patchClashConfigProvider);
    QMap<QString, QString> selections = r.read(selectedMapProvider);
    // Strict on purpose of the forward steps: a change to any override or to any group's selection
    // stops them. Both snapshots are captured by reference and renewed inside the chain.
    const auto isCurrent = [&] {
        return isOwned() && r.read(patchClashConfigProvider) == overrides &&
               r.read(selectedMapProvider) == selections;
    };
    // Looser than isCurrent: it ignores newer mode requests, the overrides and other groups'
    // selections, so an overtaken change can still put its exit back while the "GLOBAL" entry is
    // unchanged.
    const auto ownsGlobal = [&] {
        return sameRuntime() && modeEntryOf(r.read(selectedMapProvider), kModeGlobalGroup) ==
                                    modeEntryOf(selections, kModeGlobalGroup);
    };

    if (!r.read(initProvider)) {
        if (mode == Mode::global) {
            globalState().showNotifier(QStringLiteral("请等待配置加载完成后再选择全局模式"));
            co_return false;
        }
        // The core takes it with the next apply.
        _commitMode(mode);
        co_return true;
    }

    auto chained = _setupChain.run([&]() -> QCoro::Task<bool> {
        // The entry may have waited behind others, so ownership is tested again and the snapshots
        // are renewed; edits made during that wait then do not count as overtaking.
        if (!isOwned())
            co_return false;
        overrides = r.read(patchClashConfigProvider);
        selections = r.read(selectedMapProvider);
        const std::optional<QString> oldSelection = modeEntryOf(selections, kModeGlobalGroup);
        const std::optional<Profile> profileBefore = r.read(currentProfileProvider);
        const std::optional<QString> oldCurrentGroup =
            profileBefore ? profileBefore->currentGroupName : std::nullopt;

        std::optional<QString> previousExit;
        std::optional<QString> targetExit;
        // exitApplied and modeWritten are set before their calls, because a call that fails or is
        // overtaken may still have taken effect on the core. exitSaved is set only once the store
        // has confirmed.
        bool exitApplied = false;
        bool modeWritten = false;
        bool exitSaved = false;
        bool succeeded = false;

        auto steps = [&]() -> QCoro::Task<bool> {
            std::optional<QList<Group>> groups;
            if (mode == Mode::global) {
                const std::optional<Profile> profile = r.read(currentProfileProvider);
                if (!profile)
                    throw StateError(QStringLiteral("请先选择有效配置"));
                auto planning = self->_planGlobalRoute(*profile, overrides, isCurrent);
                const auto plan = co_await std::move(planning);
                if (!plan)
                    co_return false;
                previousExit = plan->previous;
                targetExit = plan->target;
                // Without a target the group picks its exit itself, so the planned groups are used
                // as they are and no exit is applied or saved.
                if (!targetExit) {
                    groups = plan->groups;
                } else {
                    exitApplied = true;
                    auto applying = self->_applyGlobalRoute(*targetExit, *profile, isCurrent);
                    groups = co_await std::move(applying);
                }
                if (!groups)
                    co_return false;
            }

            modeWritten = true;
            auto writing = self->_writeMode(mode);
            const QString reply = co_await std::move(writing);
            // Tested before the reply, so an overtaken change ends quietly even when the core
            // refused it.
            if (!isCurrent())
                co_return false;
            if (!reply.isEmpty())
                throw StateError(reply);

            // Saved only after the core accepted the mode, so a refusal leaves the profile's
            // stored exit untouched.
            if (targetExit && groups) {
                auto saving = self->_saveGlobalRoute(*targetExit);
                if (!co_await std::move(saving))
                    throw StateError(QStringLiteral("保存全局出口时配置已改变"));
                exitSaved = true;
                // The store changed the selections; the change is still ours.
                selections.insert(kModeGlobalGroup, *targetExit);
                if (!isCurrent())
                    co_return false;
            }

            if (groups)
                r.read(groupsProvider.notifier())->set(*groups);

            // With global already stored and the exit going from A to B, the modes match but the
            // exits differ, so this still runs; the same mode with the same exit skips it.
            if (mode != overrides.mode || (exitApplied && previousExit != targetExit)) {
                auto finishing = self->_finishRoutingChange();
                co_await std::move(finishing);
                if (!isCurrent())
                    co_return false;
            }

            self->_commitMode(mode);
            succeeded = true;
            co_return true;
        };

        bool result = false;
        std::exception_ptr failure;
        // The exception is carried out of the handler because C++ does not allow co_await inside
        // one, and the restores below have to wait.
        try {
            auto running = steps();
            result = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && isCurrent()) {
            globalState().showNotifier(QStringLiteral("无法切换代理模式：") + errorText(failure));
        }
        if (succeeded)
            co_return true;

        QStringList restoreFailures;
        // Neither the request counter nor the profile is tested, so the mode is restored even
        // after a newer request or a profile switch, but not once the run epoch has moved.
        if (modeWritten && self->mounted() && self->_runEpoch == epoch) {
            auto restoring = modeRestoreStep(
                [&]() -> QCoro::Task<> {
                    // Reads the stored mode now instead of using the snapshot, so a mode stored in
                    // the meantime is the one sent.
                    auto writing = self->_writeMode(r.read(patchClashConfigProvider).mode);
                    const QString reply = co_await std::move(writing);
                    if (!reply.isEmpty())
                        throw StateError(QStringLiteral("原模式恢复未确认：") + reply);
                },
                restoreFailures);
            co_await std::move(restoring);
        }
        if (exitApplied && previousExit && ownsGlobal()) {
            auto restoring = modeRestoreStep(
                [&]() -> QCoro::Task<> {
                    auto changing =
                        r.read(coreControllerProvider)
                            ->changeProxy(ChangeProxyParams{kModeGlobalGroup, *previousExit});
                    const std::optional<QString> refusal = co_await std::move(changing);
                    if (refusal)
                        throw StateError(QStringLiteral("原全局出口恢复未确认：") + *refusal);
                    // An accepted change is not yet proof: the groups are read back, and "GLOBAL"
                    // must show the previous exit or the restore counts as failed.
                    auto reading = self->_readModeGroups();
                    const QList<Group> groups = co_await std::move(reading);
                    if (!ownsGlobal())
                        co_return;
                    for (const Group& group : groups) {
                        if (group.name == kModeGlobalGroup && group.now == previousExit)
                            co_return;
                    }
                    throw StateError(QStringLiteral("原全局出口恢复未确认"));
                },
                restoreFailures);
            co_await std::move(restoring);
        }
        // Works on the profile the change began with, even if another is current by now. If the
        // stored exit already equalled the target, there is nothing to undo.
        if (exitSaved && oldSelection != targetExit && self->mounted()) {
            auto restoring = modeRestoreStep(
                [&]() -> QCoro::Task<> {
                    std::optional<Profile> stored =
                        ProfilesExt::getProfile(r.read(profilesProvider), profileId);
                    // A profile that is gone, or whose "GLOBAL" entry has since been given another
                    // value, is left alone.
                    if (!stored || modeEntryOf(stored->selectedMap, kModeGlobalGroup) != targetExit)
                        co_return;
                    // If no exit was stored before, the entry is removed, which restores its
                    // absence rather than leaving an empty choice.
                    if (oldSelection) {
                        stored->selectedMap.insert(kModeGlobalGroup, *oldSelection);
                    } else {
                        stored->selectedMap.remove(kModeGlobalGroup);
                    }
                    // Put back only while "GLOBAL" is still the current group, so a group chosen
                    // since then stays.
                    if (stored->currentGroupName == kModeGlobalGroup)
                        stored->currentGroupName = oldCurrentGroup;
                    auto putting = r.read(profilesProvider.notifier())->putChecked(*stored);
                    if (!co_await std::move(putting))
                        throw StateError(QStringLiteral("全局出口保存状态恢复未确认"));
                },
                restoreFailures);
            co_await std::move(restoring);
        }
        if (!restoreFailures.isEmpty()) {
            globalState().showNotifier(QStringLiteral("代理状态恢复未确认：") +
                                       restoreFailures.join(QStringLiteral("；")));
        }
        co_return result;
    });
    co_return co_await std::move(chained);
}

}  // namespace ostrune
