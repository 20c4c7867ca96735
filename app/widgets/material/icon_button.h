#pragma once

#include <QAbstractButton>

#include "models/icon_button_data.h"
#include "widgets/material/material_style.h"

namespace ostrune {

// A round button showing one icon by name, in one of four looks: 40 × 40 with a 24 icon and
// 8 of padding. Compact density takes 8 off the minimum size and off the vertical padding
// (40 × 32); a smaller padding and icon bring it down to 32 × 32.
class IconButton final : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(IconButtonKind kind, const QString& iconName, QWidget* parent = nullptr);
    // The icon and press handler of data; an absent handler leaves the button disabled.
    IconButton(IconButtonKind kind, const IconButtonData& data, QWidget* parent = nullptr);

    IconButtonKind kind() const { return _kind; }
    QString iconName() const { return _iconName; }
    void setIconName(const QString& name);
    void setIconSize(double size);
    double iconSize() const { return _iconSize; }
    void setCompact(bool compact);
    bool isCompact() const { return _compact; }
    // Space between the icon and the edge; 8 on every side unless set.
    void setPadding(int horizontal, int vertical);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconButtonKind _kind;
    QString _iconName;
    double _iconSize = 24;
    bool _compact = false;
    int _padH = 8;
    int _padV = 8;
};

}  // namespace ostrune
