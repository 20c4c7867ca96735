#pragma once

#include <QWidget>

#include "widgets/icon/image_cache_widget.h"

namespace ostrune {

// An icon given as text: nothing, an image embedded as "base64," data, or the address of an
// image on the web.
class CommonTargetIcon final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { defaultIcon, memoryImage, address };

    explicit CommonTargetIcon(QString icon, FileCache* cache = nullptr,
                              ImageCacheWidget::Recorder recorder = {}, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    // The view the icon text gave: the default icon, the decoded image or the cache view.
    QWidget* content() const { return _content; }
    QSize sizeHint() const override { return {24, 24}; }

private:
    QWidget* buildIcon(FileCache* cache, ImageCacheWidget::Recorder recorder);

    QString _icon;
    Kind _kind = Kind::defaultIcon;
    QWidget* _content = nullptr;
};

}  // namespace ostrune
