/*
 * Draws one frame of animated water from a running value and the colours, mode and presences held
 * by the painter. WaterlineState::of turns running and mode into wave and glow numbers, surfaceY
 * gives the height of the water at an x, and paint samples that curve once and reuses it for the
 * water, the glow band, the strokes and the bright line. Labels drift up as pictures rendered
 * beforehand by buildHeroFloaters, so no text is laid out per frame.
 */
#include "custom/ui/home/waterline_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>
#include <cmath>
#include <numbers>

#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"

namespace ostrune {

using ostrune_look::withOpacity;

namespace {

constexpr double kWaterPi = std::numbers::pi;

QImage floaterPicture(const QString& label, double fontSize) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(fontSize)));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(label) + 4, metrics.height() + 2);
    // Twice the resolution: the label is drawn scaled down on dense screens too.
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so font and rectangle stay in logical units: a 40 x 18 label
    // fills 80 x 36 pixels and still draws as 40 x 18.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, label);
    return image;
}

// The antialiasing rasteriser keeps each pixel row's edge cells in a sorted list, so a surface
// running the whole width costs the square of its length. Cut into slabs it costs a slab's
// width instead, and where every cut falls on a whole device pixel column each pixel is covered
// by one slab exactly as by the whole shape: the picture stays the same to the bit.
constexpr qsizetype kSlabSamples = 16;

// The sample indexes where the shape under the surface may be cut, first and last included.
QList<qsizetype> waterSlabCuts(const QPolygonF& samples, const QTransform& device) {
    QList<qsizetype> cuts{0};
    const qsizetype last = samples.size() - 1;
    // A rotated or sheared device turns a vertical cut into a slanted one.
    if (device.type() <= QTransform::TxScale) {
        // Looks for a cut from 16 samples after the previous one and moves on until a sample hits
        // a whole device column. At a scale of 1.25 without offset, x = 50 maps to 62.5 and is
        // passed over, x = 52 maps to 65 and is taken. If none fits, the surface stays one slab.
        for (qsizetype i = kSlabSamples; i < last; ++i) {
            if (i - cuts.last() < kSlabSamples)
                continue;
            const double x = device.map(samples[i]).x();
            if (x == std::round(x))
                cuts.append(i);
        }
    }
    if (last > 0)
        cuts.append(last);
    return cuts;
}

// Fills what lies between the surface and the line at bottom, slab by slab.
void fillUnderSurface(QPainter& painter, const QPolygonF& samples, const QList<qsizetype>& cuts,
                      double bottom) {
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        const qsizetype from = cuts[k];
        const qsizetype to = cuts[k + 1];
        // Both end samples belong to the slab, so neighbours share the sample at the cut and leave
        // no gap.
        QPolygonF slab(samples.begin() + from, samples.begin() + to + 1);
        slab.append(QPointF(samples[to].x(), bottom));
        slab.append(QPointF(samples[from].x(), bottom));
        QPainterPath path;
        path.addPolygon(slab);
        path.closeSubpath();
        painter.drawPath(path);
    }
}

}  // namespace

QList<HeroFloater> buildHeroFloaters(LaneScene scene) {
    QStringList labels;
    if (scene == LaneScene::ai)
        labels = {QStringLiteral("GPT"), QStringLiteral("Claude"), QStringLiteral("Gemini"),
                  QStringLiteral("Grok")};
    else if (scene == LaneScene::streaming)
        labels = {QStringLiteral("Netflix"), QStringLiteral("YouTube"), QStringLiteral("Disney+")};
    QList<HeroFloater> out;
    const auto n = static_cast<double>(labels.size());
    // The index alone fixes the numbers, so a scene gets the same list each time. Four labels sit
    // at 0.125, 0.375, 0.625 and 0.875 of the width, start at phases 0, 0.37, 0.74 and 0.11, and
    // measure 15, 18, 21 and 15 px; larger ones also rise faster and sway wider. Without labels n
    // is 0, but the loop body that divides by it does not run.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const auto k = static_cast<double>(i % 3);
        HeroFloater f;
        f.scene = scene;
        f.label = labels[i];
        f.fontSize = 15 + 3 * k;
        f.position = (static_cast<double>(i) + 0.5) / n;
        f.phase = std::fmod(0.37 * static_cast<double>(i), 1.0);
        f.speed = 0.85 + 0.12 * k;
        f.sway = 6 + 2.5 * k;
        f.peakOpacity = 0.1 + 0.055 * static_cast<double>(i % 4);
        f.wobble = 2.5 + 1.5 * static_cast<double>(i % 2);
        f.picture = floaterPicture(f.label, f.fontSize);
        out.append(f);
    }
    return out;
}

