#pragma once

#include <QWidget>
#include <optional>

class QPainter;

namespace ostrune {

class AnimationController;

// A ring of progress: determinate with a value in [0, 1], or indeterminate (no value), when an
// arc grows, shrinks and turns on the frame clock.
class CircularProgress final : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }
    void setDiameter(int diameter);
    void setStrokeWidth(double width);
    // The arc's colour; none for the scheme's primary.
    void setColor(std::optional<QColor> colour);
    QSize sizeHint() const override;

    // Draws the indeterminate ring inside square at phase (0 to 1 of one cycle), as the widget
    // does: for cells that paint their own spinner.
    static void paintIndeterminate(QPainter& painter, const QRectF& square, double phase,
                                   double strokeWidth, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateRunning();

    std::optional<double> _value;
    std::optional<QColor> _colour;
    int _diameter = 40;
    double _stroke = 4;
    AnimationController* _cycle;
};

}  // namespace ostrune
