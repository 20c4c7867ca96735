/*
 * Turns changes of mode, schemes, pure black or platform brightness into one animated move of the
 * root's theme. The setters store their input and call retarget, which compares the new target
 * with the one already under way and starts the animation if they differ. Each animation value
 * then passes through show, the one place that updates _current and the root.
 */
#include "theme/theme_controller.h"

#include <QWidget>

#include "platform/platform_colours.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

ThemeController::ThemeController(QWidget* root, PlatformColours* platform, const ColorScheme& light,
                                 const ColorScheme& dark, ThemeMode mode, bool pureBlack)
    : QObject(root),
      _root(root),
      _platform(platform),
      _light(light),
      _dark(dark),
      _mode(mode),
      _pureBlack(pureBlack),
      _animation(new AnimationController(root, Duration(kChangeMs))) {
    // All three start equal, so the first theme is shown at once and there is nothing to animate.
    _to = _from = _current = target();
    show(_current);
    connect(_animation, &AnimationController::valueChanged, this,
            [this](double t) { show(ColorScheme::lerp(_from, _to, t)); });
    if (platform) {
        connect(platform, &PlatformColours::brightnessChanged, this, [this](Brightness) {
            // In a fixed light or dark mode the platform's appearance has no say.
            if (_mode == ThemeMode::system)
                retarget();
        });
    }
}

void ThemeController::setSchemes(const ColorScheme& light, const ColorScheme& dark) {
    _light = light;
    _dark = dark;
    retarget();
}

void ThemeController::setThemeMode(ThemeMode mode) {
    _mode = mode;
    retarget();
}

void ThemeController::setPureBlack(bool pureBlack) {
    _pureBlack = pureBlack;
    retarget();
}

Brightness ThemeController::effectiveBrightness() const {
    switch (_mode) {
        case ThemeMode::light:
            return Brightness::light;
        case ThemeMode::dark:
            return Brightness::dark;
        case ThemeMode::system:
            break;
    }
    // Without a platform object, or once it has been destroyed and the QPointer is null, system
    // mode means light.
    return _platform ? _platform->brightness() : Brightness::light;
}

ColorScheme ThemeController::target() const {
    if (effectiveBrightness() == Brightness::dark)
        return ColorSchemeExtension::toPureBlack(_dark, _pureBlack);
    return _light;
}

bool ThemeController::isAnimating() const {
    return _animation->isAnimating();
}

void ThemeController::retarget() {
    const ColorScheme next = target();
    // Compared with _to, not _current, so repeating a setting during a change does not restart it.
    if (next == _to)
        return;
    // A change in the middle of one starts from what is shown.
    _from = _current;
    _to = next;
    _animation->forward(0.0);
}

void ThemeController::show(const ColorScheme& scheme) {
    _current = scheme;
    // The root may already be gone; _current is still kept up to date.
    if (!_root)
        return;
    const AppTheme theme = AppTheme::fromScheme(scheme);
    AppTheme::provideScope(_root, theme);
    // What paints with Qt's palette follows too; the change reaches every widget below, and the
    // controls that keep colours of their own take them afresh from the theme.
    _root->setPalette(theme.palette());
}

}  // namespace ostrune
