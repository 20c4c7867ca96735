#include "providers/custom_overwrite.h"

#include <stdexcept>

namespace ostrune {

ProxyGroup ProxyGroupProvider::build() {
    throw std::logic_error("Initialization proxyGroupProvider error");
}

Rule RuleProvider::build() {
    throw std::logic_error("Initialization RuleProvider error");
}

const rx::NotifierProvider<ProxyGroupProvider> proxyGroupProvider{"proxyGroupProvider"};
const rx::NotifierProvider<RuleProvider> ruleProvider{"ruleProvider"};

}  // namespace ostrune
