/*
 * Splits text into emoji and plain runs, and lays out and paints it with the emoji runs in the
 * emoji font. buildTextSpans cuts the text at grapheme boundaries and asks isEmojiGrapheme about
 * the candidates; buildElement turns the emoji spans into font formats. The size methods and
 * paintEvent all go through element() and the current Measure, so what is measured and what is
 * drawn come from the same description. Neither the element nor its layout is cached in the
 * widget.
 */
#include "theme/emoji_text.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/font_registry.h"
#include "theme/measure.h"

namespace ostrune {

namespace {

// Both ends are inclusive; a single code point has first equal to last.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// Extended_Pictographic of the Unicode emoji data.
constexpr CodeRange kPictographic[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C},   {0x2049, 0x2049},
    {0x2122, 0x2122},   {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},
    {0x231A, 0x231B},   {0x2328, 0x2328},   {0x2388, 0x2388},   {0x23CF, 0x23CF},
    {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2605},
    {0x2607, 0x2612},   {0x2614, 0x2685},   {0x2690, 0x2705},   {0x2708, 0x2712},
    {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},   {0x2721, 0x2721},
    {0x2728, 0x2728},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},
    {0x2763, 0x2767},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F000, 0x1F0FF}, {0x1F10D, 0x1F10F},
    {0x1F12F, 0x1F12F}, {0x1F16C, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F1AD, 0x1F1E5}, {0x1F201, 0x1F20F}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F23C, 0x1F23F}, {0x1F249, 0x1F3FA},
    {0x1F400, 0x1F53D}, {0x1F546, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F774, 0x1F77F},
    {0x1F7D5, 0x1F7FF}, {0x1F80C, 0x1F80F}, {0x1F848, 0x1F84F}, {0x1F85A, 0x1F85F},
    {0x1F888, 0x1F88F}, {0x1F8AE, 0x1F8FF}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

// The digit of a keycap sequence is plain ASCII and not in the table, so this combining mark is
// what gives the sequence away.
constexpr char32_t kKeycap = 0x20E3;

// Binary search that relies on the table being sorted and free of overlaps. upper_bound finds the
// first range starting beyond c, so only the range before it can hold c. For 0x2606 it finds the
// range starting at 0x2607, steps back to 0x2600..0x2605, and answers false because c is past its
// last.
bool isPictographic(char32_t c) {
    if (c < 0xA9)
        return false;
    const auto* end = std::end(kPictographic);
    const auto* it = std::upper_bound(std::begin(kPictographic), end, c,
                                      [](char32_t v, const CodeRange& r) { return v < r.first; });
    // Stepping back from the first range would leave the table.
    if (it == std::begin(kPictographic))
        return false;
    --it;
    return c <= it->last;
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

bool EmojiText::isEmojiGrapheme(QStringView grapheme) {
    int regional = 0;
    for (qsizetype i = 0; i < grapheme.size(); ++i) {
        char32_t c = grapheme[i].unicode();
        // Code points above 0xFFFF take two UTF-16 units, so both are consumed together. An
        // unpaired surrogate is tested as it stands and matches nothing.
        if (QChar::isHighSurrogate(c) && i + 1 < grapheme.size() &&
            grapheme[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(grapheme[i], grapheme[i + 1]);
            ++i;
        }
        if (c == kKeycap || isPictographic(c))
            return true;
        // One regional indicator alone is only a letter; the second makes the flag.
        if (isRegionalIndicator(c) && ++regional == 2)
            return true;
    }
    return false;
}

// cursor marks where the plain text not yet emitted begins, start where the current grapheme
// begins. Offsets count UTF-16 units, as text formats do. "hi", a two-unit emoji and "!" give {0,
// 2, plain}, {2, 2, emoji} and {4, 1, plain}. Empty text gives no spans.
QList<EmojiSpan> EmojiText::buildTextSpans(const QString& text) {
    QList<EmojiSpan> spans;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int cursor = 0;
    int start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const int at = static_cast<int>(end);
        const QStringView grapheme = QStringView(text).mid(start, at - start);
        // Plain ASCII is never an emoji on its own; most log text takes this path.
        const bool emoji =
            (grapheme.size() > 1 || grapheme[0].unicode() >= 0xA9) && isEmojiGrapheme(grapheme);
        if (emoji) {
            // Skipped between neighbouring emoji and at the very start, where the plain run would
            // be empty.
            if (cursor < start)
                spans.append({cursor, start - cursor, false});
            spans.append({start, at - start, true});
            cursor = at;
        }
        start = at;
    }
    if (cursor < text.size())
        spans.append({cursor, static_cast<int>(text.size()) - cursor, false});
    return spans;
}

EmojiText::EmojiText(QString text, std::optional<TextStyle> style, std::optional<int> maxLines,
                     TextOverflow overflow, QWidget* parent)
    : QWidget(parent),
      _text(std::move(text)),
      _style(std::move(style)),
      _maxLines(maxLines),
      _overflow(overflow) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The default style and text colour come from the theme, so both the size and the pixels may
    // change with it.
    AppTheme::dependOn(this, [this] {
        updateGeometry();
        update();
    });
}

void EmojiText::setText(const QString& text) {
    _text = text;
    updateGeometry();
    update();
}

// Read from the theme at each call, so a widget without its own style needs no update of a stored
// copy.
TextStyle EmojiText::effectiveStyle() const {
    return _style.value_or(AppTheme::of(this).textTheme.bodyMedium);
}

TextElement EmojiText::buildElement(const QString& text, const TextStyle& style,
                                    std::optional<int> maxLines, Qt::LayoutDirection direction) {
    TextElement e{text, style, maxLines, direction, {}};
    // Only the font family is set here; size, weight and the rest still come from style.
    QTextCharFormat emojiFormat;
    emojiFormat.setFontFamilies(QStringList{FontRegistry::emojiFamily()});
    for (const EmojiSpan& span : buildTextSpans(text)) {
        if (span.emoji)
            e.formats.append({span.start, span.length, emojiFormat});
    }
    return e;
}

TextElement EmojiText::element() const {
    return buildElement(_text, effectiveStyle(), _maxLines, layoutDirection());
}

QSize EmojiText::sizeHint() const {
    const QSizeF size = currentMeasure().computeTextSize(element());
    // Rounded up, since a width of 40.2 cut to 40 would be too narrow for the text.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

int EmojiText::heightForWidth(int width) const {
    return static_cast<int>(
        std::ceil(currentMeasure().computeText(element(), width).size().height()));
}

void EmojiText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(rect());
    const TextElement e = element();
    // Laid out at the actual width, which may differ from the one sizeHint assumed.
    const LaidOutText laid = currentMeasure().computeText(e, width());
    // A colour in the style wins over the theme's onSurface.
    const QColor color =
        e.style.color.value_or(AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface));
    laid.paint(painter, QPointF(0, 0), color, _overflow == TextOverflow::ellipsis);
}

}  // namespace ostrune
