#pragma once

// The ten pages of the home shell and where each is shown.

#include <QList>
#include <QMap>

#include "enum/enum.h"
#include "models/callback.h"
#include "models/icon_data.h"
#include "models/navigation_item.h"

class QWidget;

namespace ostrune {

// What the home shell knows of a page: drawn and built by the layers above the state.
struct NavigationPage {
    IconData icon;
    bool keep = false;
    Callback<QWidget*(QWidget* parent)> builder;

    bool operator==(const NavigationPage&) const = default;
};

class Navigation {
public:
    // The ten items in their fixed order with their placements; a page that is not offered has
    // none. Each item is completed from the installed page of its label.
    QList<NavigationItem> getItems(bool proxiesOffered, bool logsOffered) const;

    // Installed once by the home shell, before the items are first read.
    void setPages(QMap<PageLabel, NavigationPage> pages) { _pages = std::move(pages); }

private:
    QMap<PageLabel, NavigationPage> _pages;
};

Navigation& navigation();

inline void setNavigationPages(QMap<PageLabel, NavigationPage> pages) {
    navigation().setPages(std::move(pages));
}

}  // namespace ostrune
