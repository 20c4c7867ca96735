#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "actions/global_state.h"
#include "motion_fixture.h"
#include "providers/runtime.h"
#include "rx/rx.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/navigator.h"
#include "widgets/navigation/page_route.h"

namespace ostrune::test {

// What an awaited route gave, once its awaiter has resumed.
template <typename T>
struct Outcome {
    bool resumed = false;
    std::optional<T> value;
};

template <typename T>
QCoro::Task<> recordInto(PopResult<T> result, Outcome<T>& out) {
    out.value = co_await std::move(result);
    out.resumed = true;
}

// A page that paints its colour and holds a button, so focus has somewhere to go.
inline QWidget* makePage(QColor colour, const QString& name = {}) {
    auto* page = new Swatch(colour);
    page->setObjectName(name);
    return page;
}

// A plain page route whose page stays where it is, for the stack's own rules.
class StillTransition final : public PageTransitionBuilder {
public:
    void setAnimations(Animation& primary, Animation&) override { _primary = &primary; }
    SnapshotTransform pageTransform(Qt::LayoutDirection) const override {
        SnapshotTransform t;
        t.opacity = _primary->value();
        return t;
    }

private:
    Animation* _primary = nullptr;
};

inline PageRoute* plainPage(QWidget* page, int ms = 100) {
    return new PageRoute([page] { return page; }, std::make_unique<StillTransition>(),
                         Duration(ms));
}

inline ModalRoute* plainModal(QWidget* content, bool dismissible = true) {
    ModalRoute::Options options;
    options.barrierColor = QColor(0, 0, 0, 97);
    options.dismissible = dismissible;
    options.barrierLabel = QStringLiteral("Dismiss");
    options.transitionDuration = Duration(100);
    return new ModalRoute([content] { return content; }, options);
}

// A window whose whole area is a root navigator with one page, virtual time and a state
// container installed as the global state's.
struct NavigationTest : MotionTest {
    rx::Container container;
    Navigator* navigator = new Navigator;
    QWidget* home = makePage(Qt::white, QStringLiteral("home"));

    NavigationTest() {
        globalState().setContainer(&container);
        layout->addWidget(navigator);
        window->resize(400, 300);
        (void)navigator->push<int>(plainPage(home));
    }
    ~NavigationTest() override {
        window.reset();
        settle();
        globalState().setContainer(nullptr);
    }
    void showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        layout->activate();
        settle();
    }
    // Delivers queued results and deferred deletions.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void finish() {
        advance(1000);
        settle();
    }
};

}  // namespace ostrune::test
