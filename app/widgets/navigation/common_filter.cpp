#include "widgets/navigation/common_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ostrune {

namespace {

// From this sigma on, the blur runs at half the resolution.
constexpr double kHalvingSigma = 3.0;

namespace base {
#include "widgets/navigation/common_filter_kernels.inc"
}  // namespace base

// The same loops on 256-bit vectors, chosen at run time where the processor has them.
#if defined(__clang__) && defined(__x86_64__)
#define OSTRUNE_BLUR_WIDE 1
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#define OSTRUNE_BLUR_KERNELS_WIDE 1
namespace wide {
#include "widgets/navigation/common_filter_kernels.inc"
}  // namespace wide
#undef OSTRUNE_BLUR_KERNELS_WIDE
#pragma clang attribute pop
#endif

using Byte = unsigned char;

// The loops of one instruction set.
struct Kernels {
    decltype(&base::halvedInto) halvedInto;
    decltype(&base::doubledInto) doubledInto;
    decltype(&base::transpose) transpose;
    decltype(&base::passesDown) passesDown;
};

const Kernels& kernels() {
    static const Kernels chosen = [] {
#ifdef OSTRUNE_BLUR_WIDE
        if (__builtin_cpu_supports("avx2"))
            return Kernels{wide::halvedInto, wide::doubledInto, wide::transpose, wide::passesDown};
#endif
        return Kernels{base::halvedInto, base::doubledInto, base::transpose, base::passesDown};
    }();
    return chosen;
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
    // Two rows of 16-bit lanes while scaling back.
    std::vector<quint32> lanes;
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

// All passes down the columns of a w x h picture, in place, in this thread's working memory.
void passesDown(Byte* bits, qsizetype stride, int w, int h, const std::vector<int>& radii) {
    Scratch& work = scratch();
    const size_t bytes = static_cast<size_t>(w) * 4 * static_cast<size_t>(h);
    kernels().passesDown(bits, stride, w, h, radii.data(), static_cast<int>(radii.size()),
                         sized(work.a, bytes), sized(work.b, bytes),
                         sized(work.sums, static_cast<size_t>(w) * 4));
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
        const int w = source.width();
        const int h = source.height();
        QImage small((w + 1) / 2, (h + 1) / 2, QImage::Format_ARGB32_Premultiplied);
        kernels().halvedInto(source.constBits(), source.bytesPerLine(), w, h, small.bits(),
                             small.bytesPerLine());
        small = BlurFilter{sigmaX / 2.0, sigmaY / 2.0}.boxPasses(std::move(small));
        QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
        kernels().doubledInto(small.constBits(), small.bytesPerLine(), small.width(),
                              small.height(), out.bits(), out.bytesPerLine(), w, h,
                              sized(scratch().lanes, 2 * static_cast<size_t>(small.width() + 2)));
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
        kernels().transpose(bits, stride, w, h, turned, turnedStride);
        passesDown(turned, turnedStride, h, w, across);
        kernels().transpose(turned, turnedStride, h, w, bits, stride);
    }
    const std::vector<int> down = passesOf(sigmaY);
    if (!down.empty())
        passesDown(bits, stride, w, h, down);
    return out;
}

}  // namespace ostrune
