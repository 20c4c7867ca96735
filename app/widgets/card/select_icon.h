#pragma once

#include <QColor>
#include <QWidget>

namespace ostrune {

class AnimationController;

// The badge of a selected card: a check in an inverse-primary circle. Callers centre it as the
// card's selection overlay.
class SelectIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCheckSize = 16;
    static constexpr double kPadding = 4;

    explicit SelectIcon(QWidget* parent = nullptr);

    QColor circleColor() const;
    QColor checkColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The colours of the theme and card around; a change after the first show animates.
    void retarget(bool animate);

    AnimationController* _controller;
    QColor _circleFrom, _circleTo, _checkFrom, _checkTo;
    bool _listening = false;
};

}  // namespace ostrune
