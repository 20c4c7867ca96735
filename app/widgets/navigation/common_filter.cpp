#include "widgets/navigation/common_filter.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrune {

namespace {

using Byte = unsigned char;

// Columns per vertical strip: its two working copies stay in the core's own cache.
constexpr int kStripPixels = 64;
// Rows per horizontal band handed to one worker.
constexpr int kBandRows = 32;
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

// A pixel's four bytes spread into two 64-bit words, two 32-bit lanes each, so one add or
// multiply works on two channels: blue and red in one word, green and alpha in the other.
quint64 lanesBR(quint32 p) {
    return (p & 0xFFu) | (static_cast<quint64>(p & 0xFF0000u) << 16);
}
quint64 lanesGA(quint32 p) {
    return ((p >> 8) & 0xFFu) | (static_cast<quint64>(p & 0xFF000000u) << 8);
}

// One box pass along a row of pixels: each becomes the mean of the 2r + 1 around it, the edge
// pixels repeated past the ends.
void boxRow(const quint32* in, quint32* out, int width, int radius) {
    const MeanOf mean(radius);
    const quint64 half = mean.half | (static_cast<quint64>(mean.half) << 32);
    const int last = width - 1;
    quint64 br = static_cast<quint64>(radius + 1) * lanesBR(in[0]);
    quint64 ga = static_cast<quint64>(radius + 1) * lanesGA(in[0]);
    for (int i = 1; i <= radius; ++i) {
        br += lanesBR(in[std::min(i, last)]);
        ga += lanesGA(in[std::min(i, last)]);
    }
    auto step = [&](int x, int add, int sub) {
        const quint64 mbr = (br + half) * mean.factor;
        const quint64 mga = (ga + half) * mean.factor;
        out[x] = static_cast<quint32>(((mbr >> 16) & 0xFFu) | ((mga >> 8) & 0xFF00u) |
                                      ((mbr >> 32) & 0xFF0000u) | ((mga >> 24) & 0xFF000000u));
        br += lanesBR(in[add]) - lanesBR(in[sub]);
        ga += lanesGA(in[add]) - lanesGA(in[sub]);
    };
    if (width < 2 * radius + 2) {
        for (int x = 0; x < width; ++x)
            step(x, std::min(x + radius + 1, last), std::max(x - radius, 0));
        return;
    }
    // The ends clamp; the long middle needs no checks.
    int x = 0;
    for (; x < radius; ++x)
        step(x, x + radius + 1, 0);
    for (; x < width - radius - 1; ++x)
        step(x, x + radius + 1, x - radius);
    for (; x < width; ++x)
        step(x, last, x - radius);
}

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
    for (int y = 0; y < height; ++y) {
        Byte* out = dst + y * dstStride;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<Byte>(((sum[i] + mean.half) * mean.factor) >> 16);
        const Byte* add = src + std::min(y + radius + 1, last) * srcStride;
        const Byte* sub = src + std::max(y - radius, 0) * srcStride;
        for (int i = 0; i < n; ++i)
            sum[i] = static_cast<quint16>(sum[i] + add[i] - sub[i]);
    }
}

// The bands of every blur run here and nowhere else. A band never waits for anything, so a
// caller waiting for its bands always wakes, however many callers wait at once; a caller must
// never be one of these threads.
QThreadPool& bandPool() {
    static QThreadPool* pool = nullptr;
    if (!pool) {
        pool = new QThreadPool();
        pool->setObjectName(QStringLiteral("blur bands"));
        pool->setMaxThreadCount(QThread::idealThreadCount());
        // Bands still running when the application object goes end first.
        qAddPostRoutine([] { pool->waitForDone(); });
    }
    return *pool;
}

// Runs fn over [0, count) in pieces of `piece`, spread over the band pool.
template <typename Fn>
void inPieces(int count, int piece, Fn fn) {
    std::vector<std::pair<int, int>> ranges;
    for (int begin = 0; begin < count; begin += piece)
        ranges.emplace_back(begin, std::min(count, begin + piece));
    QtConcurrent::blockingMap(&bandPool(), ranges,
                              [&fn](const std::pair<int, int>& r) { fn(r.first, r.second); });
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
    inPieces(hh, kBandRows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const auto* top = reinterpret_cast<const quint32*>(sourceBits + 2 * y * sourceStride);
            const auto* bottom = reinterpret_cast<const quint32*>(
                sourceBits + std::min(2 * y + 1, h - 1) * sourceStride);
            auto* row = reinterpret_cast<quint32*>(outBits + y * outStride);
            for (int x = 0; x < hw; ++x) {
                const int left = 2 * x;
                const int right = std::min(2 * x + 1, w - 1);
                const quint32 lo = (top[left] & kLaneMask) + (top[right] & kLaneMask) +
                                   (bottom[left] & kLaneMask) + (bottom[right] & kLaneMask) +
                                   0x00020002u;
                const quint32 hi = ((top[left] >> 8) & kLaneMask) +
                                   ((top[right] >> 8) & kLaneMask) +
                                   ((bottom[left] >> 8) & kLaneMask) +
                                   ((bottom[right] >> 8) & kLaneMask) + 0x00020002u;
                row[x] = ((lo >> 2) & kLaneMask) | (((hi >> 2) & kLaneMask) << 8);
            }
        }
    });
    return out;
}

