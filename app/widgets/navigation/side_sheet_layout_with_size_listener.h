#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

namespace ostrune {

// Fills its parent and holds one full-height panel against its right edge, pulled in by
// progress: x = own width − panel width × progress, so at 0 the panel lies just beyond the
// edge and at 1 its right edge meets it. The panel is as wide as its maximum width (its
// preferred width when it has none) and as high as this, within its own minimum and maximum.
// Reports the panel's size on the first layout and whenever it changes.
class SideSheetLayoutWithSizeListener final : public QWidget {
    Q_OBJECT
public:
    using SizeChanged = std::function<void(QSize)>;

    SideSheetLayoutWithSizeListener(QWidget* child, SizeChanged onSizeChanged, double progress,
                                    QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    double progress() const { return _progress; }
    void setProgress(double progress);
    void setSizeChanged(SizeChanged onSizeChanged);
    QSize lastReportedSize() const { return _lastSize; }

    // The panel's rectangle for an own size, at the current progress.
    QRect childRectFor(QSize own) const;

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize childSizeFor(QSize own) const;
    void layoutChild();

    QPointer<QWidget> _child;
    SizeChanged _onSizeChanged;
    double _progress;
    QSize _lastSize{0, 0};
    // Nothing is laid out (or reported) before the first size arrives.
    bool _sized = false;
};

}  // namespace ostrune
