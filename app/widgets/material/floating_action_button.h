#pragma once

#include <QAbstractButton>

namespace ostrune {

class AnimationController;

// The extended floating button: an icon and a label on the primary container. Folding it
// (setExtended(false)) shrinks the label away to the icon alone and fades it to 0.4; both
// run 200 ms, the width on ease-out-back.
class FloatingActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kPadding = 16;
    static constexpr int kLabelGap = 8;

    FloatingActionButton(const QString& iconName, const QString& label, QWidget* parent = nullptr);

    void setExtended(bool extended);
    bool isExtended() const { return _extended; }
    QString label() const { return text(); }
    // How far the label is shown, 0 folded to 1 extended.
    double labelShare() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelWidth() const;

    QString _iconName;
    bool _extended = true;
    AnimationController* _fold;
};

}  // namespace ostrune
