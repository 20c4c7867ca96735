#pragma once

#include <QColor>
#include <optional>

namespace ostrune {

// The side sheet's width when a caller sets none.
inline constexpr double kDefaultSheetMaxWidth = 360;

// How showSheet presents its content.
struct SheetProps {
    // Widest the side sheet may be; none: 360. No limit: the largest finite number.
    std::optional<double> maxWidth;
    // A bottom sheet may take the whole height, its content scrolling.
    bool isScrollControlled = false;
    // None: the sheet's own.
    std::optional<QColor> backgroundColor;

    bool operator==(const SheetProps&) const = default;
};

// How showExtend presents its content.
struct ExtendProps {
    std::optional<double> maxWidth;
    // Blur the page behind the side sheet, not only dim it.
    bool blur = true;
    // Always a pushed page, also in the wide view.
    bool forcePage = false;

    bool operator==(const ExtendProps&) const = default;
};

}  // namespace ostrune
