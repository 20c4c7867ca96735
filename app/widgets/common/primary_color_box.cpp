#include "widgets/common/primary_color_box.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "providers/color_scheme.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/rounded_superellipse.h"

namespace ostrune {

PrimaryColorBox::PrimaryColorBox(rx::Container& container, std::optional<QRgb> color,
                                 QWidget* child, QWidget* parent)
    : QWidget(parent), _container(container), _color(color) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // A box built apart from its page learns its brightness only once placed: its scheme waits
    // for the polish before the first show, so a tile of a dark page never generates the light
    // scheme first.
    if (parent && AppTheme::maybeOf(parent))
        watchScheme();
    else
        // Meanwhile its schemes are computed off this thread, beside those of the other tiles.
        prepareColorSchemes(container, color, true);
}

bool PrimaryColorBox::event(QEvent* event) {
    // Polished before its children and before any of them is shown or painted.
    if (event->type() == QEvent::Polish)
        followTheme();
    return QWidget::event(event);
}

void PrimaryColorBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        followTheme();
    QWidget::changeEvent(event);
}

void PrimaryColorBox::showEvent(QShowEvent* event) {
    // An ancestor may have moved under another theme since.
    followTheme();
    QWidget::showEvent(event);
}

void PrimaryColorBox::followTheme() {
    watchScheme();
    // The brightness comes from the theme above; hear of its changes.
    QWidget* above = parentWidget();
    if (!above)
        return;
    const void* holder = InheritedScope<AppTheme>::maybeOf(above);
    if (holder == _followed)
        return;
    _followed = holder;
    delete _themeContext;
    _themeContext = new QObject(this);
    InheritedScope<AppTheme>::dependOn(above, _themeContext, [this] { watchScheme(); });
}

void PrimaryColorBox::watchScheme() {
    const QWidget* above = parentWidget();
    const Brightness brightness = above ? AppTheme::of(above).brightness : Brightness::light;
    if (_binding && _watchedBrightness == brightness)
        return;
    _watchedBrightness = brightness;
    delete _binding;
    const ColorSchemeKey key{brightness, _color, true};
    _binding = rx::watch(
        this, _container, genColorSchemeProvider(key), [this, brightness](const ColorRoles& roles) {
            AppTheme::provideScope(this, AppTheme::fromScheme(ColorScheme{brightness, roles}));
        });
}

ColorSchemePreview::ColorSchemePreview(QWidget* parent) : QWidget(parent) {
    // Full size where there is room, smaller in a smaller tile.
    setMaximumSize(kSide, kSide);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize ColorSchemePreview::sizeHint() const {
    return {kSide, kSide};
}

QSize ColorSchemePreview::minimumSizeHint() const {
    return {0, 0};
}

int ColorSchemePreview::heightForWidth(int width) const {
    return std::max(0, width);
}

namespace {

// A premultiplied pixel times a coverage of 0-255, rounded as the raster engine's destination-in
// composition rounds it: all four channels at once.
QRgb previewPixelTimes(QRgb pixel, uint coverage) {
    if (coverage == 255)
        return pixel;
    if (coverage == 0)
        return 0;
    quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffULL) * coverage;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return uint(t) | uint(t >> 24);
}

// The preview's outline as coverage, with each row's run of wholly covered pixels, by size and
// pixel ratio: a theme page shows a row of previews of one size, so the antialiased curve is
// traced once, not once per tile.
struct PreviewOutline {
    QSize size;
    qreal dpr = 0;
    double radius = 0;
    QImage mask;
    // Per device row, [first, end) of a run that is wholly covered; empty where the row's covered
    // pixels are not one run.
    std::vector<std::pair<int, int>> whole;
};

const PreviewOutline& previewOutlineOf(QSize size, qreal dpr, double radius) {
    static std::array<PreviewOutline, 4> kept;
    static std::size_t next = 0;
    for (const PreviewOutline& entry : kept) {
        if (!entry.mask.isNull() && entry.size == size && entry.dpr == dpr &&
            entry.radius == radius)
            return entry;
    }
    PreviewOutline& entry = kept[next];
    next = (next + 1) % kept.size();
    entry = {size,
             dpr,
             radius,
             QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied),
             {}};
    entry.mask.setDevicePixelRatio(dpr);
    entry.mask.fill(Qt::transparent);
    {
        QPainter painter(&entry.mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedSuperellipse(QRectF(QPointF(0, 0), QSizeF(size)), radius),
                         Qt::black);
    }
    const int width = entry.mask.width();
    entry.whole.assign(entry.mask.height(), {0, 0});
    for (int y = 0; y < entry.mask.height(); ++y) {
        const auto* cover = reinterpret_cast<const QRgb*>(entry.mask.constScanLine(y));
        int first = 0;
        while (first < width && qAlpha(cover[first]) != 255)
            ++first;
        int end = width;
        while (end > first && qAlpha(cover[end - 1]) != 255)
            --end;
        const bool oneRun = std::all_of(cover + first, cover + end,
                                        [](QRgb pixel) { return qAlpha(pixel) == 255; });
        if (first < end && oneRun)
            entry.whole[y] = {first, end};
    }
    return entry;
}

}  // namespace

