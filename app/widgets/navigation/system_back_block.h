#pragma once

#include <QPointer>
#include <QWidget>

namespace ostrune {

class FrameClock;

// While shown, the application's back-or-exit does nothing: the back block is raised after the
// frame in which the first of these appears and lowered after the frame following the removal
// of the last one. The shown ones are counted, so one going does not lift the block for
// another that is still there.
class SystemBackBlock final : public QWidget {
    Q_OBJECT
public:
    explicit SystemBackBlock(QWidget* child, QWidget* parent = nullptr);
    ~SystemBackBlock() override;

    // How many are shown, as the block sees it (changes land after a frame).
    static int shownCount();

protected:
    bool event(QEvent* event) override;

private:
    QPointer<FrameClock> _clock;
    bool _started = false;
};

}  // namespace ostrune
