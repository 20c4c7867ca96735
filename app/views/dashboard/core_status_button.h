#pragma once

#include <QAbstractButton>
#include <QCoro/QCoroTask>

#include "enum/enum.h"

namespace ostrune {

class FadeScaleBox;

// The state of the link to the core in the app bar; pressed, it offers to restart the core.
class CoreStatusButton final : public QWidget {
    Q_OBJECT
public:
    explicit CoreStatusButton(QWidget* parent = nullptr);

    CoreStatus shownStatus() const { return _status; }
    // The variant in view.
    QAbstractButton* currentButton() const;

    // Connecting: nothing. Otherwise asks, and restarts the core when confirmed.
    static QCoro::Task<> _handleConnection();

private:
    void present(CoreStatus status);

    FadeScaleBox* _box;
    CoreStatus _status = CoreStatus::disconnected;
};

// One variant: a round check, or a stadium with a leading ring or icon and a label.
class CoreStatusChip final : public QAbstractButton {
    Q_OBJECT
public:
    CoreStatusChip(CoreStatus status, QWidget* parent = nullptr);
    CoreStatus status() const { return _status; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor background() const;
    QColor foreground() const;
    double lineHeight() const;

    CoreStatus _status;
    QWidget* _ring = nullptr;
};

}  // namespace ostrune
