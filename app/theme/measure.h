#pragma once

// Text metrics: lays text out off screen, and keeps the heights of the theme's styles.

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>

#include "theme/text_theme.h"

class QPainter;

namespace ostrune {

// A piece of plain text as a view shows it.
struct TextElement {
    QString data;
    TextStyle style;
    std::optional<int> maxLines;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    // Extra formats over ranges of data (the emoji font), on top of style.
    QList<QTextLayout::FormatRange> formats;
};

// Text laid out at one width: its size, whether the line limit cut it, and the layout itself.
// When cut, the last line is drawn ending in "...".
class LaidOutText {
public:
    QSizeF size() const { return _size; }
    bool didExceedMaxLines() const { return _exceeded; }
    int lineCount() const { return _layout ? _layout->lineCount() : 0; }
    // In the style's colour, or fallbackColor when it has none. Without ellipsis the last line
    // is drawn as laid out, cut where the text was cut.
    void paint(QPainter& painter, const QPointF& topLeft, const QColor& fallbackColor,
               bool ellipsis = true) const;

private:
    friend class Measure;
    std::shared_ptr<QTextLayout> _layout;
    // The last visible line with its ellipsis, when cut.
    std::shared_ptr<QTextLayout> _ellipsisLine;
    QSizeF _size;
    bool _exceeded = false;
    std::optional<QColor> _color;
};

class Measure {
public:
    static constexpr const char* kEllipsis = "...";

    // Styles are laid out as given: the interface's text theme is scaled already. The height
    // getters use base scaled by factor.
    static Measure of(double textScaleFactor, const TextTheme& base = TextTheme::material3());

    double textScaleFactor() const { return _factor; }
    const TextTheme& textTheme() const { return _theme; }

    // Laid out at maxWidth, or without a width limit.
    LaidOutText computeText(const TextElement& element,
                            std::optional<double> maxWidth = std::nullopt) const;
    QSizeF computeTextSize(const TextElement& element) const;
    // Whether the text at that width is cut by its line limit.
    bool computeTextIsOverflow(const TextElement& element, double maxWidth) const;

    // Heights of "X" in the style of the same name; each laid out once, then cached.
    double bodySmallHeight();
    double bodyMediumHeight();
    double bodyLargeHeight();
    double labelSmallHeight();
    double titleMediumHeight();
    double titleSmallHeight();

    // How many texts this object has laid out.
    int layoutCount() const { return _layouts; }

private:
    Measure(double factor, TextTheme theme) : _factor(factor), _theme(std::move(theme)) {}
    double styleHeight(const QString& key, const TextStyle& style);

    double _factor;
    TextTheme _theme;
    QHash<QString, std::optional<double>> _heights;
    mutable int _layouts = 0;
};

}  // namespace ostrune
