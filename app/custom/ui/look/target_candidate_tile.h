#pragma once

// The one row in which the beginner sheets offer a node: country glyph, title, subtitle, grade
// badge, then "已选" or the action button. One painter with hit areas serves this widget and the
// virtualised lists.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "custom/ui/look/grade_badge.h"
#include "custom/ui/look/ostrune_theme.h"
#include "theme/text_theme.h"

class QPainter;

namespace ostrune {

struct ColorScheme;

struct TargetCandidateTileData {
    QString title;
    QString subtitle;
    std::optional<qint64> delay;
    SmartProxyGrade grade = SmartProxyGrade::c;
    bool selected = false;
    // Whether a tap action is given.
    bool tappable = false;
    QString actionLabel;

    bool operator==(const TargetCandidateTileData&) const = default;
};

enum class TileHit { none, row, action };

// Hover and press of the row and the button.
struct TileInteraction {
    TileHit hovered = TileHit::none;
    TileHit pressed = TileHit::none;
    bool operator==(const TileInteraction&) const = default;
};

struct TileStyles {
    TextStyle title;
    TextStyle subtitle;
    TextStyle grade;
    TextStyle delay;
    TextStyle action;
};

struct TileLayout {
    QRectF frame;
    QRectF glyph;
    QRectF text;
    QRectF badge;
    // The button, or the "已选" pill of a selected tile.
    QRectF trailing;
};

class TargetCandidateTilePainter {
public:
    static constexpr double kRadius = 12;
    static constexpr double kGlyph = 22;
    // Room kept around the frame for the selected tile's shadow.
    static constexpr double kShadowRoom = 6;

    TargetCandidateTilePainter(TargetCandidateTileData data, OstruneTheme theme,
                               const ColorScheme& scheme, TileStyles styles);

    const TargetCandidateTileData& data() const { return _data; }
    const GradeBadgeLook& badge() const { return _badge; }
    // "已选" on a selected tile, else the action label.
    QString trailingText() const;
    // The row's height: the glyph or the title with two subtitle lines, padded, plus the room.
    static double heightFor(const TileStyles& styles);
    TileLayout layout(const QRectF& bounds) const;
    // Where a tap lands; a selected tile takes none, nor does a tile without an action.
    TileHit hitTest(const QRectF& bounds, const QPointF& point) const;
    void paint(QPainter& painter, const QRectF& bounds, TileInteraction interaction = {}) const;

    // The frame's fill and border of the state.
    QColor frameFill() const;
    QColor frameBorder() const;

private:
    TargetCandidateTileData _data;
    OstruneTheme _theme;
    GradeBadgeLook _badge;
    TileStyles _styles;
    double _badgeWidth;
    double _trailingWidth;
};

namespace beginner {
TileStyles tileStylesOf(const QWidget* widget);
}

class TargetCandidateTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kSelectedText = "已选";

    // onTap none: the row and the button do nothing, and the button is disabled.
    TargetCandidateTile(QString title, QString subtitle, std::optional<qint64> delay,
                        SmartProxyGrade grade, bool selected, std::function<void()> onTap,
                        QString actionLabel, QWidget* parent = nullptr);

    const TargetCandidateTileData& data() const { return _data; }
    TargetCandidateTilePainter painter() const;
    TileInteraction interaction() const { return _interaction; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setInteraction(TileInteraction interaction);

    TargetCandidateTileData _data;
    std::function<void()> _onTap;
    TileInteraction _interaction;
};

}  // namespace ostrune