QImage schemePreviewPicture(QSize size, qreal dpr, QRgb primary, QRgb secondary, QRgb tertiary) {
    // Two columns of half the width, rounded to whole pixels: the primary fills the left one,
    // the secondary and the tertiary the top and bottom squares of the right one.
    const double half = size.width() / 2.0;
    const int middle = static_cast<int>(std::round(half));
    const int right = static_cast<int>(std::round(2 * half));
    const PreviewOutline& outline = previewOutlineOf(
        size, dpr, ColorSchemePreview::kRadius * size.width() / ColorSchemePreview::kSide);
    QImage picture(outline.mask.size(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    const int scale = static_cast<int>(dpr);
    const bool opaque =
        qAlpha(primary) == 255 && qAlpha(secondary) == 255 && qAlpha(tertiary) == 255;
    if (scale < 1 || scale != dpr || !opaque) {
        // Part edges between device pixels, or colours to blend: the painter fills the parts.
        const std::pair<QRect, QRgb> parts[] = {
            {QRect(0, 0, middle, right), primary},
            {QRect(middle, 0, right - middle, middle), secondary},
            {QRect(middle, middle, right - middle, right - middle), tertiary},
        };
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            for (const auto& [part, colour] : parts)
                painter.fillRect(part, QColor::fromRgba(colour));
        }
        cutByCoverage(picture, outline.mask);
        return picture;
    }
    // Whole device pixels: each one's colour is known, and only the curve's pixels are scaled.
    const int split = middle * scale;
    const int end = right * scale;
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* cover = reinterpret_cast<const QRgb*>(outline.mask.constScanLine(y));
        const QRgb rightColour = y < split ? secondary : tertiary;
        const bool filled = y < end;
        const auto colourAt = [&](int x) -> QRgb {
            if (!filled || x >= end)
                return 0;
            return x < split ? primary : rightColour;
        };
        const auto [first, last] = outline.whole[y];
        for (int x = 0; x < first; ++x)
            line[x] = previewPixelTimes(colourAt(x), qAlpha(cover[x]));
        for (int x = first; x < last; ++x)
            line[x] = colourAt(x);
        for (int x = last; x < width; ++x)
            line[x] = previewPixelTimes(colourAt(x), qAlpha(cover[x]));
    }
    return picture;
}

void ColorSchemePreview::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
    // A scheme without a tertiary colour shows its secondary there.
    const QRgb tertiary = roles.tertiary != 0 ? roles.tertiary : roles.secondary;
    const QImage picture =
        schemePreviewPicture(size(), devicePixelRatioF(), roles.primary, roles.secondary, tertiary);
    QPainter(this).drawImage(0, 0, picture);
}

void cutByCoverage(QImage& picture, const QImage& coverage) {
    Q_ASSERT(picture.format() == QImage::Format_ARGB32_Premultiplied);
    Q_ASSERT(coverage.format() == QImage::Format_ARGB32_Premultiplied);
    const int width = std::min(picture.width(), coverage.width());
    const int height = std::min(picture.height(), coverage.height());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* cover = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = previewPixelTimes(line[x], qAlpha(cover[x]));
    }
}

}  // namespace ostrune
