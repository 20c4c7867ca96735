/*
 * Turns an icon string into one child widget that fills the layout: the default icon for an empty
 * string, a decoded picture for base64 data, and an ImageCacheWidget for anything else. The choice
 * is made once, in the constructor, and _kind records it.
 */
#include "widgets/icon/common_target_icon.h"

#include <QPainter>
#include <QVBoxLayout>

#include "common/string_extension.h"
#include "widgets/icon/common_image.h"
#include "widgets/icon/default_target_icon.h"

namespace ostrune {

namespace {

class MemoryImageView final : public QWidget {
public:
    explicit MemoryImageView(QImage image) : _image(std::move(image)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF s = _image.size();
        s.scale(size(), Qt::KeepAspectRatio);
        painter.drawImage(
            QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), _image);
    }

private:
    // Not null, since buildIcon checks the decoded image before it makes this view.
    QImage _image;
};

}  // namespace

CommonTargetIcon::CommonTargetIcon(QString icon, FileCache* cache,
                                   ImageCacheWidget::Recorder recorder, QWidget* parent)
    : QWidget(parent), _icon(std::move(icon)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildIcon reads _icon, so that must be set first; the widget comes back without a parent and
    // addWidget makes it a child.
    _content = buildIcon(cache, std::move(recorder));
    layout->addWidget(_content);
}

QWidget* CommonTargetIcon::buildIcon(FileCache* cache, ImageCacheWidget::Recorder recorder) {
    if (_icon.isEmpty()) {
        _kind = Kind::defaultIcon;
        return new DefaultTargetIcon;
    }
    if (const std::optional<QByteArray> bytes = StringExtension::getBase64(_icon)) {
        QImage image = decodeBoundedImage(*bytes);
        // Base64 that does not decode to an image within the allocation limit gets the default
        // icon; it is not tried as an address.
        if (image.isNull()) {
            _kind = Kind::defaultIcon;
            return new DefaultTargetIcon;
        }
        _kind = Kind::memoryImage;
        return new MemoryImageView(std::move(image));
    }
    _kind = Kind::address;
    return new ImageCacheWidget(
        _icon, [] { return new DefaultTargetIcon; }, cache, std::move(recorder));
}

}  // namespace ostrune
