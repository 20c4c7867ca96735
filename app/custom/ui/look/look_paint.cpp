/*
 * Shared drawing helpers: following the theme, lines of text, rounded paths and soft shadows. Text
 * layouts and shadow images are costly to make, so they are kept in process-wide hashes, each
 * emptied whole once it grows past a limit. Sizes are rounded before they enter a key, so nearly
 * equal requests share an entry. Text is measured through the same layout that draws it. The
 * hashes and the shadow counter have no lock, so callers must stay on one thread, as widget
 * painting does.
 */
#include "custom/ui/look/look_paint.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "theme/app_theme.h"
#include "theme/emoji_text.h"

namespace ostrune::ostrune_look {

namespace {

int shadowImages = 0;

// Three box passes approximate a Gaussian of the blur's sigma.
void boxBlurAlpha(QImage& image, int radius) {
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    // A copy of the row or column being blurred, since the results overwrite the image while the
    // old values are still needed. It is sized for the longer side to serve both directions.
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    const int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[static_cast<size_t>(x)] = row[x];
            int sum = 0;
            // The sum for the first pixel, with the edge pixel repeated beyond the edge: at radius
            // 2 it is pixel 0 three times plus pixels 1 and 2.
            for (int x = -radius; x <= radius; ++x)
                sum += line[static_cast<size_t>(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = static_cast<uchar>(sum / window);
                // The window slides by one, adding the pixel that enters and dropping the one that
                // leaves, so the cost does not grow with the radius. At radius 2, going from x = 3
                // to 4 adds pixel 6 and drops pixel 1.
                sum += line[static_cast<size_t>(std::min(x + radius + 1, w - 1))];
                sum -= line[static_cast<size_t>(std::max(x - radius, 0))];
            }
        }
        // The same down the columns, on the rows just blurred; the two directions together make a
        // square box blur.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[static_cast<size_t>(y)] = image.scanLine(y)[x];
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[static_cast<size_t>(std::clamp(y, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                image.scanLine(y)[x] = static_cast<uchar>(sum / window);
                sum += line[static_cast<size_t>(std::min(y + radius + 1, h - 1))];
                sum -= line[static_cast<size_t>(std::max(y - radius, 0))];
            }
        }
    }
}

// Lengths with fractions are held in tenths as whole numbers, so keys compare exactly and a blur
// of 18 is stored as 180.
struct ShadowKey {
    int width;
    int height;
    int radius10;
    QRgb colour;
    int blur10;
    int spread10;
    bool operator==(const ShadowKey&) const = default;
};

size_t qHash(const ShadowKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.width, k.height, k.radius10, k.colour, k.blur10, k.spread10);
}

// The image is larger than the box by margin on each side, and the caller has to place it with
// that same margin.
QImage makeShadow(const ShadowKey& key, int margin) {
    ++shadowImages;
    const QSize size(key.width + 2 * margin, key.height + 2 * margin);
    QImage mask(size, QImage::Format_Alpha8);
    // A new QImage holds undefined pixels, so it has to be cleared before drawing.
    mask.fill(0);
    {
        // The inner block ends this painter before the blur writes to the mask's pixels.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double spread = key.spread10 / 10.0;
        const QRectF box = QRectF(margin, margin, key.width, key.height)
                               .adjusted(-spread, -spread, spread, spread);
        // The corners grow with the spread to stay parallel to the box; a negative spread can
        // shrink them to square but not below zero.
        p.drawPath(roundedPath(box, std::max(0.0, key.radius10 / 10.0 + spread)));
    }
    // The blur radius of a box shadow as a sigma.
    const double sigma = key.blur10 / 10.0 * 0.57735 + 0.5;
    // Three boxes of width n have a variance of (n * n - 1) / 4 together. Solved for n = 2 *
    // radius + 1, a blur of 44 gives a sigma of about 25.9 and a radius of 25.
    const int boxRadius = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    boxBlurAlpha(mask, boxRadius);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // Filled with the plain colour first; DestinationIn then keeps it only as far as the blurred
    // mask covers it, so the colour's own alpha is scaled by the mask.
    out.fill(QColor::fromRgba(key.colour));
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return out;
}

// Starts the theme subscription of its widget on the first show when it could not start before.
class ThemeFollower final : public QObject {
public:
    // Being a child of the widget, the follower lives as long as it does. The event filter is
    // installed only if the subscription could not start yet.
    ThemeFollower(QWidget* widget, std::function<void()> onChange)
        : QObject(widget), _widget(widget), _onChange(std::move(onChange)) {
        _listening = AppTheme::dependOn(_widget, _onChange);
        if (!_listening)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _widget && event->type() == QEvent::Show && !_listening) {
            _listening = AppTheme::dependOn(_widget, _onChange);
            // Once the subscription holds, the filter has done its work. The callback runs at
            // once, because the widget may have styled itself before it could follow the theme.
            if (_listening) {
                _widget->removeEventFilter(this);
                _onChange();
            }
        }
        // The event is only observed; the widget still receives it.
        return false;
    }

private:
    QWidget* _widget;
    std::function<void()> _onChange;
    bool _listening = false;
};

}  // namespace

