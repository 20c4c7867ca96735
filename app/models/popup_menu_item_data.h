#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/callback.h"
#include "models/icon_data.h"

namespace ostrune {

// One entry of a popup menu. A plain holder of fields: no value equality (two entries are the
// same only when they are the same object) and no text form.
struct PopupMenuItemData {
    QString label;
    // Absent: the entry does nothing (and is disabled unless it has sub-entries).
    Callback<void()> onPressed;
    std::optional<IconData> icon;
    // Drawn in the error colours (entries that delete).
    bool danger = false;
    // When not empty, pressing the entry opens a sub-menu with these instead of onPressed.
    QList<PopupMenuItemData> subItems;

    bool opensSubMenu() const { return !subItems.isEmpty(); }
    bool isEnabled() const { return opensSubMenu() || static_cast<bool>(onPressed); }
};

}  // namespace ostrune
