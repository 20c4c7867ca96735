#include "widgets/navigation/common_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrune {

namespace {

using Byte = unsigned char;

// From this sigma on, the blur runs at half the resolution.
constexpr double kHalvingSigma = 3.0;

// The mean of 2r + 1 values from their sum, rounded: (sum + r) times 1 / (2r + 1) in 16-bit fixed
// point, taken up so that whole multiples come out exact. Sums stay below 2^13 (at most 2r + 1
// bytes, r <= 15), so the product fits in 32 bits.
struct MeanOf {
    quint32 half;
    quint32 factor;
    explicit MeanOf(int radius)
        : half(static_cast<quint32>(radius)),
          factor(((1u << 16) + static_cast<quint32>(2 * radius)) /
                 static_cast<quint32>(2 * radius + 1)) {}
};

// One box pass down n bytes of columns: a row of 16-bit sums at a time, so memory is read in
// order and eight channels go through at once.
void boxColumns(const Byte* src, qsizetype srcStride, Byte* dst, qsizetype dstStride, int n,
                int height, int radius, quint16* sum) {
    const MeanOf mean(radius);
    const int last = height - 1;
    for (int i = 0; i < n; ++i)
        sum[i] = static_cast<quint16>((radius + 1) * src[i]);
    for (int k = 1; k <= radius; ++k) {
        const Byte* row = src + std::min(k, last) * srcStride;
        for (int i = 0; i < n; ++i)
            sum[i] = static_cast<quint16>(sum[i] + row[i]);
    }
    // Sums and the factor fit 16 bits (r >= 1): the mean is the high half of their product.
    const auto half = static_cast<quint16>(mean.half);
    const auto factor = static_cast<quint16>(mean.factor);
    for (int y = 0; y < height; ++y) {
        Byte* out = dst + y * dstStride;
        for (int i = 0; i < n; ++i) {
            const auto biased = static_cast<quint16>(sum[i] + half);
            out[i] = static_cast<Byte>((static_cast<quint32>(biased) * factor) >> 16);
        }
        const Byte* add = src + std::min(y + radius + 1, last) * srcStride;
        const Byte* sub = src + std::max(y - radius, 0) * srcStride;
        for (int i = 0; i < n; ++i)
            sum[i] = static_cast<quint16>(sum[i] + add[i] - sub[i]);
    }
}

// Two channels of a pixel in 16-bit lanes: blue and red, or (shifted) green and alpha.
constexpr quint32 kLaneMask = 0x00FF00FFu;

// Half the size, each pixel the mean of the 2 x 2 it covers (the last row and column repeat
// where the size is odd).
QImage halved(const QImage& source) {
    const int w = source.width();
    const int h = source.height();
    const int hw = (w + 1) / 2;
    const int hh = (h + 1) / 2;
    QImage out(hw, hh, QImage::Format_ARGB32_Premultiplied);
    const uchar* sourceBits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    uchar* outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    const auto mean = [](quint32 a, quint32 b, quint32 c, quint32 d) {
        const quint32 lo =
            (a & kLaneMask) + (b & kLaneMask) + (c & kLaneMask) + (d & kLaneMask) + 0x00020002u;
        const quint32 hi = ((a >> 8) & kLaneMask) + ((b >> 8) & kLaneMask) +
                           ((c >> 8) & kLaneMask) + ((d >> 8) & kLaneMask) + 0x00020002u;
        return ((lo >> 2) & kLaneMask) | (((hi >> 2) & kLaneMask) << 8);
    };
    // Whole pairs of columns first; an odd last column pairs with itself.
    const int pairs = w / 2;
    for (int y = 0; y < hh; ++y) {
        const auto* top = reinterpret_cast<const quint32*>(sourceBits + 2 * y * sourceStride);
        const auto* bottom = reinterpret_cast<const quint32*>(
            sourceBits + std::min(2 * y + 1, h - 1) * sourceStride);
        auto* row = reinterpret_cast<quint32*>(outBits + y * outStride);
        for (int x = 0; x < pairs; ++x)
            row[x] = mean(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
        if (pairs < hw)
            row[pairs] = mean(top[w - 1], top[w - 1], bottom[w - 1], bottom[w - 1]);
    }
    return out;
}

// One small row at twice its width, four times over: every output pixel lies a quarter of a
// source pixel from the nearest, so it weighs that one 3 and the next one 1 (edges repeat).
void doubledRow(const quint32* in, int sw, int width, quint32* lo, quint32* hi) {
    const auto put = [&](int n, quint32 before, quint32 after, bool second) {
        const quint32 p = in[n];
        const quint32 pl = 3 * (p & kLaneMask);
        const quint32 ph = 3 * ((p >> 8) & kLaneMask);
        lo[2 * n] = pl + (before & kLaneMask);
        hi[2 * n] = ph + ((before >> 8) & kLaneMask);
        if (second) {
            lo[2 * n + 1] = pl + (after & kLaneMask);
            hi[2 * n + 1] = ph + ((after >> 8) & kLaneMask);
        }
    };
    // The ends repeat their edge pixel; the middle needs no checks.
    const int last = sw - 1;
    put(0, in[0], in[std::min(1, last)], 1 < width);
    for (int n = 1; n < last; ++n)
        put(n, in[n - 1], in[n + 1], true);
    if (last > 0)
        put(last, in[last - 1], in[last], 2 * last + 1 < width);
}

// One output row from the doubled forms of its nearer and farther small rows (3 to 1). The
// rows never overlap: told so, the compiler runs the loop on whole vectors.
void betweenRows(const quint32* __restrict nearLo, const quint32* __restrict nearHi,
                 const quint32* __restrict farLo, const quint32* __restrict farHi,
                 quint32* __restrict row, int width) {
    for (int x = 0; x < width; ++x) {
        const quint32 l = 3 * nearLo[x] + farLo[x] + 0x00080008u;
        const quint32 h = 3 * nearHi[x] + farHi[x] + 0x00080008u;
        row[x] = ((l >> 4) & kLaneMask) | (((h >> 4) & kLaneMask) << 8);
    }
}

// Back to full size by linear interpolation, along the rows and then between them (3 to 1
// again), keeping the doubled forms of the three small rows in use.
QImage doubled(const QImage& small, QSize size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    const int sw = small.width();
    const int sh = small.height();
    const int width = size.width();
    const int height = size.height();
    const uchar* smallBits = small.constBits();
    const qsizetype smallStride = small.bytesPerLine();
    uchar* outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    struct Doubled {
        int row = -1;
        std::vector<quint32> lo, hi;
    };
    {
        std::array<Doubled, 3> cache;
        auto doubledOf = [&](int row) -> const Doubled& {
            Doubled& slot = cache[static_cast<size_t>(row % 3)];
            if (slot.row != row) {
                slot.lo.resize(static_cast<size_t>(width));
                slot.hi.resize(static_cast<size_t>(width));
                doubledRow(reinterpret_cast<const quint32*>(smallBits + row * smallStride), sw,
                           width, slot.lo.data(), slot.hi.data());
                slot.row = row;
            }
            return slot;
        };
        for (int y = 0; y < height; ++y) {
            const int near = std::min(y / 2, sh - 1);
            const int far = std::clamp(y % 2 == 0 ? near - 1 : near + 1, 0, sh - 1);
            const Doubled& a = doubledOf(near);
            const Doubled& b = doubledOf(far);
            const quint32* nearLo = a.lo.data();
            const quint32* nearHi = a.hi.data();
            const quint32* farLo = b.lo.data();
            const quint32* farHi = b.hi.data();
            betweenRows(nearLo, nearHi, farLo, farHi,
                        reinterpret_cast<quint32*>(outBits + y * outStride), width);
        }
    }
    return out;
}

// A w x h picture mirrored about its diagonal into an h x w one, in small blocks so both sides
// stay in cache.
void transpose(const uchar* inBits, qsizetype inStride, int w, int h, uchar* outBits,
               qsizetype outStride) {
    constexpr int kBlock = 16;
    for (int by = 0; by < h; by += kBlock) {
        const int ey = std::min(by + kBlock, h);
        for (int bx = 0; bx < w; bx += kBlock) {
            const int ex = std::min(bx + kBlock, w);
            for (int y = by; y < ey; ++y) {
                const auto* row = reinterpret_cast<const quint32*>(inBits + y * inStride);
                for (int x = bx; x < ex; ++x)
                    reinterpret_cast<quint32*>(outBits + x * outStride)[y] = row[x];
            }
        }
    }
}

std::vector<int> passesOf(double sigma) {
    std::vector<int> radii;
    for (int r : BlurFilter::boxRadii(sigma)) {
        if (r > 0)
            radii.push_back(r);
    }
    return radii;
}

// Working memory kept by each thread that blurs: fresh megabytes on every blur cost more in
// page faults than the passes themselves.
struct Scratch {
    std::vector<Byte> a, b;
    std::vector<quint16> sums;
    std::vector<quint32> turned;
};

Scratch& scratch() {
    thread_local Scratch instance;
    return instance;
}

template <typename T>
T* sized(std::vector<T>& buffer, size_t size) {
    if (buffer.size() < size)
        buffer.resize(size);
    return buffer.data();
}

// All passes down the columns of a w x h picture, in place: each over whole rows, a row of sums
// at a time, between two buffers.
void passesDown(Byte* bits, qsizetype stride, int w, int h, const std::vector<int>& radii) {
    Scratch& work = scratch();
    const int n = w * 4;
    const size_t bytes = static_cast<size_t>(n) * h;
    Byte* a = sized(work.a, bytes);
    Byte* b = sized(work.b, bytes);
    quint16* sums = sized(work.sums, static_cast<size_t>(n));
    const Byte* in = bits;
    qsizetype inStride = stride;
    for (size_t i = 0; i < radii.size(); ++i) {
        const bool lastPass = i + 1 == radii.size();
        Byte* target = lastPass ? bits : (i % 2 == 0 ? a : b);
        const qsizetype targetStride = lastPass ? stride : n;
        // The last pass writes into the picture it may still be reading from: only when it is
        // the only pass, so copy the picture out first then.
        if (lastPass && in == target) {
            for (int y = 0; y < h; ++y)
                std::copy_n(in + y * inStride, n, a + static_cast<size_t>(y) * n);
            in = a;
            inStride = n;
        }
        boxColumns(in, inStride, target, targetStride, n, h, radii[i], sums);
        in = target;
        inStride = targetStride;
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
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || source.width() < 2 || source.height() < 2)
        return source;
    // A wide blur loses nothing to half the resolution: blurring a quarter of the pixels with
    // half the sigma and scaling back is the same picture at a quarter of the work.
    if (sigmaX >= kHalvingSigma && sigmaY >= kHalvingSigma) {
        QImage small = halved(source);
        small = BlurFilter{sigmaX / 2.0, sigmaY / 2.0}.boxPasses(std::move(small));
        QImage out = doubled(small, source.size());
        out.setDevicePixelRatio(source.devicePixelRatio());
        return out;
    }
    return boxPasses(std::move(source));
}

QImage BlurFilter::boxPasses(QImage out) const {
    // The input may share its data with the caller's picture; the passes write into it.
    out.detach();
    const int w = out.width();
    const int h = out.height();
    const qsizetype stride = out.bytesPerLine();
    Byte* bits = out.bits();
    // Along the rows as down the columns of the turned picture: a running sum down whole rows
    // handles every channel of a row at once, while one along a row waits on itself.
    const std::vector<int> across = passesOf(sigmaX);
    if (!across.empty()) {
        const qsizetype turnedStride = qsizetype(h) * 4;
        auto* turned = reinterpret_cast<Byte*>(
            sized(scratch().turned, static_cast<size_t>(w) * static_cast<size_t>(h)));
        transpose(bits, stride, w, h, turned, turnedStride);
        passesDown(turned, turnedStride, h, w, across);
        transpose(turned, turnedStride, h, w, bits, stride);
    }
    const std::vector<int> down = passesOf(sigmaY);
    if (!down.empty())
        passesDown(bits, stride, w, h, down);
    return out;
}

}  // namespace ostrune
