#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <optional>

namespace ostrune {

// What a segment asks for, measured on its content.
struct SegmentIntrinsics {
    double minWidth = 0;
    double maxWidth = 0;
    double minHeight = 0;
    double maxHeight = 0;
    // From the top of the content; none when it has no text.
    std::optional<double> baseline;
};

struct BoxConstraints {
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double minWidth = 0;
    double maxWidth = kInfinity;
    double minHeight = 0;
    double maxHeight = kInfinity;

    static BoxConstraints tight(QSizeF size) {
        return {size.width(), size.width(), size.height(), size.height()};
    }
    QSizeF constrain(QSizeF size) const;
};

enum class SegmentLocation { leftmost, rightmost, inbetween };

// The sizing rules of the segmented control: equal segments, 1-wide separators between them,
// at least 28 high, 20 wider than the widest content.
namespace SegmentedLayout {

constexpr double kSeparatorWidth = 1.0;
constexpr double kMinHeight = 28.0;
constexpr double kSegmentPadding = 20.0;

double totalSeparatorWidth(qsizetype count);
// The width of every segment, held between the shares of the allowed widths.
double childWidth(const QList<SegmentIntrinsics>& segments, const BoxConstraints& constraints);
double childHeight(const QList<SegmentIntrinsics>& segments);
QSizeF overallSize(const QList<SegmentIntrinsics>& segments, const BoxConstraints& constraints);
double minIntrinsicWidth(const QList<SegmentIntrinsics>& segments);
double maxIntrinsicWidth(const QList<SegmentIntrinsics>& segments);
double minIntrinsicHeight(const QList<SegmentIntrinsics>& segments);
double maxIntrinsicHeight(const QList<SegmentIntrinsics>& segments);
// The smallest baseline of the segments laid out at segment size, content centred.
std::optional<double> dryBaseline(const QList<SegmentIntrinsics>& segments);
// Segment i in screen order, from x = 0, with the separators between.
QRectF segmentRect(qsizetype index, double width, double height);
// The first segment whose right edge is at or right of x, else the last.
qsizetype closestSegmentIndex(double x, qsizetype count, double width);

// The thumb kept within the first and last segments widened by 1, at the segments' height.
QRectF moveThumbRectInBound(const QRectF& thumb, const QRectF& first, const QRectF& last);
// The thumb at scale s: an end segment keeps its outer edge, one in between its centre.
QRectF scaledThumb(const QRectF& thumb, double scale, SegmentLocation location);

}  // namespace SegmentedLayout

}  // namespace ostrune
