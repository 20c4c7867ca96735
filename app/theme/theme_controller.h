#pragma once

// The frame's light and dark themes: picks one by theme mode and the platform's appearance,
// and moves the subtree's theme (and its Qt palette) to it over 200 ms, role by role, on the
// window's frame clock.

#include <QObject>
#include <QPointer>

#include "models/theme_props.h"
#include "theme/app_theme.h"

class QWidget;

namespace ostrune {

class AnimationController;
class PlatformColours;

class ThemeController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 200;

    // Provides the AppTheme scope on root; follows platform's appearance in system mode.
    ThemeController(QWidget* root, PlatformColours* platform, const ColorScheme& light,
                    const ColorScheme& dark, ThemeMode mode = ThemeMode::system,
                    bool pureBlack = false);

    // The schemes as the root takes them from the state, after a change of the theme settings.
    void setSchemes(const ColorScheme& light, const ColorScheme& dark);
    void setThemeMode(ThemeMode mode);
    void setPureBlack(bool pureBlack);

    ThemeMode themeMode() const { return _mode; }
    // The scheme the theme is moving to (dark already pure black when asked).
    ColorScheme target() const;
    // The scheme shown now.
    const ColorScheme& current() const { return _current; }
    bool isAnimating() const;

private:
    Brightness effectiveBrightness() const;
    void retarget();
    void show(const ColorScheme& scheme);

    QPointer<QWidget> _root;
    QPointer<PlatformColours> _platform;
    ColorScheme _light;
    ColorScheme _dark;
    ThemeMode _mode;
    bool _pureBlack;
    ColorScheme _from;
    ColorScheme _to;
    ColorScheme _current;
    AnimationController* _animation;
};

}  // namespace ostrune
