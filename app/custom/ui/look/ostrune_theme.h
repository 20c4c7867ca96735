#pragma once

// The beginner home's own palette: water colours in a light and a dark variant, chosen by the
// brightness of the theme above a widget.

#include <QColor>

class QWidget;

namespace ostrune {

struct ColorScheme;

struct OstruneTheme {
    QColor canvas;
    QColor canvasShade;
    QColor panel;
    QColor panelAlt;
    QColor selectedFill;
    QColor ink;
    QColor inkSoft;
    QColor inkMuted;
    QColor line;
    QColor accent;
    QColor aqua;
    QColor brass;
    bool isDark = false;

    bool operator==(const OstruneTheme&) const = default;

    // The light variant takes its accent from the scheme's primary colour.
    static OstruneTheme light(const QColor& accent);
    static OstruneTheme dark();
    static OstruneTheme ofScheme(const ColorScheme& scheme);
    // The variant of the theme above widget.
    static OstruneTheme of(const QWidget* widget);
};

namespace ostrune_look {

// c at the given alpha out of 255.
QColor withAlpha(const QColor& c, int alpha);
// c at opacity (0..1) of its own alpha.
QColor withOpacity(const QColor& c, double opacity);
// a mixed t of the way towards b, alpha included.
QColor mix(const QColor& a, const QColor& b, double t);
// top laid over bottom, as a painter would draw them.
QColor blendOver(const QColor& bottom, const QColor& top);

}  // namespace ostrune_look

}  // namespace ostrune
