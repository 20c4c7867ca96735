/*
 * Computes on/off flags and layout sizes from the runtime and settings providers. Each callback
 * derives its result only from what it watches through ref, so no state is kept here.
 */
#include "providers/derived.h"

#include "providers/runtime.h"
#include "providers/settings.h"

namespace ostrune {

namespace {
constexpr double kToolbarHeight = 56;
constexpr double kHeaderHeight = 28;
}  // namespace

const rx::Provider<bool> isStartProvider{
    "isStartProvider", [](rx::Ref& ref) {
        // The selector reduces the run time to set or unset, so a tick from 5 to 6 stays true; a
        // run time of 0 also counts as started.
        return ref.watch(runTimeProvider.select(
            [](const std::optional<qint64>& runTime) { return runTime.has_value(); }));
    }};

const rx::Provider<bool> suspendProvider{"suspendProvider", [](rx::Ref& ref) {
                                             const auto ssid = ref.watch(currentSSIDProvider);
                                             const auto excluded = ref.watch(excludeSSIDsProvider);
                                             // The has_value() test must come first, since
                                             // dereferencing an empty optional is undefined
                                             // behaviour.
                                             return ssid.has_value() && excluded.contains(*ssid);
                                         }};

const rx::Provider<double> contentWidthProvider{"contentWidthProvider", [](rx::Ref& ref) {
                                                    // The side keeps its last wide width when
                                                    // narrowed; in the mobile view no rail is
                                                    // shown.
                                                    if (ref.watch(isMobileViewProvider))
                                                        return ref.watch(viewWidthProvider);
                                                    return ref.watch(viewWidthProvider) -
                                                           ref.watch(sideWidthProvider);
                                                }};

const rx::Provider<double> overlayTopOffsetProvider{
    "overlayTopOffsetProvider", [](rx::Ref& ref) {
        const bool withHeader = ref.watch(versionProvider) > 10 && ref.watch(isMobileViewProvider);
        // Version 11 in the mobile view gives 56 + 28 = 84; version 10, or the wide layout, gives
        // 56.
        return kToolbarHeight + (withHeader ? kHeaderHeight : 0);
    }};

}  // namespace ostrune