WaterlineState WaterlineState::of(bool running, std::optional<BeginnerHomeMode> mode,
                                  double value) {
    // Not running outranks any mode. The numbers are positional and must follow the member order
    // of WaterlineState.
    if (!running)
        return {1.4, 0.16, 0.1, 2.6, 0.22, 1.0};
    if (!mode)
        return {4.4, 0.30, 0.34, 4.6, 0.6, 1.0};
    if (*mode == BeginnerHomeMode::daily)
        return {3.2, 0.24, 0.26, 3.8, 0.46, 1.0};
    // b swings between 0.85 and 1.0 once per turn of value: 0.925 at 0, 1.0 at 0.25 and 0.85 at
    // 0.75. It scales three of the numbers while 5.0 and 4.6 hold still.
    const double b = 0.85 + 0.15 * (0.5 + 0.5 * std::sin(2 * kWaterPi * value));
    return {5.0, 0.34 * b, 0.34 * b, 4.6, 0.6 * b, b};
}

bool WaterlinePainter::shouldRepaint(const WaterlinePainter& old) const {
    // Lists are compared by length, with null as 0 like an empty list, since neither draws
    // anything; buildHeroFloaters gives 4 labels for ai and 3 for streaming.
    const auto count = [](const std::shared_ptr<const QList<HeroFloater>>& list) {
        return list ? list->size() : 0;
    };
    return old.value != value || old.running != running || old.accent != accent ||
           old.aqua != aqua || old.mode != mode || count(old.floaters) != count(floaters) ||
           old.aiPresence != aiPresence || old.streamingPresence != streamingPresence ||
           old.connected != connected;
}

// Two sines of 1.1 and 2.3 waves across the width run in opposite directions, the first to the
// left, so the crests keep changing shape. The result stays within 1.32 times the amplitude of the
// resting line, and a whole turn of value brings the same curve back. w must not be 0.
double WaterlinePainter::surfaceY(double x, double w, double h) const {
    const double theta = 2 * kWaterPi * value;
    const double a = state().amplitude;
    return kRest * h + a * std::sin(2.2 * kWaterPi * x / w + theta) +
           0.32 * a * std::sin(4.6 * kWaterPi * x / w - theta);
}

QPointF WaterlinePainter::dotCentre(double w, double h) const {
    // Wraps at the right edge: value 0 puts the dot at 0.12 w, value 0.9 at 0.02 w.
    const double x = std::fmod(value + 0.12, 1.0) * w;
    return {x, surfaceY(x, w, h)};
}

double WaterlinePainter::presenceOf(LaneScene scene) const {
    if (scene == LaneScene::ai)
        return aiPresence;
    if (scene == LaneScene::streaming)
        return streamingPresence;
    return 0;
}

void WaterlinePainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    const WaterlineState s = state();
    const double theta = 2 * kWaterPi * value;
    const double y0 = kRest * h;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(ostrune_look::roundedPath(QRectF(0, 0, w, h), kCornerRadius));

    QPolygonF samples;
    for (double x = 0;; x += kSampleStep) {
        // Clamping to w puts the last sample exactly on the right edge, whether or not w is a
        // multiple of the step.
        const double cx = std::min(x, w);
        samples.append(QPointF(cx, surfaceY(cx, w, h)));
        if (cx >= w)
            break;
    }
    const QList<qsizetype> cuts = waterSlabCuts(samples, painter.deviceTransform());

    // The water under the surface.
    QLinearGradient fill(0, y0, 0, h);
    fill.setColorAt(0, withOpacity(accent, s.waterOpacity));
    fill.setColorAt(0.45, withOpacity(aqua, 0.42 * s.waterOpacity));
    fill.setColorAt(1, withOpacity(accent, mode == BeginnerHomeMode::deep ? 0.005 : 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    fillUnderSurface(painter, samples, cuts, h);

    if (floaters && !floaters->isEmpty()) {
        for (const HeroFloater& f : *floaters) {
            const double p = presenceOf(f.scene);
            if (p <= 0.001)
                continue;
            // t is the label's way from 6 px above the bottom at 0 to 10 px below the resting line
            // at 1. The sine takes the opacity to 0 at both ends, so the jump back from 1 to 0
            // goes unseen.
            const double t = std::fmod(f.speed * value + f.phase, 1.0);
            const double opacity = f.peakOpacity * std::sin(kWaterPi * t) * p;
            if (opacity <= 0.004)
                continue;
            const double bottom = h - 6;
            const double top = y0 + 10;
            const double y = bottom + (top - bottom) * t;
            const double x = f.position * w + f.sway * std::sin(2 * kWaterPi * f.phase + theta) +
                             f.wobble * std::sin(3 * kWaterPi * y / h + theta);
            const QSizeF labelSize = f.picture.deviceIndependentSize();
            painter.setOpacity(opacity);
            painter.drawImage(QPointF(x - labelSize.width() / 2, y - labelSize.height() / 2),
                              f.picture);
        }
        painter.setOpacity(1);
    }

    const double c = connected;
    if (c > 0.004) {
        // The glow band under the surface, fading 14 px below the resting line.
        QLinearGradient bandFill(0, y0, 0, y0 + 14);
        bandFill.setColorAt(0, withOpacity(accent, s.glowBand * c));
        bandFill.setColorAt(1, withOpacity(accent, 0));
        painter.setBrush(bandFill);
        // Ends at y0 + 10, which must stay below the deepest trough or the shape would fold over
        // itself: an amplitude of 5 reaches 1.32 * 5 = 6.6 px down.
        fillUnderSurface(painter, samples, cuts, y0 + 10);

        // The blurred stroke as widening faint strokes: no image blur on every frame.
        QPainterPath surface;
        // The path stays open, so the pen follows the surface only and not the sides of the water.
        surface.addPolygon(samples);
        painter.setBrush(Qt::NoBrush);
        const double strokeOpacity = s.glowStrokeOpacity * c;
        // The strokes overlap: a base width of 4.6 gives 14.6, 10.6, 7.6 and 4.6 px, so the middle
        // is covered four times and the rim once, which fades the glow outwards.
        const struct {
            double extra;
            double share;
        } layers[] = {{10, 0.12}, {6, 0.16}, {3, 0.22}, {0, 0.3}};
        for (const auto& layer : layers) {
            painter.setPen(QPen(withOpacity(accent, strokeOpacity * layer.share),
                                s.glowStrokeWidth + layer.extra, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            painter.drawPath(surface);
        }

        QLinearGradient line(0, 0, w, 0);
        line.setColorAt(0, withOpacity(accent, 0));
        line.setColorAt(0.28, withOpacity(accent, c));
        line.setColorAt(0.5, withOpacity(aqua, c));
        line.setColorAt(0.72, withOpacity(accent, c));
        line.setColorAt(1, withOpacity(accent, 0));
        painter.setPen(
            QPen(QBrush(line), running ? 2.4 : 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(surface);

        const QPointF dot = dotCentre(w, h);
        const double r = mode == BeginnerHomeMode::deep ? 3.0 : 2.6;
        // For r = 3 the halo reaches 3 * 1.4 + 5 = 9.2 px and the middle stop lies at 4.2 / 9.2,
        // about 0.46.
        const double haloR = r * 1.4 + 5;
        QRadialGradient halo(dot, haloR);
        halo.setColorAt(0, withOpacity(accent, 0.45 * c));
        halo.setColorAt(r * 1.4 / haloR, withOpacity(accent, 0.3 * c));
        halo.setColorAt(1, withOpacity(accent, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(dot, haloR, haloR);
        painter.setBrush(withOpacity(aqua, c));
        painter.drawEllipse(dot, r, r);
    }
    painter.restore();
}

}  // namespace ostrune
