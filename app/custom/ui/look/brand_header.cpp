/*
 * Paints two lines of text at the left and a pill-shaped badge at the right. The text styles are
 * derived from the current theme at each size query and each paint, so no style is cached and a
 * theme change needs just a new layout and a repaint. The badge is placed first, because the room
 * for the text is measured from its left edge.
 */
#include "custom/ui/look/brand_header.h"

#include <QPainter>

#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"

namespace ostrune {

namespace {

const QString kBrandName = QStringLiteral("Ostrune");
const QString kBrandTagLine = QStringLiteral("calvisto waterline");
const QString kBrandBadge = QStringLiteral("HOME");

struct BrandStyles {
    TextStyle name;
    TextStyle tag;
    TextStyle badge;
};

BrandStyles brandStylesOf(const QWidget* widget) {
    const OstruneTheme theme = OstruneTheme::of(widget);
    const TextTheme& text = AppTheme::of(widget).textTheme;
    BrandStyles s;
    s.name = TextStyleExtension::toBold(text.titleMedium);
    s.name.color = theme.ink;
    s.tag = TextStyleExtension::toJetBrainsMono(text.labelSmall);
    s.tag.color = theme.inkMuted;
    // Copied once the tag's font is set, so badge and tag differ in colour only.
    s.badge = s.tag;
    s.badge.color = theme.inkSoft;
    return s;
}

}  // namespace

OstruneBrandHeader::OstruneBrandHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ostrune_look::followTheme(this, [this] {
        // The height comes from the theme's fonts, so the layout has to ask for the size again.
        updateGeometry();
        update();
    });
}

QSize OstruneBrandHeader::sizeHint() const {
    const BrandStyles s = brandStylesOf(this);
    // The 2 is the gap between the lines and must match paintEvent. Lines of 20 and 14.5 make
    // 36.5, rounded up to 37, plus 8 gives 45.
    const double h = ostrune_look::lineHeightOf(s.name) + 2 + ostrune_look::lineHeightOf(s.tag);
    return {320, static_cast<int>(std::ceil(h)) + 8};
}

QSize OstruneBrandHeader::minimumSizeHint() const {
    return {2 * kInset, sizeHint().height()};
}

QRectF OstruneBrandHeader::badgeRect() const {
    const BrandStyles s = brandStylesOf(this);
    const double w = ostrune_look::textWidthOf(kBrandBadge, s.badge) + 20;
    const double h = ostrune_look::lineHeightOf(s.badge) + 8;
    return {width() - kInset - w, (height() - h) / 2, w, h};
}

void OstruneBrandHeader::paintEvent(QPaintEvent*) {
    const OstruneTheme theme = OstruneTheme::of(this);
    const BrandStyles s = brandStylesOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Pulled in by half the pen's width, which keeps the outline inside badgeRect().
    const QRectF badge = badgeRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.line, 1));
    painter.setBrush(theme.panel);
    painter.drawPath(ostrune_look::stadiumPath(badge));
    ostrune_look::paintLine(painter, badge, kBrandBadge, s.badge, Qt::AlignHCenter);

    const double nameH = ostrune_look::lineHeightOf(s.name);
    const double tagH = ostrune_look::lineHeightOf(s.tag);
    const double top = (height() - nameH - 2 - tagH) / 2;
    // Held at 0 for a widget too narrow for text. At width 320 with a badge 60 wide, badge.left()
    // is 246.5 and the room 220.5.
    const double room = std::max(0.0, badge.left() - 12 - kInset);
    ostrune_look::paintLine(painter, QRectF(kInset, top, room, nameH), kBrandName, s.name);
    ostrune_look::paintLine(painter, QRectF(kInset, top + nameH + 2, room, tagH), kBrandTagLine,
                            s.tag);
}

}  // namespace ostrune
