#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "models/popup_menu_item_data.h"
#include "widgets/motion/animated_cross_slide.h"

class QLabel;
class QVBoxLayout;

namespace ostrune {

class CommonPopupMenu;

// One entry of a popup menu: a flat button at least 200 wide, insets 16/16/64/16, the icon (19)
// and a gap of 16 when there is one, then the label at 15. Danger entries draw on the error
// colour; an entry that does nothing draws at 30 % and takes no presses.
class PopupMenuEntry final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 200;
    static constexpr int kInset = 16;
    static constexpr int kTrailingInset = 64;
    static constexpr double kLabelSize = 15;
    static constexpr double kIconSize = 19;
    static constexpr int kIconGap = 16;

    explicit PopupMenuEntry(const PopupMenuItemData& item, QWidget* parent = nullptr);

    const PopupMenuItemData& item() const { return _item; }
    QColor foregroundColor() const;
    QColor backgroundColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    PopupMenuItemData _item;
};

// The entries of one menu level: their column and, slid in beside it, the sub-menu of the last
// entry with sub-entries that was opened (a back header over a nested entries view).
class CommonPopupMenuItems final : public QWidget {
    Q_OBJECT
public:
    CommonPopupMenuItems(QList<PopupMenuItemData> items, CommonPopupMenu* menu,
                         QWidget* parent = nullptr);

    AnimatedCrossSlide* crossSlide() const { return _slide; }
    QList<PopupMenuEntry*> entries() const { return _entries; }
    // Dividers between entries: one fewer than the entries.
    int dividerCount() const { return _dividers; }
    bool subMenuOpen() const { return _subMenuOpen; }
    QString subMenuTitle() const { return _subMenuTitle; }
    // The nested entries view of the open (or last opened) sub-menu; null before the first.
    CommonPopupMenuItems* subMenuItems() const { return _subItems; }
    QAbstractButton* subMenuBackButton() const { return _backButton; }

    void openSubMenu(const PopupMenuItemData& item);
    void closeSubMenu();

    QSize sizeHint() const override;

private:
    void entryPressed(PopupMenuEntry* entry);

    CommonPopupMenu* _menu;
    QList<PopupMenuEntry*> _entries;
    int _dividers = 0;
    QWidget* _subMenuHolder;
    QVBoxLayout* _subMenuLayout;
    QWidget* _subMenu = nullptr;
    CommonPopupMenuItems* _subItems = nullptr;
    QAbstractButton* _backButton = nullptr;
    AnimatedCrossSlide* _slide;
    bool _subMenuOpen = false;
    QString _subMenuTitle;
};

// The card of a popup menu: the surface-container colour at elevation 12 in a superellipse of
// radius 14, around the entries at their own width. The shadow is drawn in a margin around the
// card, inside the widget; cardRect() is the card itself.
class CommonPopupMenu final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kElevation = 12;
    static constexpr double kCornerRadius = 14;
    static constexpr int kShadowMargin = 14;

    explicit CommonPopupMenu(QList<PopupMenuItemData> items, QWidget* parent = nullptr);

    // Closes the menu before a plain entry's action runs: the route that shows the menu pops
    // itself here. Without one the action runs alone.
    void setCloseHandler(std::function<void()> close) { _close = std::move(close); }
    CommonPopupMenuItems* items() const { return _items; }
    QRect cardRect() const;
    // The card's outline in the coordinates of widget, a descendant of the menu.
    QPainterPath cardPath(const QWidget* widget) const;
    QColor cardColor() const;

    // Pops (through the close handler), then runs the entry's action.
    void choose(const PopupMenuItemData& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CommonPopupMenuItems* _items;
    std::function<void()> _close;
    // The shadow and the card's fill, drawn once per size and theme: entries repaint on hover.
    QPixmap _background;
    QColor _shadowColor;
    QColor _fillColor;
};

// Soft layers under a shape that stand for its elevation.
void paintElevationShadow(QPainter& painter, const QPainterPath& shape, double elevation,
                          QColor shadow);

}  // namespace ostrune
