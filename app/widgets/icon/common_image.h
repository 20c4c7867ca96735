#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class QSvgRenderer;

namespace ostrune {

// Images come from profiles and downloads: none may make us allocate more than this to decode.
inline constexpr int kImageAllocationLimitMiB = 32;
inline constexpr qint64 kImageFileMaxBytes = 2 * 1024 * 1024;

// Decodes raster bytes within the allocation limit; a null image when they do not decode.
QImage decodeBoundedImage(const QByteArray& bytes);

// A stored image file, drawn as SVG or decoded as a raster image, scaled to fit. One that cannot
// be read shows what the error builder makes, or nothing.
class CommonImage final : public QWidget {
    Q_OBJECT
public:
    using ErrorBuilder = std::function<QWidget*(QWidget* parent)>;

    CommonImage(const QString& file, bool isSvg, ErrorBuilder errorBuilder = {},
                QWidget* parent = nullptr);
    ~CommonImage() override;

    bool hasError() const { return _error; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QSvgRenderer> _svg;
    QImage _image;
    bool _error = false;
};

}  // namespace ostrune
