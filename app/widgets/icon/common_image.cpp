/*
 * Decodes raster bytes under a memory cap and shows a stored image file. The constructor reads and
 * decodes the file once and settles _error; after that either paintEvent draws _svg or _image, or
 * the error builder's widget fills the layout.
 */
#include "widgets/icon/common_image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace ostrune {

QImage decodeBoundedImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kImageAllocationLimitMiB);
    return reader.read();
}

CommonImage::CommonImage(const QString& file, bool isSvg, ErrorBuilder errorBuilder,
                         QWidget* parent)
    : QWidget(parent) {
    QFile in(file);
    QByteArray bytes;
    // A file over the size limit leaves bytes empty, so it ends in the same error state as one
    // that cannot be opened.
    if (in.open(QIODevice::ReadOnly) && in.size() <= kImageFileMaxBytes)
        bytes = in.read(kImageFileMaxBytes);
    if (isSvg) {
        _svg = std::make_unique<QSvgRenderer>();
        _error = bytes.isEmpty() || !_svg->load(bytes) || !_svg->isValid();
    } else {
        _image = decodeBoundedImage(bytes);
        _error = _image.isNull();
    }
    if (_error && errorBuilder) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(errorBuilder(this));
    }
}

CommonImage::~CommonImage() = default;

void CommonImage::paintEvent(QPaintEvent*) {
    if (_error)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF natural = _svg ? QSizeF(_svg->defaultSize()) : QSizeF(_image.size());
    // Without a usable default size an SVG takes the whole widget. Otherwise the ratio is kept and
    // the rest split evenly: 48x24 in a 24x24 widget becomes 24x12, drawn at y = 6.
    if (natural.isEmpty())
        natural = size();
    natural.scale(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - natural.width()) / 2, (height() - natural.height()) / 2),
                        natural);
    if (_svg)
        _svg->render(&painter, target);
    else
        painter.drawImage(target, _image);
}

}  // namespace ostrune
