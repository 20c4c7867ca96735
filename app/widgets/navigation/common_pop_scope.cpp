#include "widgets/navigation/common_pop_scope.h"

#include <QPointer>
#include <QVBoxLayout>

#include "common/async.h"

namespace ostrune {

QCoro::Task<> CommonPopScope::askAndPop(QPointer<CommonPopScope> scope, PopCallback onPop) {
    bool pop = false;
    try {
        auto answer = onPop(scope.data());
        pop = co_await std::move(answer);
    } catch (...) {
        if (scope)
            scope->_asking = false;
        throw;
    }
    if (!scope)
        co_return;
    scope->_asking = false;
    if (!pop)
        co_return;
    // A route that went meanwhile (popped by code, or its navigator gone) is not popped again,
    // nor is the one that now lies under it.
    Route* route = Route::of(scope);
    Navigator* navigator = Navigator::of(scope);
    if (!route || route->isLeaving() || !navigator || route->navigator() != navigator)
        co_return;
    navigator->pop();
}

CommonPopScope::CommonPopScope(QWidget* child, PopCallback onPop, QWidget* parent)
    : PopGuard(parent), _child(child), _onPop(std::move(onPop)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

CommonPopScope::PopCallback CommonPopScope::answer(std::function<bool(QWidget*)> onPop) {
    return [onPop = std::move(onPop)](QWidget* context) -> QCoro::Task<bool> {
        co_return onPop(context);
    };
}

void CommonPopScope::popRefused() {
    // A second request while the first is still asked (a double click, Escape beside the
    // button) would ask twice and could act twice on both answers.
    if (_asking)
        return;
    _asking = true;
    detach(askAndPop(QPointer<CommonPopScope>(this), _onPop), QStringLiteral("pop scope"));
}

}  // namespace ostrune
