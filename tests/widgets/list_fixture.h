#pragma once

#include <QPushButton>
#include <QTest>

#include "navigation_fixture.h"
#include "providers/runtime.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/navigation/modal_route.h"

namespace ostrune::test {

// The root navigator as the application's, a view size for the dialogs, and the window shown.
struct ListFixture : NavigationTest {
    explicit ListFixture(QSize size = {400, 600}) {
        Navigator::setApplicationRoot(navigator);
        setViewSize(size);
        showWindow();
    }
    ~ListFixture() override { Navigator::setApplicationRoot(nullptr); }

    void setViewSize(QSize size) {
        container.read(viewSizeProvider.notifier())->set(QSizeF(size));
        window->resize(size);
    }
    ModalRoute* dialogRoute() { return dynamic_cast<ModalRoute*>(navigator->topRoute()); }
    template <typename W>
    W* dialog() {
        ModalRoute* route = dialogRoute();
        return route ? dynamic_cast<W*>(route->content()) : nullptr;
    }
    void tapBarrier() {
        QTest::mouseClick(dialogRoute()->view(), Qt::LeftButton, {}, QPoint(3, 3));
    }
    static void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // Puts widget on the home page, laid out and shown.
    void place(QWidget* widget) {
        home->setLayout(new QVBoxLayout);
        home->layout()->addWidget(widget);
        static_cast<QVBoxLayout*>(home->layout())->addStretch();
        home->layout()->activate();
        settle();
    }
};

}  // namespace ostrune::test
