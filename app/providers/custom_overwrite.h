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
