/*
 * Draws the rounded card behind a page's content, with a layer of caustics and a layer of dots
 * between background and content. restyle copies the theme and hands its colours to both layers,
 * and place fits them to the box on each resize. The background is painted in horizontal bands,
 * looked up in a process-wide cache and drawn by paintBackground when missing. Paints read the
 * copied theme, so any change of look has to pass through restyle.
 */
#include "custom/ui/look/home_surface.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include "custom/ui/look/caustics.h"
#include "custom/ui/look/look_paint.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"

namespace ostrune {

using ostrune_look::withAlpha;

// 70 dots over the box; it paints again only when its colour changes or something under it
// does.
class OstruneHomeSurface::Grain final : public QWidget {
public:
    explicit Grain(QWidget* parent) : QWidget(parent) {
        // The layer covers the whole box, so it must let the mouse through.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& color) {
        if (!_painter.shouldRepaint(OstruneGrainPainter{color}))
            return;
        _painter.color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        _painter.paint(painter, QSizeF(size()));
    }

private:
    OstruneGrainPainter _painter;
};

OstruneHomeSurface::OstruneHomeSurface(rx::Container& container, QWidget* child, int spacing,
                                       bool editing, QWidget* parent)
    : QWidget(parent),
      _child(child),
      _spacing(spacing),
      _editing(editing),
      _caustics(new OstruneCaustics(this)),
      _grain(new Grain(this)) {
    // The surface takes the child over as its own. The caustics and the grain are already children
    // by now, so the raise puts the content above both.
    if (_child) {
        _child->setParent(this);
        _child->raise();
    }
    rx::watch(this, container, reduceMotionProvider,
              [this](bool reduce) { _caustics->setReduceMotion(reduce); });
    ostrune_look::followTheme(this, [this] { restyle(); });
    // The first styling happens here; the callback above serves later theme changes.
    restyle();
}

void OstruneHomeSurface::setEditing(bool editing) {
    if (_editing == editing)
        return;
    _editing = editing;
    // Editing alters both the shadow and whether the caustics show, so the whole look is applied
    // again.
    restyle();
}

bool OstruneHomeSurface::causticsShown() const {
    return _theme.isDark && !_editing;
}

// Full height, centred across: a widget 1400 wide gives a box 1180 wide starting at 110.
QRect OstruneHomeSurface::box() const {
    const int w = std::min(width(), kMaxWidth);
    return {(width() - w) / 2, 0, w, height()};
}

QColor OstruneHomeSurface::backgroundAt(const OstruneTheme& theme, double t) {
    using ostrune_look::mix;
    if (!theme.isDark)
        return mix(theme.canvas, theme.canvasShade, t);
    // The dark variant runs in two legs that meet in canvasShade at 0.34, so the colour has no
    // jump there. At 0.17 it is halfway through the first leg, at 0.67 halfway through the second.
    const QColor top = mix(theme.canvasShade, theme.accent, 0.06);
    if (t <= 0.34)
        return mix(top, theme.canvasShade, t / 0.34);
    return mix(theme.canvasShade, theme.canvas, (t - 0.34) / 0.66);
}

void OstruneHomeSurface::restyle() {
    // The copy comes first, because causticsShown and the colours below read it.
    _theme = OstruneTheme::of(this);
    _caustics->setColors(_theme.accent, _theme.aqua);
    _caustics->setShown(causticsShown());
    _grain->setColor(withAlpha(_theme.ink, 15));
    update();
}

void OstruneHomeSurface::place() {
    const QRect b = box();
    _caustics->setGeometry(b);
    _grain->setGeometry(b);
    // Each lower call goes beneath everything else, so lowering the caustics last leaves them at
    // the bottom, the grain over them and the child on top.
    _grain->lower();
    _caustics->lower();
    if (_child)
        _child->setGeometry(b.adjusted(_spacing, _spacing, -_spacing, -_spacing));
}

void OstruneHomeSurface::resizeEvent(QResizeEvent*) {
    place();
}

namespace {

// The background is cut into bands of this many logical pixels: a paint draws only the bands it
// exposes, and each band is made once per size and look for the whole process, since every visit
// builds the page anew at the same size.
constexpr int kSurfaceBand = 64;

// Holds everything paintBackground reads: size, editing and the theme's values. A new input there
// needs a field here and in the hash, or bands of an older look would be reused.
struct SurfaceBandKey {
    QSize size;
    int band;
    int dpr100;
    bool editing;
    bool dark;
    QRgb canvas;
    QRgb canvasShade;
    QRgb accent;
    QRgb ink;
    QRgb line;
    bool operator==(const SurfaceBandKey&) const = default;
};

size_t qHash(const SurfaceBandKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.size.width(), k.size.height(), k.band, k.dpr100, k.editing, k.dark,
                      k.canvas, k.canvasShade, k.accent, k.ink, k.line);
}

// Costs in KiB: a few screens of bands, whatever sizes a session passes through.
QCache<SurfaceBandKey, QImage>& surfaceBands() {
    // The limit is 49152 KiB, or 48 MiB; beyond it QCache drops the entries used least recently.
    static QCache<SurfaceBandKey, QImage> cache(48 * 1024);
    return cache;
}

}  // namespace

