#pragma once

// The home shell: the page view with the bottom bar or the side rail, and its back handling.

#include <QWidget>

#include "enum/enum.h"
#include "widgets/navigation/common_pop_scope.h"

namespace ostrune {

class AppSidebarContainer;
class HomeNavigationBar;
class HomePageView;

// The shell's back scope: its route never pops itself. A back request that reaches it closes
// the sub-page open over the current page, and with none asks the application to go back or
// exit.
class HomeBackScopeContainer final : public QWidget {
    Q_OBJECT
public:
    explicit HomeBackScopeContainer(QWidget* child, QWidget* parent = nullptr);
    CommonPopScope* scope() const { return _scope; }

private:
    CommonPopScope* _scope;
};

// The root page of the interface. Everything follows the state: the page shown is the current
// page label, the navigation its current items.
class HomePage final : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget* parent = nullptr);

    HomePageView* pageView() const { return _pageView; }
    HomeNavigationBar* navigationBar() const { return _bar; }
    AppSidebarContainer* sidebar() const { return _sidebar; }

private:
    void syncItems();
    void applyNavigationState();

    HomePageView* _pageView;
    HomeNavigationBar* _bar;
    AppSidebarContainer* _sidebar;
    QList<PageLabel> _barLabels;
};

}  // namespace ostrune
