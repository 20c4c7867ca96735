#include "theme/inherited_scope.h"

#include <QHash>
#include <QVarLengthArray>
#include <cstring>

namespace ostrune {

namespace {

using ScopeHolderTable = QHash<const QWidget*, QVarLengthArray<ScopeHolderBase*, 2>>;

// Widgets live on the interface thread only. Never freed: holders of widgets that outlive
// main's statics still leave it on their way out.
ScopeHolderTable& scopeHolderTable() {
    static auto* table = new ScopeHolderTable;
    return *table;
}

bool sameScopeKind(const char* a, const char* b) {
    return a == b || std::strcmp(a, b) == 0;
}

}  // namespace

ScopeHolderBase::ScopeHolderBase(QWidget* owner, const char* kind)
    : QObject(owner), _owner(owner), _kind(kind) {
    scopeHolderTable()[owner].append(this);
}

ScopeHolderBase::~ScopeHolderBase() {
    ScopeHolderTable& table = scopeHolderTable();
    const auto found = table.find(_owner);
    if (found == table.end())
        return;
    auto& holders = found.value();
    holders.removeOne(this);
    if (holders.isEmpty())
        table.erase(found);
}

ScopeHolderBase* ScopeHolderBase::on(const QWidget* widget, const char* kind) {
    const ScopeHolderTable& table = scopeHolderTable();
    const auto found = table.constFind(widget);
    if (found == table.cend())
        return nullptr;
    for (ScopeHolderBase* holder : found.value()) {
        if (sameScopeKind(holder->_kind, kind))
            return holder;
    }
    return nullptr;
}

}  // namespace ostrune
