#pragma once

// The names a profile's custom overwrite may point to, the validity checks of its editors, and
// the records the group and rule editors work on.

#include <QList>
#include <QString>
#include <optional>

#include "models/custom_overwrite_date.h"
#include "models/proxy_group.h"
#include "models/rule.h"
#include "models/vm.h"
#include "rx/notifier.h"

namespace ostrune {

// The names the custom overwrite of a profile may use: the core's parse of the profile (its
// proxies, proxy providers and sub-rules) and the profile's own groups. While the parse or the
// groups load again or fail, their last known values stand; before any, none.
extern const rx::ProviderFamily<qint64, CustomOverwriteDate> customOverwriteDateProvider;

// The checks of the editors, each told only when its own answer flips. A missing name is never
// valid; an empty list always is.
// (profile id, provider name): a proxy provider of the parse.
extern const rx::ProviderFamily<VM2<qint64, std::optional<QString>>, bool>
    customOverwriteProxyProviderIsValidProvider;
// (profile id, provider names): each a proxy provider of the parse.
extern const rx::ProviderFamily<VM2<qint64, QList<QString>>, bool>
    customOverwriteUseIsValidProvider;
// (profile id, member names): each a rule target.
extern const rx::ProviderFamily<VM2<qint64, QList<QString>>, bool>
    customOverwriteProxiesIsValidProvider;
// (profile id, group): its members rule targets and its providers proxy providers.
extern const rx::ProviderFamily<VM2<qint64, ProxyGroup>, bool> customOverwriteGroupIsValidProvider;
// (profile id, target name): a rule target.
extern const rx::ProviderFamily<VM2<qint64, std::optional<QString>>, bool>
    customOverwriteTargetIsValidProvider;

// The group being edited. It has no value of its own: the editor gives it one in a child
// scope, rx::Container(parent, {proxyGroupProvider.overrideWithState(group)}).
class ProxyGroupProvider : public rx::Notifier<ProxyGroup> {
public:
    ProxyGroup build() override;
};

// The rule being edited, given a value the same way.
class RuleProvider : public rx::Notifier<Rule> {
public:
    Rule build() override;
};

extern const rx::NotifierProvider<ProxyGroupProvider> proxyGroupProvider;
extern const rx::NotifierProvider<RuleProvider> ruleProvider;

}  // namespace ostrune
