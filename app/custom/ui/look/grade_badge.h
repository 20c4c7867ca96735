#pragma once

// The grade of a node over its compact delay, the delay in the colour of its band.

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "theme/text_theme.h"

class QPainter;

namespace ostrune {

struct ColorScheme;

struct GradeBadgeLook {
    QString gradeText;
    QString delayText;
    // Follows the delay, whatever the grade.
    QColor delayColor;

    bool operator==(const GradeBadgeLook&) const = default;

    static GradeBadgeLook of(const ColorScheme& scheme, SmartProxyGrade grade,
                             std::optional<qint64> delay);
    // Both lines right-aligned at box's right edge, centred vertically; gradeStyle in its own
    // colour.
    void paint(QPainter& painter, const QRectF& box, const TextStyle& gradeStyle,
               const TextStyle& delayStyle) const;
    double width(const TextStyle& gradeStyle, const TextStyle& delayStyle) const;
};

class SmartProxyGradeBadge final : public QWidget {
    Q_OBJECT
public:
    SmartProxyGradeBadge(SmartProxyGrade grade, std::optional<qint64> delay,
                         QWidget* parent = nullptr);

    GradeBadgeLook look() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SmartProxyGrade _grade;
    std::optional<qint64> _delay;
};

namespace beginner {
// The two styles of the badge in the widget's theme: the grade in ink, the delay bold.
TextStyle badgeGradeStyle(const QWidget* widget);
TextStyle badgeDelayStyle(const QWidget* widget);
}  // namespace beginner

}  // namespace ostrune