// Not leaked: the widget owns the follower as its parent.
void followTheme(QWidget* widget, std::function<void()> onChange) {
    new ThemeFollower(widget, std::move(onChange));
}

namespace {

// The width is kept in quarter pixels, so 99.9 and 100.1 both become 400 and share the layout made
// for whichever came first.
struct LaidOutKey {
    TextStyle style;
    int maxLines;
    int width4;
    QString text;
    bool operator==(const LaidOutKey&) const = default;
};

size_t qHash(const LaidOutKey& k, size_t seed = 0) {
    const TextStyle& s = k.style;
    return qHashMulti(seed, s.fontSize.value_or(-1), s.fontWeight, s.height.value_or(-1),
                      s.letterSpacing.value_or(-1), s.fontFamily.value_or(QString()),
                      s.color ? s.color->rgba() : 0u, k.maxLines, k.width4, k.text);
}

}  // namespace

LaidOutText layOutText(const QString& text, const TextStyle& style, int maxLines, double width) {
    static const Measure measure = Measure::of(1.0);
    // The surface's caustics repaint everything above them each frame: lay a text out once.
    static QHash<LaidOutKey, LaidOutText> cache;
    const double w = std::max(0.0, width);
    // Widths within a quarter pixel lay out alike.
    const LaidOutKey key{style, maxLines, static_cast<int>(std::lround(w * 4)), text};
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const TextElement element = EmojiText::buildElement(text, style, maxLines);
    LaidOutText laid = measure.computeText(element, w);
    // Emptying everything is simple and bounds the memory. Layouts are handed out by value, so
    // callers keep theirs when the cache is cleared.
    if (cache.size() > 512)
        cache.clear();
    cache.insert(key, laid);
    return laid;
}

void paintText(QPainter& painter, const LaidOutText& text, const QPointF& topLeft) {
    text.paint(painter, topLeft, Qt::black, true);
}

double lineHeightOf(const TextStyle& style) {
    return style.lineHeight();
}

// Laid out a million pixels wide, so that no ellipsis shortens the result.
double textWidthOf(const QString& text, const TextStyle& style) {
    // Measured as it is laid out when drawn, emoji font and spacing included.
    return layOutText(text, style, 1, 1e6).size().width();
}

void paintLine(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
               Qt::Alignment alignment) {
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const LaidOutText laid = layOutText(text, style, 1, box.width());
    const QSizeF size = laid.size();
    double x = box.left();
    // Right is tested before centre, and anything else starts at the left. The text's width is
    // capped at the box's, so a long line starts at the left edge instead of before it. In a box
    // from 0 to 100, a text 30 wide starts at 70.
    if (alignment & Qt::AlignRight)
        x = box.right() - std::min(size.width(), box.width());
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - std::min(size.width(), box.width()) / 2;
    // Centred vertically whatever the alignment says.
    paintText(painter, laid, {x, box.center().y() - size.height() / 2});
}

QPainterPath roundedPath(const QRectF& box, double radius) {
    QPainterPath path;
    // No more than half the shorter side: a radius of 22 in a box 30 high becomes 15.
    const double r = std::clamp(radius, 0.0, std::min(box.width(), box.height()) / 2);
    path.addRoundedRect(box, r, r);
    return path;
}

QPainterPath stadiumPath(const QRectF& box) {
    return roundedPath(box, std::min(box.width(), box.height()) / 2);
}

void paintSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& colour,
                     double blur, double spread, const QPointF& offset) {
    if (box.width() <= 0 || box.height() <= 0 || colour.alpha() == 0)
        return;
    static QHash<ShadowKey, QImage> cache;
    const int margin = static_cast<int>(std::ceil(blur + std::abs(spread))) + 2;
    // Along a straight edge the shadow is the same at every step, so a large box is drawn from
    // the shadow of a small one whose middle row and column are stretched: a page-high panel
    // then costs the blur and the memory of a small square.
    const int reach =
        static_cast<int>(std::ceil(std::max(0.0, radius) + std::abs(spread))) + margin;
    const int boxWidth = static_cast<int>(std::lround(box.width()));
    const int boxHeight = static_cast<int>(std::lround(box.height()));
    // Two corners with their reach and one pixel between them to stretch. With radius 22, blur 44
    // and spread 2, the margin is 48 and the reach 72, so a slice is at most 145 wide however
    // large the box.
    const int sliceWidth = std::min(boxWidth, 2 * reach + 1);
    const int sliceHeight = std::min(boxHeight, 2 * reach + 1);
    const ShadowKey key{sliceWidth,
                        sliceHeight,
                        static_cast<int>(std::lround(radius * 10)),
                        colour.rgba(),
                        static_cast<int>(std::lround(blur * 10)),
                        static_cast<int>(std::lround(spread * 10))};
    auto it = cache.find(key);
    if (it == cache.end()) {
        // A long session of resizes would otherwise keep every size it passed through.
        if (cache.size() > 96)
            cache.clear();
        it = cache.insert(key, makeShadow(key, margin));
    }
    // A reference into the hash, valid because nothing is inserted again before this call ends.
    const QImage& shadow = *it;
    // Only around the box: a translucent fill would otherwise show the blur through it.
    const QPointF topLeft = QPointF(box.left() - margin, box.top() - margin) + offset;
    const QSizeF full(boxWidth + 2 * margin, boxHeight + 2 * margin);
    QPainterPath outside;
    // The box is united in, as an offset can move the shadow's area off part of it.
    outside.addRect(QRectF(topLeft, full).united(box));
    outside = outside.subtracted(roundedPath(box, radius));
    painter.save();
    // Intersecting keeps any clip the caller has already set.
    painter.setClipPath(outside, Qt::IntersectClip);
    if (sliceWidth == boxWidth && sliceHeight == boxHeight) {
        painter.drawImage(topLeft, shadow);
    } else {
        // Three spans across and down: the near edge as made, the middle pixel stretched, the
        // far edge as made.
        // Start and length of each span in the made image.
        const auto spans = [margin](int slice) {
            // The cut falls on the middle pixel: a slice of 145 with margin 48 makes an image of
            // 241, split into 120, 1 and 120.
            const int cut = margin + slice / 2;
            const int size = slice + 2 * margin;
            return std::array<std::pair<int, int>, 3>{std::pair{0, cut}, std::pair{cut, 1},
                                                      std::pair{cut + 1, size - cut - 1}};
        };
        const auto across = spans(sliceWidth);
        const auto down = spans(sliceHeight);
        // The middle pixel fills whatever the slice lacks: for a box 1179 wide it becomes 1035,
        // and 120 + 1035 + 120 is the full 1275. A side that was not shortened gets 1, so it is
        // drawn unstretched.
        const double stretchX = boxWidth - sliceWidth + 1;
        const double stretchY = boxHeight - sliceHeight + 1;
        double y = topLeft.y();
        for (int row = 0; row < 3; ++row) {
            const double height = row == 1 ? stretchY : down[row].second;
            double x = topLeft.x();
            for (int col = 0; col < 3; ++col) {
                const double width = col == 1 ? stretchX : across[col].second;
                // Empty spans are skipped, while x and y still advance by their size.
                if (width > 0 && height > 0 && across[col].second > 0 && down[row].second > 0)
                    painter.drawImage(QRectF(x, y, width, height), shadow,
                                      QRectF(across[col].first, down[row].first, across[col].second,
                                             down[row].second));
                x += width;
            }
            y += height;
        }
    }
    painter.restore();
}

// Counts the images built, not the draws, so it stands still while the cache serves the shadows.
int shadowImagesMade() {
    return shadowImages;
}

}  // namespace ostrune::ostrune_look
