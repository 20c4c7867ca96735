#pragma once

#include <QWidget>
#include <memory>

class QSvgRenderer;

namespace ostrune {

// The application's icon, 52 x 52, drawn from its vector image fitted inside and moved up by
// one pixel.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 52;

    // svgPath: the icon in the application's assets.
    explicit AppIcon(const QString& svgPath, QWidget* parent = nullptr);
    ~AppIcon() override;

    QSize sizeHint() const override { return QSize(kSize, kSize); }
    // Where the image is drawn inside the widget.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QSvgRenderer> _renderer;
};

}  // namespace ostrune
