/*
 * Builds a page that shows one image, scaled to the space left inside a margin, under a titled
 * scaffold; the image is read from the resources once and scaled again at each paint.
 */
#include "views/developer/about_view.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "views/common/setting_rows.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"

namespace ostrune {

namespace {

// The image centred, kept in proportion.
class BrandImage final : public QWidget {
public:
    BrandImage() : _image(QStringLiteral(":/assets/images/calvisto_icon.png")) {
        setObjectName(QStringLiteral("brandImage"));
        // Lets mouse events through to whatever lies beneath, as the image takes no clicks itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    bool hasImage() const { return !_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image grows as well as shrinks: 200 by 100 in a 400 by 400 widget becomes 400 by
        // 200, drawn from y = (400 - 200) / 2 = 100, with equal bands above and below.
        const QSizeF size =
            QSizeF(_image.size()).scaled(QSizeF(rect().size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2),
                            size);
        painter.drawPixmap(target, _image, QRectF(_image.rect()));
    }

private:
    QPixmap _image;
};

}  // namespace

AboutView::AboutView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutView"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->addWidget(new BrandImage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        BaseScaffold{.title = textOf(&AppLocalizations::about), .body = body}.build());
}

}  // namespace ostrune
