#pragma once

#include <QString>
#include <optional>

namespace ostrune {

// The icon and label of a card's header.
struct Info {
    QString label;
    // An icon by name; none shows the label alone.
    std::optional<QString> iconName;

    bool operator==(const Info&) const = default;
};

}  // namespace ostrune
