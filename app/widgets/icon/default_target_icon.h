#pragma once

#include <QWidget>

namespace ostrune {

// The icon that stands for "no icon", "still loading" and "could not be shown" alike: a target
// drawn from the application's own SVG in the on-surface colour.
class DefaultTargetIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kAssetPath = ":/assets/icons/default_target.svg";

    explicit DefaultTargetIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrune
