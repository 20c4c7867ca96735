#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace ostrune {

// The grey of a disabled subtree: each of red, green and blue becomes
// 0.2126 R + 0.7152 G + 0.0722 B + 30 (held to 0..255); alpha stays.
QRgb disabledGrey(QRgb pixel);
// The same for every pixel of an image (premultiplied formats are handled unpremultiplied).
QImage disabledGrey(const QImage& image);

// Greys its child out while disabled. The child is never moved or rebuilt when the mask is
// switched, so it keeps its state (text, selection, focus).
class DisabledMask final : public QWidget {
    Q_OBJECT
public:
    DisabledMask(QWidget* child, bool disabled, QWidget* parent = nullptr);
    void setMaskDisabled(bool disabled);
    bool isMaskDisabled() const { return _disabled; }
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
    bool _disabled = false;
};

}  // namespace ostrune
