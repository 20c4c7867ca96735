#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

#include "widgets/navigation/navigator.h"

namespace ostrune {

// Around a page that must not simply be left: its route never pops by itself. Every attempt
// that may be refused asks onPop, and only a true answer, while the scope still stands and its
// route has not gone meanwhile, pops the nearest navigator. One ask runs at a time: requests
// while it runs are taken and dropped. A pop by code is not reported.
class CommonPopScope final : public PopGuard {
    Q_OBJECT
public:
    using PopCallback = std::function<QCoro::Task<bool>(QWidget* context)>;

    CommonPopScope(QWidget* child, PopCallback onPop, QWidget* parent = nullptr);
    // For an answer known at once.
    static PopCallback answer(std::function<bool(QWidget* context)> onPop);

    QWidget* child() const { return _child; }
    // An ask is running.
    bool isAsking() const { return _asking; }

protected:
    void popRefused() override;

private:
    static QCoro::Task<> askAndPop(QPointer<CommonPopScope> scope, PopCallback onPop);

    QWidget* _child;
    PopCallback _onPop;
    bool _asking = false;
};

}  // namespace ostrune
