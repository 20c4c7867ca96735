#pragma once

#include <QWidget>
#include <optional>

namespace ostrune {

class AnimationController;

// A bar of progress: determinate with a value in [0, 1], or indeterminate (no value), when
// segments run along it on the frame clock.
class LinearProgress final : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return _value; }
    // The track's colour; none for the scheme's.
    void setTrackColor(std::optional<QColor> colour);
    void setMinHeight(int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateRunning();

    std::optional<double> _value;
    std::optional<QColor> _trackColour;
    int _height = 4;
    AnimationController* _cycle;
};

}  // namespace ostrune
