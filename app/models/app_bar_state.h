#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "models/callback.h"
#include "models/json_value.h"
#include "models/record.h"

class QWidget;

namespace ostrune {

// The search of a page (proxies, requests, connections, logs).
struct AppBarSearchState {
    // Called with every change of the search text, and with "" when it is cleared.
    Callback<void(const QString&)> onSearch;
    // The scaffold adds a search button to the bar by itself.
    bool autoAddSearch = true;
    // None: not searching. A text, even "": search mode is on.
    std::optional<QString> query;

    bool operator==(const AppBarSearchState&) const = default;
    OSTRUNE_RECORD(AppBarSearchState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(onSearch), OSTRUNE_FIELD(autoAddSearch),
                          OSTRUNE_FIELD(query)};
    }
};

// The page scaffold's bar, held by the scaffold while the page lives.
struct AppBarState {
    // Builders of extra bar actions; the scaffold keeps none.
    QList<Callback<QWidget*(QWidget* parent)>> actions;
    std::optional<AppBarSearchState> searchState;
    // An edit mode of the bar; nothing sets it.
    JsonValue editState;

    bool operator==(const AppBarState&) const = default;
    OSTRUNE_RECORD(AppBarState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(actions), OSTRUNE_FIELD(searchState),
                          OSTRUNE_FIELD(editState)};
    }
};

}  // namespace ostrune
