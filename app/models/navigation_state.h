#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/navigation_item.h"
#include "models/record.h"

namespace ostrune {

// The inputs of the home shell's navigation.
struct NavigationState {
    PageLabel pageLabel = PageLabel::home;
    // The entries that fit the current view width.
    QList<NavigationItem> navigationItems;
    ViewMode viewMode = ViewMode::mobile;
    // Interface language setting, so that labels are rebuilt when it changes.
    std::optional<QString> locale;
    // Position of the last entry whose label is pageLabel; 0 when none is.
    qint64 currentIndex = 0;

    bool operator==(const NavigationState&) const = default;
    OSTRUNE_RECORD(NavigationState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(pageLabel), OSTRUNE_FIELD(navigationItems),
                          OSTRUNE_FIELD(viewMode), OSTRUNE_FIELD(locale),
                          OSTRUNE_FIELD(currentIndex)};
    }

    // A state whose currentIndex is found from pageLabel.
    static NavigationState of(PageLabel pageLabel, QList<NavigationItem> navigationItems,
                              ViewMode viewMode, std::optional<QString> locale) {
        qint64 index = 0;
        for (qsizetype i = 0; i < navigationItems.size(); ++i) {
            if (navigationItems[i].label == pageLabel)
                index = i;
        }
        return {pageLabel, std::move(navigationItems), viewMode, std::move(locale), index};
    }
};

}  // namespace ostrune
