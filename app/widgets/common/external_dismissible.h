#pragma once

#include <QWidget>
#include <functional>

namespace ostrune {

class AnimationController;

enum class ExternalDismissibleEffect { normal, resize };

// A row that animates its own removal when told to from outside: over 400 ms it slides out to
// the right (normal) or fades (resize) while it collapses towards its middle, then calls the
// removal callback if it is still there.
class ExternalDismissible final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 400;

    ExternalDismissible(QWidget* child, std::function<void()> onDismissed, bool dismiss,
                        ExternalDismissibleEffect effect = ExternalDismissibleEffect::normal,
                        QWidget* parent = nullptr);

    // Setting the flag that was clear starts the dismissal.
    void setDismiss(bool dismiss);
    bool isDismissing() const { return _dismissing; }
    // Lists keep the row alive while it is dismissing.
    bool wantKeepAlive() const { return _dismissing; }
    // How many dismissals started.
    int dismissals() const { return _dismissals; }

    // The size factor of the collapse (1 → 0), and the slide (widths) or the opacity.
    double sizeFactor() const;
    double slide() const;
    double opacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss();
    void place();

    QWidget* _child;
    std::function<void()> _onDismissed;
    bool _dismiss;
    ExternalDismissibleEffect _effect;
    AnimationController* _controller;
    bool _dismissing = false;
    int _dismissals = 0;
};

}  // namespace ostrune
