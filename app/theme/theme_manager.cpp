/*
 * Wraps the child in a scope that scales the text of the theme above and tells descendants the
 * text factor and top inset. build computes the factor and publishes everything that depends on
 * it; later theme changes above run provideTheme alone, and size or inset changes run
 * provideViewData alone. Both reuse the factor stored by the last build.
 */
#include "theme/theme_manager.h"

#include <QResizeEvent>
#include <algorithm>

#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"

namespace ostrune {

ThemeManager::ThemeManager(rx::Container& container, QWidget* child, QWidget* parent)
    : QWidget(parent), _container(container), _child(child) {
    _child->setParent(this);
    build();
}

const ViewData* ThemeManager::viewDataOf(const QWidget* widget) {
    return InheritedScope<ViewData>::maybeOf(widget);
}

double ThemeManager::textScaleFactorFor(const TextScale& textScale, double platformFactor) {
    // The user's scale counts only when enabled; the clamp applies to the platform's factor too.
    const double wanted = textScale.enable ? textScale.scale : platformFactor;
    return std::clamp(wanted, kMinTextScale, kMaxTextScale);
}

void ThemeManager::build() {
    // Read, not watched: the root builds this manager again on every theme change.
    _factor = textScaleFactorFor(_container.read(themeSettingProvider).textScale,
                                 defaultTextScaleFactor());
    // The shared measure and theme are replaced before the child is asked to lay out and paint
    // again, so sizes read from them use the new factor.
    setCurrentMeasure(std::make_shared<Measure>(Measure::of(_factor)));
    setCurrentCommonTheme(std::make_shared<CommonTheme>(this, _factor));
    provideTheme();
    provideViewData();
    // build can run many times, and the flag keeps a successful subscription from being made
    // twice.
    if (!_listening && parentWidget())
        _listening =
            InheritedScope<AppTheme>::dependOn(parentWidget(), this, [this] { provideTheme(); });
    _child->updateGeometry();
    _child->update();
}

void ThemeManager::provideTheme() {
    // Starts from the parent's theme, not this widget's own scope, whose text is already scaled:
    // at 1.2, a size of 14 would go to 16.8 and then to 20.16.
    AppTheme theme = AppTheme::of(parentWidget());
    theme.textTheme = theme.textTheme.scaled(_factor);
    theme.floatingButtonShape = {ButtonShapeKind::roundedSuperellipse, kFloatingButtonRadius};
    AppTheme::provideScope(this, theme);
}

void ThemeManager::provideViewData() {
    // A title bar taller than 30 % of the view is not one to keep clear of.
    const double top = _topInset > 0.3 * height() ? 20.0 : _topInset;
    _viewData = {_factor, top};
    InheritedScope<ViewData>::provide(this, _viewData);
}

void ThemeManager::setTopInset(double inset) {
    _topInset = inset;
    provideViewData();
}

void ThemeManager::setViewSizeCallback(std::function<void(QSizeF)> callback) {
    _onViewSize = std::move(callback);
}

QSize ThemeManager::sizeHint() const {
    return _child->sizeHint();
}

void ThemeManager::resizeEvent(QResizeEvent* event) {
    if (_onViewSize)
        _onViewSize(QSizeF(event->size()));
    // The inset limit depends on the height, so it is worked out again here, before the child is
    // resized and can read it.
    provideViewData();
    _child->setGeometry(rect());
}

}  // namespace ostrune
