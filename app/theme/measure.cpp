/*
 * Lays text out with QTextLayout to learn its size and whether a line limit cuts it, and paints
 * the result. computeText does the work: it builds a layout, breaks it into lines and, when text
 * is left over, prepares a second one-line layout that replaces the last line when painted with an
 * ellipsis. The size and overflow queries each run a full computeText and keep one fact from it.
 * The style heights go through a cache, because they are measured on a fixed sample.
 */
#include "theme/measure.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>
#include <limits>

#include "common/collection_ext.h"

namespace ostrune {

namespace {

// Used as the line width when there is no limit: wide enough that in practice only hard breaks end
// a line.
constexpr double kUnboundedWidth = 1e7;

struct LineRun {
    int start = 0;
    int length = 0;
};

// Lays text out line by line at width, each line as tall as the style asks.
QSizeF layOutLines(QTextLayout& layout, double width, double lineHeight, int maxLines) {
    double y = 0;
    double widest = 0;
    layout.beginLayout();
    // The limit is tested before a line is created, so text beyond it never gets a line.
    // computeText recognises a cut by that leftover.
    while (layout.lineCount() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a lineHeight of 20 and a font line of 16, the box is 20 and the glyphs move down by
        // 2. A font line of 24 makes the box 24, so tall glyphs do not run into the next line.
        const double height = std::max(lineHeight, line.height());
        // Centre the glyphs in a line box taller than the font's own.
        line.setPosition(QPointF(0, y + (height - line.height()) / 2));
        y += height;
        // The natural width is what the text really uses, so a short text reports less than the
        // width it was offered.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

QTextOption optionsFor(const TextElement& element) {
    QTextOption option;
    option.setTextDirection(element.direction);
    // A word wider than the whole line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

std::shared_ptr<QTextLayout> makeLayout(const QString& text, const TextElement& element,
                                        const QFont& font) {
    // Hard line breaks end a line as they do in a text view.
    QString shown = text;
    // QTextLayout does not break at a newline, but does at a line separator. One character
    // replaces one, so format ranges and line positions still match the original text.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, font);
    layout->setTextOption(optionsFor(element));
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange& range : element.formats) {
        // Ranges that start past the end are dropped; this matters for the shortened candidates of
        // ellipsized, which reuse the formats of a longer text.
        if (range.start < text.size())
            formats.append(range);
    }
    layout->setFormats(formats);
    return layout;
}

// The longest start of text, cut at a grapheme boundary, that with "..." fits on one line.
QString ellipsized(const QString& text, const TextElement& element, const QFont& font,
                   double width) {
    QList<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Position 0 is not in the list; toNextBoundary gives -1 at the end, which stops the loop.
    // Empty text leaves the list empty and the search below does not run.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.append(static_cast<int>(at));
    auto fits = [&](int length) {
        const QString candidate = text.left(length) + QLatin1String(Measure::kEllipsis);
        auto layout = makeLayout(candidate, element, font);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(kUnboundedWidth);
        layout->endLayout();
        return line.naturalTextWidth() <= width;
    };
    // Binary search, taking width to grow with length. With five boundaries, index 2 is tried
    // first; if it fits, index 3 is next, and if that fails the cut stays at index 2. When not
    // even one grapheme fits, best stays 0 and the ellipsis stands alone, even if it is wider than
    // width.
    int lo = 0;
    int hi = static_cast<int>(boundaries.size()) - 1;
    int best = 0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(boundaries[mid])) {
            best = boundaries[mid];
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return text.left(best) + QLatin1String(Measure::kEllipsis);
}

}  // namespace

void LaidOutText::paint(QPainter& painter, const QPointF& topLeft, const QColor& fallbackColor,
                        bool ellipsis) const {
    if (!_layout)
        return;
    painter.save();
    painter.setPen(_color.value_or(fallbackColor));
    const bool withEllipsis = ellipsis && _ellipsisLine;
    // The last regular line is left out when the ellipsis line takes its place, otherwise the two
    // would be drawn over each other. Both use the same topLeft, since the ellipsis line already
    // carries the position of the line it replaces.
    const int visible = _layout->lineCount() - (withEllipsis ? 1 : 0);
    for (int i = 0; i < visible; ++i)
        _layout->lineAt(i).draw(&painter, topLeft);
    if (withEllipsis)
        _ellipsisLine->draw(&painter, topLeft);
    painter.restore();
}

Measure Measure::of(double textScaleFactor, const TextTheme& base) {
    return Measure(textScaleFactor, base.scaled(textScaleFactor));
}

LaidOutText Measure::computeText(const TextElement& element, std::optional<double> maxWidth) const {
    ++_layouts;
    const QFont font = element.style.toFont();
    // A negative width counts as 0, and a line limit below 1 counts as 1.
    const double width = maxWidth ? std::max(0.0, *maxWidth) : kUnboundedWidth;
    const int maxLines =
        element.maxLines ? std::max(1, *element.maxLines) : std::numeric_limits<int>::max();
    const double lineHeight = element.style.lineHeight();

    LaidOutText out;
    out._color = element.style.color;
    out._layout = makeLayout(element.data, element, font);
    const QSizeF size = layOutLines(*out._layout, width, lineHeight, maxLines);
    // Rounded up so that a view given this size in whole pixels does not wrap or clip over a
    // fraction: 41.2 becomes 42.
    out._size = QSizeF(std::ceil(size.width()), std::ceil(size.height()));
    const int count = out._layout->lineCount();
    if (count > 0) {
        const QTextLine last = out._layout->lineAt(count - 1);
        // The text is cut when the last line ends before the data does: a line starting at 20 with
        // 15 characters ends at 35, short of a text of 50.
        out._exceeded = last.textStart() + last.textLength() < element.data.size();
    }
    if (out._exceeded) {
        const QTextLine last = out._layout->lineAt(count - 1);
        // What fits with the ellipsis is little more than the line held: a long text is not
        // searched to its end.
        const QString rest = element.data.mid(last.textStart(), last.textLength() * 2 + 16);
        TextElement tail = element;
        // Positions now count from the start of the last line. With that line at 8, a range from 5
        // of length 10 becomes one from -3, and still ends at the same character, 7 instead of 15.
        for (QTextLayout::FormatRange& range : tail.formats)
            range.start -= last.textStart();
        out._ellipsisLine = makeLayout(ellipsized(rest, tail, font, width), tail, font);
        out._ellipsisLine->beginLayout();
        QTextLine line = out._ellipsisLine->createLine();
        line.setLineWidth(width);
        line.setPosition(last.position());
        out._ellipsisLine->endLayout();
    }
    return out;
}

// No width is given, but hard breaks and the element's own line limit still apply.
QSizeF Measure::computeTextSize(const TextElement& element) const {
    return computeText(element).size();
}

bool Measure::computeTextIsOverflow(const TextElement& element, double maxWidth) const {
    return computeText(element, maxWidth).didExceedMaxLines();
}

// The key alone identifies the cached height, so a key must always be used with the same style.
// The lambda always returns a value, which the dereference relies on.
double Measure::styleHeight(const QString& key, const TextStyle& style) {
    return *MapExt::updateCacheValue(_heights, key, [&]() -> std::optional<double> {
        return computeTextSize(TextElement{QStringLiteral("X"), style, {}, Qt::LeftToRight, {}})
            .height();
    });
}

double Measure::bodySmallHeight() {
    return styleHeight(QStringLiteral("bodySmallHeight"), _theme.bodySmall);
}
double Measure::bodyMediumHeight() {
    return styleHeight(QStringLiteral("bodyMediumHeight"), _theme.bodyMedium);
}
double Measure::bodyLargeHeight() {
    return styleHeight(QStringLiteral("bodyLargeHeight"), _theme.bodyLarge);
}
double Measure::labelSmallHeight() {
    return styleHeight(QStringLiteral("labelSmallHeight"), _theme.labelSmall);
}
double Measure::titleMediumHeight() {
    return styleHeight(QStringLiteral("titleMediumHeight"), _theme.titleMedium);
}
double Measure::titleSmallHeight() {
    return styleHeight(QStringLiteral("titleSmallHeight"), _theme.titleSmall);
}

}  // namespace ostrune