// One small row at twice its width, four times over: every output pixel lies a quarter of a
// source pixel from the nearest, so it weighs that one 3 and the next one 1 (edges repeat).
void doubledRow(const quint32* in, int sw, int width, quint32* lo, quint32* hi) {
    for (int n = 0; n < sw; ++n) {
        const quint32 p = in[n];
        const quint32 before = in[std::max(n - 1, 0)];
        const quint32 after = in[std::min(n + 1, sw - 1)];
        const quint32 pl = 3 * (p & kLaneMask);
        const quint32 ph = 3 * ((p >> 8) & kLaneMask);
        lo[2 * n] = pl + (before & kLaneMask);
        hi[2 * n] = ph + ((before >> 8) & kLaneMask);
        if (2 * n + 1 < width) {
            lo[2 * n + 1] = pl + (after & kLaneMask);
            hi[2 * n + 1] = ph + ((after >> 8) & kLaneMask);
        }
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
    inPieces(height, kBandRows, [&](int begin, int end) {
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
        for (int y = begin; y < end; ++y) {
            const int near = std::min(y / 2, sh - 1);
            const int far = std::clamp(y % 2 == 0 ? near - 1 : near + 1, 0, sh - 1);
            const Doubled& a = doubledOf(near);
            const Doubled& b = doubledOf(far);
            const quint32* nearLo = a.lo.data();
            const quint32* nearHi = a.hi.data();
            const quint32* farLo = b.lo.data();
            const quint32* farHi = b.hi.data();
            auto* row = reinterpret_cast<quint32*>(outBits + y * outStride);
            for (int x = 0; x < width; ++x) {
                const quint32 l = 3 * nearLo[x] + farLo[x] + 0x00080008u;
                const quint32 h = 3 * nearHi[x] + farHi[x] + 0x00080008u;
                row[x] = ((l >> 4) & kLaneMask) | (((h >> 4) & kLaneMask) << 8);
            }
        }
    });
    return out;
}

std::vector<int> passesOf(double sigma) {
    std::vector<int> radii;
    for (int r : BlurFilter::boxRadii(sigma)) {
        if (r > 0)
            radii.push_back(r);
    }
    return radii;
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

    // Along the rows: all passes of a row at once, in two row buffers.
    const std::vector<int> across = passesOf(sigmaX);
    if (!across.empty()) {
        inPieces(h, kBandRows, [&](int begin, int end) {
            std::vector<quint32> a(static_cast<size_t>(w)), b(a.size());
            for (int y = begin; y < end; ++y) {
                auto* row = reinterpret_cast<quint32*>(bits + y * stride);
                const quint32* in = row;
                for (size_t i = 0; i < across.size(); ++i) {
                    quint32* target =
                        i + 1 == across.size() ? row : (i % 2 == 0 ? a.data() : b.data());
                    if (target == in) {
                        std::copy_n(in, a.size(), b.data());
                        in = b.data();
                    }
                    boxRow(in, target, w, across[i]);
                    in = target;
                }
            }
        });
    }

    // Down the columns: all passes of a strip at once, in two strip buffers.
    const std::vector<int> down = passesOf(sigmaY);
    if (!down.empty()) {
        inPieces(w, kStripPixels, [&](int begin, int end) {
            const int n = (end - begin) * 4;
            std::vector<Byte> a(static_cast<size_t>(n) * h), b(a.size());
            std::vector<quint16> sums(static_cast<size_t>(n));
            const Byte* in = bits + begin * 4;
            qsizetype inStride = stride;
            for (size_t i = 0; i < down.size(); ++i) {
                const bool lastPass = i + 1 == down.size();
                Byte* target = lastPass ? bits + begin * 4 : (i % 2 == 0 ? a.data() : b.data());
                const qsizetype targetStride = lastPass ? stride : n;
                // The last pass writes into the image it may still be reading from: only when
                // it is the only pass, so copy the strip out first then.
                if (lastPass && in == target) {
                    for (int y = 0; y < h; ++y)
                        std::copy_n(in + y * inStride, n, a.data() + static_cast<size_t>(y) * n);
                    in = a.data();
                    inStride = n;
                }
                boxColumns(in, inStride, target, targetStride, n, h, down[i], sums.data());
                in = target;
                inStride = targetStride;
            }
        });
    }
    return out;
}

}  // namespace ostrune