// Draws in the widget's coordinates, whichever band is being made.
void OstruneHomeSurface::paintBackground(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel border falls on whole pixels and stays inside
    // the box.
    const QRectF b = QRectF(box()).adjusted(0.5, 0.5, -0.5, -0.5);
    ostrune_look::paintSoftShadow(p, b, kRadius, withAlpha(_theme.ink, 15), _editing ? 18 : 44,
                                  _editing ? 0 : 2);
    QLinearGradient gradient = _theme.isDark ? QLinearGradient(b.topLeft(), b.bottomLeft())
                                             : QLinearGradient(b.topLeft(), b.bottomRight());
    if (_theme.isDark) {
        gradient.setColorAt(0, backgroundAt(_theme, 0));
        // A stop at the bend of backgroundAt, so that the painted gradient agrees with the colours
        // that function reports.
        gradient.setColorAt(0.34, backgroundAt(_theme, 0.34));
        gradient.setColorAt(1, backgroundAt(_theme, 1));
    } else {
        gradient.setColorAt(0, _theme.canvas);
        gradient.setColorAt(1, _theme.canvasShade);
    }
    p.setPen(QPen(_theme.line, 1));
    p.setBrush(gradient);
    p.drawPath(ostrune_look::roundedPath(b, kRadius));
}

void OstruneHomeSurface::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    const QRect exposed = event->region().boundingRect().intersected(rect());
    if (exposed.isEmpty())
        return;
    ostrune_look::leavePictureSize(surfaceBands(), _pictureSize, size());
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // The bottom of a QRect is its last row, so the band found from it is still exposed: rows 100
    // to 200 need bands 1 to 3.
    const int first = exposed.top() / kSurfaceBand;
    const int last = exposed.bottom() / kSurfaceBand;
    for (int band = first; band <= last; ++band) {
        const int top = band * kSurfaceBand;
        // The last band takes what is left: a height of 150 gives 64, 64 and 22.
        const int height = std::min(kSurfaceBand, this->height() - top);
        const SurfaceBandKey key{size(),
                                 band,
                                 static_cast<int>(std::lround(dpr * 100)),
                                 _editing,
                                 _theme.isDark,
                                 _theme.canvas.rgba(),
                                 _theme.canvasShade.rgba(),
                                 _theme.accent.rgba(),
                                 _theme.ink.rgba(),
                                 _theme.line.rgba()};
        const QImage* image = ostrune_look::keptPicture(
            surfaceBands(), key, QSizeF(width(), height), dpr, [&](QPainter& p) {
                ++_bandsMade;
                // Shifted up by the band's top, so each band is a slice of the same full
                // background and shadow, border and gradient run on across the seams.
                p.translate(0, -top);
                paintBackground(p);
            });
        if (!image)
            return;  // larger than the whole cache: nothing sensible to draw from
        painter.drawImage(QPointF(0, top), *image);
    }
}

}  // namespace ostrune
