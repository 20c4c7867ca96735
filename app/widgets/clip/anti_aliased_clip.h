#pragma once

#include <QGraphicsEffect>
#include <QPainterPath>
#include <functional>

namespace ostrune {

// Clips a widget, its children included, to a shape with smooth edges, which a widget mask (one
// bit a pixel) cannot: the widget is drawn off screen and painted back through the shape.
class AntiAliasedClip final : public QGraphicsEffect {
    Q_OBJECT
public:
    // The shape for the widget's rectangle.
    using Shape = std::function<QPainterPath(const QRectF& rect)>;

    explicit AntiAliasedClip(Shape shape, QObject* parent = nullptr);

    // Puts the clip on widget, which owns it from then on.
    static AntiAliasedClip* apply(QWidget* widget, Shape shape);
    // Corners of one radius, circular.
    static Shape roundedRect(double radius);

protected:
    void draw(QPainter* painter) override;

private:
    Shape _shape;
};

}  // namespace ostrune
