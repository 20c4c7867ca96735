#pragma once

#include <QImage>
#include <array>

namespace ostrune {

// A Gaussian blur, approximated by three box passes in each direction; pixels past the edges
// repeat the edge (clamped), so the borders do not darken. From sigma 3 on it runs at half the
// resolution with half the sigma.
struct BlurFilter {
    double sigmaX = 0.0;
    double sigmaY = 0.0;

    // A blurred copy, premultiplied ARGB32; the input is left as it is.
    QImage apply(const QImage& image) const;
    // The box radii of the three passes for sigma.
    static std::array<int, 3> boxRadii(double sigma);
    // The three passes each way at full resolution, on a premultiplied ARGB32 picture.
    QImage boxPasses(QImage image) const;
};

// The blur behind sheets and dialogs: sigma 5 both ways.
inline constexpr BlurFilter commonFilter{5.0, 5.0};

}  // namespace ostrune
