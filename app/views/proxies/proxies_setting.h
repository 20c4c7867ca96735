#pragma once

// The style sheet of the proxies page: layout, member order, card density, card size and, for
// the list layout, the group icons. A choice is stored at once and the sheet stays open.

#include <QScrollArea>

class QVBoxLayout;

namespace ostrune {

class ProxiesSetting final : public QScrollArea {
    Q_OBJECT
public:
    explicit ProxiesSetting(QWidget* parent = nullptr);

    // Each returns one titled section that rebuilds itself when its own field changes.
    QWidget* _buildStyleSetting();
    QWidget* _buildSortSetting();
    QWidget* _buildLayoutSetting();
    QWidget* _buildSizeSetting();
    QWidget* _buildGroupStyleSetting();
};

}  // namespace ostrune
