#pragma once

// Applies the user's text scale to everything below it: makes the current text metrics and
// common theme, hands the subtree a scaled theme and its view data, and reports the view size.

#include <QSizeF>
#include <QWidget>
#include <functional>

#include "models/theme_props.h"

namespace ostrune::rx {
class Container;
}

namespace ostrune {

// What the subtree knows of its view besides the theme.
struct ViewData {
    double textScaleFactor = 1.0;
    // Space the window keeps clear at the top (its title bar), in logical pixels.
    double topPadding = 0.0;
    bool operator==(const ViewData&) const = default;
};

class ThemeManager final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;
    static constexpr double kFloatingButtonRadius = 16;

    // child fills the manager. The root builds it and calls build() again whenever the theme
    // settings change.
    ThemeManager(rx::Container& container, QWidget* child, QWidget* parent = nullptr);

    void build();
    // The title-bar inset the window service reports (0 on Linux).
    void setTopInset(double inset);
    // Called with the available size on every layout; the root hands it to the view-size
    // action.
    void setViewSizeCallback(std::function<void(QSizeF)> callback);

    double textScaleFactor() const { return _factor; }
    const ViewData& viewData() const { return _viewData; }
    static const ViewData* viewDataOf(const QWidget* widget);
    // The user's scale when enabled, else the platform's, held to 0.8..1.4.
    static double textScaleFactorFor(const TextScale& textScale, double platformFactor);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void provideTheme();
    void provideViewData();

    rx::Container& _container;
    QWidget* _child;
    double _factor = 1.0;
    double _topInset = 0.0;
    ViewData _viewData;
    bool _listening = false;
    std::function<void(QSizeF)> _onViewSize;
};

}  // namespace ostrune
