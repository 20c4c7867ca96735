#pragma once

// One member of a proxy group as a painted cell: the name, the description or type, the delay
// indicator and, in automatic groups, the mark of the pinned member. The grid paints many of
// them and asks here where a press lands.

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <optional>

#include "enum/enum.h"
#include "theme/color/color_roles.h"
#include "theme/measure.h"
#include "views/proxies/proxies_common.h"

class QPainter;
class QWidget;

namespace ostrune {

// The indicator's four states: untested (a bolt), running (a spinner), failed, measured.
enum class DelayIndicatorKind { untested, running, failed, measured };

DelayIndicatorKind delayIndicatorKind(const std::optional<qint64>& delay);
// "<value> ms", or "Timeout" when negative.
QString delayText(qint64 value);
// Red below 0, green to 599, amber from 600.
QColor delayColor(qint64 value);

// What one cell shows.
struct ProxyCardLook {
    QString name;
    // The description in expand cards, the type otherwise.
    QString secondLine;
    ProxyCardType cardType = ProxyCardType::expand;
    bool selected = false;
    // The user's stored choice of an automatic group.
    bool pinned = false;
    std::optional<qint64> delay;
};

// How the pointer is over the cell.
struct ProxyCardInteraction {
    bool hovered = false;
    bool pressed = false;
    bool indicatorHovered = false;
};

// The indicator as it changes state: the state it leaves and how far the change has come.
struct ProxyCardIndicatorFade {
    std::optional<qint64> from;
    // 0 to 1; 1 when no change runs.
    double progress = 1;
};

// Where the text of a cell goes; shared by painting, hit tests and tooltips.
struct ProxyCardGeometry {
    QRectF name;
    QRectF secondLine;
    // The whole row the indicator sits in, and the indicator's own box.
    QRectF indicator;
    QRectF mark;

    static ProxyCardGeometry of(const QRectF& card, const ProxyCardLook& look,
                                const ProxiesLineHeights& lines, double indicatorWidth);
};

// What the cells of one view lay out and draw again and again: the type line every card shares,
// the bolt, the name of a cell repainted at each turn of its spinner. Keyed by everything that
// shapes the result; dropped whole once it holds enough.
class ProxyCardCache {
public:
    static constexpr qsizetype kLimit = 512;

    LaidOutText text(const TextElement& element, double width);
    // The named icon centred in a box of that size, for a device of that pixel ratio.
    QPixmap icon(const QString& name, const QSizeF& box, double size, const QColor& color,
                 qreal devicePixelRatio);
    // The running spinner at that phase of its turn, one of kSpinnerSteps frames: an arc is
    // drawn once per frame of the turn, not once per card and frame.
    QPixmap spinner(const QSizeF& box, double phase, double strokeWidth, const QColor& color,
                    qreal devicePixelRatio);
    static constexpr int kSpinnerSteps = 120;
    qsizetype size() const { return _texts.size() + _icons.size(); }

private:
    QHash<QString, LaidOutText> _texts;
    QHash<QString, QPixmap> _icons;
};

class ProxyCardPainter {
public:
    static constexpr double kInset = 12;
    static constexpr double kMarkMargin = 8;
    static constexpr double kMarkDiameter = 24;

    // themeContext: the widget whose theme colours the cell; cache, when given, outlives the
    // painter and keeps what it lays out.
    ProxyCardPainter(const QWidget* themeContext, ProxiesLineHeights lines,
                     ProxyCardCache* cache = nullptr);

    // The width the indicator takes for that delay.
    double indicatorWidth(const std::optional<qint64>& delay) const;
    ProxyCardGeometry geometry(const QRectF& card, const ProxyCardLook& look) const;
    // Whether the second line does not fit its box (then a tooltip shows it whole).
    bool secondLineIsCut(const QRectF& card, const ProxyCardLook& look) const;
    void paint(QPainter& painter, const QRectF& card, const ProxyCardLook& look,
               const ProxyCardInteraction& interaction, const ProxyCardIndicatorFade& fade,
               double spinnerPhase) const;

    // Names from a profile show as plain text on their lines: line breaks become spaces.
    static QString displayText(const QString& text);

private:
    void paintIndicator(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                        const std::optional<qint64>& delay, double spinnerPhase,
                        bool hovered) const;

    LaidOutText layOut(const TextElement& element, double width) const;

    const QWidget* _context;
    ProxiesLineHeights _lines;
    ProxyCardCache* _cache;
    ColorRoles _roles;
    TextStyle _bodyMedium;
    TextStyle _bodySmall;
    TextStyle _labelSmall;
};

// The card pressed: a select or automatic group stores the choice at once and asks the core to
// switch after the debounce (pressing the pinned member of an automatic group unpins it); other
// groups only say that they cannot be chosen.
void changeProxy(const QString& groupName, GroupType groupType, const QString& proxyName);

}  // namespace ostrune
