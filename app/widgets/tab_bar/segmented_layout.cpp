/*
 * Turns what the segments ask for and the room they are given into sizes, rectangles and a
 * baseline. Nothing is stored between calls, so positions and hit tests agree only if the caller
 * passes them the same segment width. Segments share one width and one height, both led by the
 * largest content. The thumb functions work on finished rectangles and know nothing of
 * constraints.
 */
#include "widgets/tab_bar/segmented_layout.h"

#include <algorithm>

namespace ostrune {

QSizeF BoxConstraints::constrain(QSizeF size) const {
    // std::clamp needs ordered bounds, so a maximum below the minimum is lifted to it and the
    // minimum wins: 100 to 50 gives 100.
    return {std::clamp(size.width(), minWidth, std::max(minWidth, maxWidth)),
            std::clamp(size.height(), minHeight, std::max(minHeight, maxHeight))};
}

namespace SegmentedLayout {

namespace {

template <typename F>
double largestOf(const QList<SegmentIntrinsics>& segments, F field) {
    // Starting at 0 gives an empty list a defined result.
    double result = 0;
    for (const auto& s : segments)
        result = std::max(result, field(s));
    return result;
}

}  // namespace

double totalSeparatorWidth(qsizetype count) {
    return count > 1 ? kSeparatorWidth * static_cast<double>(count - 1) : 0.0;
}

double childWidth(const QList<SegmentIntrinsics>& segments, const BoxConstraints& constraints) {
    if (segments.isEmpty())
        return 0;
    const double n = static_cast<double>(segments.size());
    const double separators = totalSeparatorWidth(segments.size());
    const double wanted =
        largestOf(segments, [](const auto& s) { return s.maxWidth; }) + kSegmentPadding;
    // Separators come off before the division: three segments in a width of 302 get (302 - 2) / 3
    // = 100 each. Room smaller than the separators counts as 0, and an infinite maximum stays
    // infinite, leaving the wanted width uncapped.
    const double lower = std::max(0.0, (constraints.minWidth - separators) / n);
    const double upper = std::max(0.0, (constraints.maxWidth - separators) / n);
    // Here the upper share wins if the bounds conflict, unlike in constrain().
    return std::clamp(wanted, std::min(lower, upper), upper);
}

double childHeight(const QList<SegmentIntrinsics>& segments) {
    return std::max(kMinHeight, largestOf(segments, [](const auto& s) { return s.maxHeight; }));
}

QSizeF overallSize(const QList<SegmentIntrinsics>& segments, const BoxConstraints& constraints) {
    const double n = static_cast<double>(segments.size());
    const double width =
        n * childWidth(segments, constraints) + totalSeparatorWidth(segments.size());
    return constraints.constrain({width, childHeight(segments)});
}

double minIntrinsicWidth(const QList<SegmentIntrinsics>& segments) {
    const double widest = largestOf(segments, [](const auto& s) { return s.minWidth; });
    return (widest + kSegmentPadding) * static_cast<double>(segments.size()) +
           totalSeparatorWidth(segments.size());
}

double maxIntrinsicWidth(const QList<SegmentIntrinsics>& segments) {
    const double widest = largestOf(segments, [](const auto& s) { return s.maxWidth; });
    return (widest + kSegmentPadding) * static_cast<double>(segments.size()) +
           totalSeparatorWidth(segments.size());
}

double minIntrinsicHeight(const QList<SegmentIntrinsics>& segments) {
    return std::max(kMinHeight, largestOf(segments, [](const auto& s) { return s.minHeight; }));
}

double maxIntrinsicHeight(const QList<SegmentIntrinsics>& segments) {
    return childHeight(segments);
}

std::optional<double> dryBaseline(const QList<SegmentIntrinsics>& segments) {
    const double height = childHeight(segments);
    std::optional<double> result;
    for (const auto& s : segments) {
        if (!s.baseline)
            continue;
        // In a height of 28, content 16 high with its baseline at 12 gives (28 - 16) / 2 + 12 =
        // 18.
        const double baseline = (height - s.maxHeight) / 2 + *s.baseline;
        result = result ? std::min(*result, baseline) : baseline;
    }
    return result;
}

QRectF segmentRect(qsizetype index, double width, double height) {
    return {static_cast<double>(index) * (width + kSeparatorWidth), 0, width, height};
}

qsizetype closestSegmentIndex(double x, qsizetype count, double width) {
    for (qsizetype i = 0; i < count; ++i) {
        // A point on a separator belongs to the segment after it: at width 100, x = 100 gives 0
        // and x = 100.5 gives 1. A negative x gives 0.
        if (segmentRect(i, width, 0).right() >= x)
            return i;
    }
    // With no segments this is still 0, which is then no valid index.
    return std::max<qsizetype>(count - 1, 0);
}

QRectF moveThumbRectInBound(const QRectF& thumb, const QRectF& first, const QRectF& last) {
    // Each edge is clipped by itself, so a thumb pushed past an end gets narrower instead of being
    // moved back.
    const double left = std::max(thumb.left(), first.left() - 1);
    const double right = std::min(thumb.right(), last.right() + 1);
    return QRectF(QPointF(left, first.top()), QPointF(right, first.bottom()));
}

QRectF scaledThumb(const QRectF& thumb, double scale, SegmentLocation location) {
    const double width = thumb.width() * scale;
    const double height = thumb.height() * scale;
    double left = thumb.left();
    // For a thumb from 0 to 100 at scale 0.95, the left edge becomes 0, 5 or 2.5 in the order of
    // the cases.
    switch (location) {
        case SegmentLocation::leftmost:
            break;
        case SegmentLocation::rightmost:
            left = thumb.right() - width;
            break;
        case SegmentLocation::inbetween:
            left = thumb.left() + (thumb.width() - width) / 2;
            break;
    }
    // The height shrinks about the middle in every case.
    return {left, thumb.center().y() - height / 2, width, height};
}

}  // namespace SegmentedLayout

}  // namespace ostrune
