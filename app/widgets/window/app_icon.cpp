/*
 * Reads an SVG file once, in the constructor, and draws it in the paint handler, scaled to fit a
 * fixed square. A file that can't be opened, is over the size limit or doesn't parse leaves the
 * renderer invalid, and the widget then keeps its size but paints nothing.
 */
#include "widgets/window/app_icon.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace ostrune {

namespace {
// The icon is ours; a damaged install must not make us parse a huge file.
constexpr qint64 kMaxIconBytes = 1024 * 1024;
}  // namespace

AppIcon::AppIcon(const QString& svgPath, QWidget* parent)
    : QWidget(parent), _renderer(std::make_unique<QSvgRenderer>()) {
    setFixedSize(kSize, kSize);
    setToolTip(QStringLiteral("Ostrune"));
    QFile file(svgPath);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxIconBytes)
        _renderer->load(file.readAll());
}

// Defined here because the header only forward-declares QSvgRenderer, and unique_ptr needs the
// complete type to delete it.
AppIcon::~AppIcon() = default;

QRectF AppIcon::imageRect() const {
    QSizeF image = _renderer->isValid() ? QSizeF(_renderer->defaultSize()) : QSizeF(kSize, kSize);
    image.scale(QSizeF(kSize, kSize), Qt::KeepAspectRatio);
    // A 104 x 52 image is scaled to 52 x 26 and placed at x = 0, y = (52 - 26) / 2 - 1 = 12.
    return QRectF(QPointF((kSize - image.width()) / 2, (kSize - image.height()) / 2 - 1), image);
}

void AppIcon::paintEvent(QPaintEvent*) {
    if (!_renderer->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    _renderer->render(&painter, imageRect());
}

}  // namespace ostrune
