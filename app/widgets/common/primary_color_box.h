#pragma once

#include <QRgb>
#include <QWidget>
#include <optional>

#include "models/brightness.h"

class QImage;

namespace ostrune {

namespace rx {
class Binding;
class Container;
}  // namespace rx

// Gives its subtree the scheme generated for a primary colour, with the brightness around it and
// the configured variant, ignoring the configured primary colour; it follows both.
class PrimaryColorBox final : public QWidget {
    Q_OBJECT
public:
    // color none: the scheme the platform would seed.
    PrimaryColorBox(rx::Container& container, std::optional<QRgb> color, QWidget* child,
                    QWidget* parent = nullptr);

    std::optional<QRgb> primaryColor() const { return _color; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followTheme();
    void watchScheme();

    rx::Container& _container;
    std::optional<QRgb> _color;
    std::optional<Brightness> _watchedBrightness;
    rx::Binding* _binding = nullptr;
    // The theme listened to, and the context of that listening.
    const void* _followed = nullptr;
    QObject* _themeContext = nullptr;
};

// The preview of a scheme: a 72 × 72 tile (smaller where its box is smaller) cut to a rounded
// superellipse, the primary colour on the left half, the secondary on the top right and the
// tertiary on the bottom right quarter.
class ColorSchemePreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 72;
    static constexpr double kRadius = 36;

    explicit ColorSchemePreview(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Square where it is laid out by width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The preview's picture for a logical size and pixel ratio: the three colours cut to the rounded
// outline, premultiplied, at the ratio's device pixels.
QImage schemePreviewPicture(QSize size, qreal dpr, QRgb primary, QRgb secondary, QRgb tertiary);

// Multiplies every pixel of a premultiplied picture by the alpha of the same pixel of a
// premultiplied coverage image, exactly as drawing the coverage over it in QPainter's
// destination-in mode does, without a painter's per-pixel composition.
void cutByCoverage(QImage& picture, const QImage& coverage);

}  // namespace ostrune
