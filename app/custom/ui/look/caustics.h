#pragma once

// Slow caustic light on the dark surface: three soft blobs that drift over an 11 s loop.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>

namespace ostrune {

class AnimationController;

struct BlobSpec {
    // Centre as fractions of the width and height, radius as a fraction of the shorter side.
    double x = 0;
    double y = 0;
    double radius = 0;
    QColor color;

    bool operator==(const BlobSpec&) const = default;
};

class OstruneCausticsPainter {
public:
    double t = 0;
    QColor accent;
    QColor aqua;

    bool operator==(const OstruneCausticsPainter&) const = default;
    bool shouldRepaint(const OstruneCausticsPainter& old) const { return !(old == *this); }

    std::array<BlobSpec, 3> blobs() const;
    // Nothing when either side is not positive.
    void paint(QPainter& painter, QSizeF size) const;
};

// The layer: fills its parent, ignores input, paints the blobs at an eighth of its size and
// scales them up. Runs on the window's frame clock; with motion reduced it stays at t = 0.
class OstruneCaustics final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 11000;
    // The picture is drawn this many times smaller than the layer.
    static constexpr int kDownscale = 8;
    // The soft blobs move a fraction of a pixel a frame: the picture changes 20 times a second.
    static constexpr int kSteps = kPeriodMs / 50;

    explicit OstruneCaustics(QWidget* parent = nullptr);

    void setColors(const QColor& accent, const QColor& aqua);
    void setReduceMotion(bool reduce);
    // Shown and moving, or hidden with its loop stopped (the light variant, the edit mode).
    void setShown(bool shown);
    bool reduceMotion() const { return _reduceMotion; }
    double t() const;
    AnimationController* controller() const { return _controller; }
    // How often the small picture was drawn again.
    int pictureDraws() const { return _draws; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AnimationController* _controller;
    OstruneCausticsPainter _painter;
    QImage _picture;
    bool _pictureValid = false;
    bool _reduceMotion = false;
    bool _shown = true;
    int _step = -1;
    int _draws = 0;

    void syncLoop();
};

}  // namespace ostrune
