#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ostrune {

class AnimationController;

// Draws the indicator's star: repaints only when the number of points or the colour changed.
class StarPainter {
public:
    StarPainter(double points, QColor color) : _points(points), _color(color) {}
    double points() const { return _points; }
    QColor color() const { return _color; }
    bool shouldRepaint(const StarPainter& old) const {
        return old._points != _points || old._color != _color;
    }
    void paint(QPainter& painter, double side) const;

private:
    double _points;
    QColor _color;
};

// The busy indicator: a rounded star in the primary colour that turns once every 3 s while its
// points swell from 3 to 9 and back each second.
class CommonCircleLoading final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kUnboundedSide = 32;

    explicit CommonCircleLoading(QWidget* parent = nullptr);

    // The smaller of the two offered extents when both are bounded, the bounded one when only
    // one is, 32 when neither is. A negative or infinite extent is unbounded.
    static double resolveDimension(double maxWidth, double maxHeight);
    // The side of the square drawn in the current geometry.
    double side() const;
    double pointsValue() const;
    double turns() const;
    // How often the star itself was drawn again.
    int starPaints() const { return _starPaints; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnimationController* _rotateController;
    AnimationController* _pointsController;
    StarPainter _painter{3, {}};
    QImage _star;
    int _starPaints = 0;
};

}  // namespace ostrune
