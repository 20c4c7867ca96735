#pragma once

// Fonts that are styles of the type scale: a control keeps its style, not the size it had when
// it was made.

#include "theme/text_theme.h"

class QWidget;

namespace ostrune {

// Keeps widget's font at style of the type scale of the theme above it, sizeDelta pixels larger:
// set at once, again whenever that theme changes (another text scale) and whenever the widget is
// shown or moved, which may put it under another theme. A later call replaces the style.
void followThemeFont(QWidget* widget, TextStyle TextTheme::*style, int sizeDelta = 0);

}  // namespace ostrune
