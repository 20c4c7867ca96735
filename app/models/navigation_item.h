#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/callback.h"
#include "models/icon_data.h"
#include "models/record.h"

class QWidget;

namespace ostrune {

// One entry of the main navigation. Lives in memory only; the home shell defines the entries.
struct NavigationItem {
    IconData icon;
    // Which page; also the key of the entry's localised title.
    PageLabel label = PageLabel::home;
    // Key of the localised description shown with the entry ("requestsDesc"); none for main pages.
    std::optional<QString> description;
    // Builds the page, as a child of the given parent, when it is shown.
    Callback<QWidget*(QWidget* parent)> builder;
    // The page keeps its state while another page is shown.
    bool keep = false;
    std::optional<QString> path;
    // Where the entry is shown.
    QList<NavigationItemMode> modes;

    bool operator==(const NavigationItem&) const = default;
    OSTRUNE_RECORD(NavigationItem);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(icon),    OSTRUNE_FIELD(label), OSTRUNE_FIELD(description),
                          OSTRUNE_FIELD(builder), OSTRUNE_FIELD(keep),  OSTRUNE_FIELD(path),
                          OSTRUNE_FIELD(modes)};
    }
};

}  // namespace ostrune
