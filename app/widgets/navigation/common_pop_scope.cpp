#include "widgets/navigation/common_pop_scope.h"

#include <QPointer>
#include <QVBoxLayout>

#include "common/async.h"

namespace ostrune {

namespace {

QCoro::Task<> askAndPop(QPointer<CommonPopScope> scope, CommonPopScope::PopCallback onPop) {
    auto answer = onPop(scope.data());
    const bool pop = co_await std::move(answer);
    if (!pop || !scope)
        co_return;
    // A route that went meanwhile (popped by code, or its navigator gone) is not popped again,
    // nor is the one that now lies under it.
    Route* route = Route::of(scope);
    Navigator* navigator = Navigator::of(scope);
    if (!route || route->isLeaving() || !navigator || route->navigator() != navigator)
        co_return;
    navigator->pop();
}

}  // namespace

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
    detach(askAndPop(QPointer<CommonPopScope>(this), _onPop), QStringLiteral("pop scope"));
}

}  // namespace ostrune
