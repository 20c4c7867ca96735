#pragma once

// The beginner home's shared state: the operation that holds it busy, the controller, the mode
// in force, each mode's target and the node it uses, onboarding, the delay text of the mode in
// force and the smart recommendation of a mode.

#include <QString>
#include <memory>
#include <optional>

#include "custom/beginner/beginner_home_mode.h"
#include "custom/smart_proxy/smart_proxy_models.h"
#include "models/beginner_proxy_target.h"
#include "rx/async_provider.h"
#include "rx/notifier.h"
#include "rx/provider.h"

namespace ostrune {

class BeginnerHomeController;

class BeginnerHomeOperationState : public rx::Notifier<std::optional<BeginnerHomeOperation>> {
public:
    std::optional<BeginnerHomeOperation> build() override { return std::nullopt; }
};

// Set while an applyMode runs, from its first step to its end.
class BeginnerApplyPending : public rx::Notifier<bool> {
public:
    bool build() override { return false; }
};

// Counts the probe store's changes, at most one step per 250 ms, trailing.
class BeginnerSampleRevision : public rx::Notifier<qint64> {
public:
    static constexpr qint64 throttleMs = 250;
    qint64 build() override;
};

// One per container, kept.
extern const rx::NotifierProvider<BeginnerHomeOperationState> beginnerHomeOperationNotifier;
extern const rx::NotifierProvider<BeginnerApplyPending> beginnerApplyPendingProvider;
extern const rx::Provider<std::shared_ptr<BeginnerHomeController>> beginnerHomeControllerProvider;
// The mode the running state puts in force.
extern const rx::Provider<std::optional<BeginnerHomeMode>> beginnerActiveModeProvider;
// The current profile's stored target of the mode.
extern const rx::ProviderFamily<BeginnerHomeMode, std::optional<BeginnerProxyTarget>>
    beginnerTargetProvider;
// While the mode is in force, the member its target's group uses now (the engine may have
// switched it); otherwise the stored node. None without a target.
extern const rx::ProviderFamily<BeginnerHomeMode, std::optional<QString>> beginnerNodeInUseProvider;
extern const rx::Provider<OnboardingProgress> onboardingProgressProvider;
extern const rx::Provider<QString> beginnerActiveDelayTextProvider;
extern const rx::NotifierProvider<BeginnerSampleRevision> beginnerSampleRevisionProvider;
// Invalidate a member to recompute it at once.
extern const rx::FutureProviderFamily<BeginnerHomeMode, std::optional<SmartProxyRecommendation>>
    beginnerSmartRecommendationProvider;

}  // namespace ostrune
