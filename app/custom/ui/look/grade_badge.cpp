/*
 * Stacks a grade over a delay as two right-aligned lines, drawn into a given painter or as a
 * widget of its own. The texts and the delay's colour are first resolved into a plain value, which
 * then measures and paints itself with the styles it is handed. The widget keeps only its grade
 * and delay and builds that value anew for each size request and paint, so a theme change needs
 * just an update.
 */
#include "custom/ui/look/grade_badge.h"

#include <QPainter>
#include <algorithm>

#include "custom/smart_proxy/smart_proxy_grades.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"

namespace ostrune {

GradeBadgeLook GradeBadgeLook::of(const ColorScheme& scheme, SmartProxyGrade grade,
                                  std::optional<qint64> delay) {
    return {beginner::gradeLabel(grade), beginner::compactDelayText(delay),
            beginner::delayBandColor(scheme, classifySmartProxyDelay(delay))};
}

// The wider of the two lines decides, with one pixel to spare.
double GradeBadgeLook::width(const TextStyle& gradeStyle, const TextStyle& delayStyle) const {
    return std::max(ostrune_look::textWidthOf(gradeText, gradeStyle),
                    ostrune_look::textWidthOf(delayText, delayStyle)) +
           1;
}

void GradeBadgeLook::paint(QPainter& painter, const QRectF& box, const TextStyle& gradeStyle,
                           const TextStyle& delayStyle) const {
    // A copy, so that the band's colour replaces whatever colour the caller's delay style carries.
    TextStyle delay = delayStyle;
    delay.color = delayColor;
    const double gh = ostrune_look::lineHeightOf(gradeStyle);
    const double dh = ostrune_look::lineHeightOf(delay);
    // The two lines are centred as one block: in a box from 0 to 40 with lines of 16 and 14, the
    // grade starts at 5 and the delay at 21.
    const double top = box.center().y() - (gh + dh) / 2;
    ostrune_look::paintLine(painter, QRectF(box.left(), top, box.width(), gh), gradeText,
                            gradeStyle, Qt::AlignRight);
    ostrune_look::paintLine(painter, QRectF(box.left(), top + gh, box.width(), dh), delayText,
                            delay, Qt::AlignRight);
}

namespace beginner {

TextStyle badgeGradeStyle(const QWidget* widget) {
    TextStyle style = TextStyleExtension::toBold(AppTheme::of(widget).textTheme.labelMedium);
    style.color = OstruneTheme::of(widget).ink;
    return style;
}

// No colour is set here, since paint puts the band's colour in its place.
TextStyle badgeDelayStyle(const QWidget* widget) {
    return TextStyleExtension::toBold(AppTheme::of(widget).textTheme.labelSmall);
}

}  // namespace beginner

SmartProxyGradeBadge::SmartProxyGradeBadge(SmartProxyGrade grade, std::optional<qint64> delay,
                                           QWidget* parent)
    : QWidget(parent), _grade(grade), _delay(delay) {
    // Clicks go through to whatever lies under the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ostrune_look::followTheme(this, [this] { update(); });
}

GradeBadgeLook SmartProxyGradeBadge::look() const {
    return GradeBadgeLook::of(AppTheme::of(this).colorScheme, _grade, _delay);
}

QSize SmartProxyGradeBadge::sizeHint() const {
    const TextStyle g = beginner::badgeGradeStyle(this);
    const TextStyle d = beginner::badgeDelayStyle(this);
    return {
        static_cast<int>(std::ceil(look().width(g, d))),
        static_cast<int>(std::ceil(ostrune_look::lineHeightOf(g) + ostrune_look::lineHeightOf(d)))};
}

void SmartProxyGradeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    look().paint(painter, QRectF(rect()), beginner::badgeGradeStyle(this),
                 beginner::badgeDelayStyle(this));
}

}  // namespace ostrune
