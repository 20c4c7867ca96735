#pragma once

#include <QAbstractButton>

namespace ostrune {

class AnimationController;

// An on/off switch: a 52 × 32 track whose thumb slides and grows on the frame clock. A click or
// Space toggles it; toggled() comes once per change.
class MaterialSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;

    explicit MaterialSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Where the thumb is: 0 off, 1 on.
    double position() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void follow();
    QRectF trackRect() const;

    AnimationController* _position;
};

}  // namespace ostrune
