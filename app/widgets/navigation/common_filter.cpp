#include "widgets/navigation/common_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace ostrune {

namespace {

using Byte = unsigned char;

// Fixed-point 1 / (2r + 1): a sum times this, shifted by 16, is the mean.
quint32 meanFactor(int radius) {
    return static_cast<quint32>((1u << 16) / static_cast<quint32>(2 * radius + 1));
}

// One box pass along each row: every pixel becomes the mean of the 2r + 1 pixels around it.
void boxRows(const Byte* src, Byte* dst, int width, int height, qsizetype stride, int radius) {
    const quint32 factor = meanFactor(radius);
    const int last = width - 1;
    for (int y = 0; y < height; ++y) {
        const Byte* in = src + y * stride;
        Byte* out = dst + y * stride;
        quint32 sum[4];
        for (int c = 0; c < 4; ++c) {
            sum[c] = static_cast<quint32>(radius + 1) * in[c];
            for (int i = 1; i <= radius; ++i)
                sum[c] += in[std::min(i, last) * 4 + c];
        }
        for (int x = 0; x < width; ++x) {
            const Byte* add = in + std::min(x + radius + 1, last) * 4;
            const Byte* sub = in + std::max(x - radius, 0) * 4;
            for (int c = 0; c < 4; ++c) {
                out[x * 4 + c] = static_cast<Byte>((sum[c] * factor + (1u << 15)) >> 16);
                sum[c] += add[c];
                sum[c] -= sub[c];
            }
        }
    }
}

// The same down each column, a whole row of sums at a time so memory is read in order.
void boxColumns(const Byte* src, Byte* dst, int width, int height, qsizetype stride, int radius,
                std::vector<quint32>& sums) {
    const quint32 factor = meanFactor(radius);
    const int last = height - 1;
    const int n = width * 4;
    sums.assign(static_cast<size_t>(n), 0);
    quint32* sum = sums.data();
    for (int i = 0; i < n; ++i)
        sum[i] = static_cast<quint32>(radius + 1) * src[i];
    for (int k = 1; k <= radius; ++k) {
        const Byte* row = src + std::min(k, last) * stride;
        for (int i = 0; i < n; ++i)
            sum[i] += row[i];
    }
    for (int y = 0; y < height; ++y) {
        Byte* out = dst + y * stride;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<Byte>((sum[i] * factor + (1u << 15)) >> 16);
        const Byte* add = src + std::min(y + radius + 1, last) * stride;
        const Byte* sub = src + std::max(y - radius, 0) * stride;
        for (int i = 0; i < n; ++i)
            sum[i] += static_cast<quint32>(add[i]) - sub[i];
    }
}

}  // namespace

std::array<int, 3> BlurFilter::boxRadii(double sigma) {
    // Three boxes whose variances add up to sigma²: widths wl and wl + 2, odd.
    constexpr int passes = 3;
    if (sigma <= 0.0)
        return {0, 0, 0};
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = static_cast<int>(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double m = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) /
                     (-4.0 * wl - 4.0);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < smaller ? wl : wu) - 1) / 2;
    return radii;
}

QImage BlurFilter::apply(const QImage& image) const {
    QImage a = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.isNull() || a.width() == 0 || a.height() == 0)
        return a;
    // convertToFormat may share the input's data; the passes write in place.
    a.detach();
    QImage b(a.size(), QImage::Format_ARGB32_Premultiplied);
    b.setDevicePixelRatio(a.devicePixelRatio());
    const int w = a.width();
    const int h = a.height();
    const qsizetype stride = a.bytesPerLine();
    Byte* pa = a.bits();
    Byte* pb = b.bits();
    for (int r : boxRadii(sigmaX)) {
        if (r == 0)
            continue;
        boxRows(pa, pb, w, h, stride, r);
        std::swap(pa, pb);
    }
    std::vector<quint32> sums;
    for (int r : boxRadii(sigmaY)) {
        if (r == 0)
            continue;
        boxColumns(pa, pb, w, h, stride, r, sums);
        std::swap(pa, pb);
    }
    return pa == a.bits() ? a : b;
}

}  // namespace ostrune
