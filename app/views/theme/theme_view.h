#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "models/theme_props.h"
#include "widgets/card/info.h"

class QLabel;
class QVBoxLayout;

namespace ostrune {

class CommonPopScope;
class DisabledMask;
class InfoHeader;
class TextScaleSlider;

// A section of the theme page: a card header with its actions above the content.
class ItemCard final : public QWidget {
    Q_OBJECT
public:
    ItemCard(QWidget* child, Info info, QList<QWidget*> actions = {}, QWidget* parent = nullptr);
    // A new header with these actions; the old ones go.
    void setActions(QList<QWidget*> actions);
    InfoHeader* header() const { return _header; }

private:
    QVBoxLayout* _column;
    Info _info;
    InfoHeader* _header = nullptr;
};

// The columns and the side of a tile of the colour grid for the width it has.
struct ColorGridMetrics {
    static constexpr int kSpacing = 16;
    static constexpr int kMinColumns = 3;
    static constexpr int kTileTarget = 96;
    int columns = kMinColumns;
    double tile = 0;
    static ColorGridMetrics of(double width);
};

// The scale as the page shows it: 100 × scale rounded half away from zero, and "%".
QString textScalePercent(double scale);

// The theme settings: mode, seed colour and its list, scheme variant, pure black and text
// scale. Every change is stored at once.
class ThemeView final : public QWidget {
    Q_OBJECT
public:
    explicit ThemeView(QWidget* parent = nullptr);

    // The colour whose tile shows its delete button; none outside delete mode.
    std::optional<qint64> deleteMark() const { return _deleteMark; }
    void setDeleteMark(std::optional<qint64> mark);

private:
    void rebuildColors(const ThemeProps& props);

    QWidget* _colorSection = nullptr;
    ItemCard* _colorCard = nullptr;
    QWidget* _colorGrid = nullptr;
    std::optional<qint64> _deleteMark;
    ThemeProps _shown;
};

}  // namespace ostrune
