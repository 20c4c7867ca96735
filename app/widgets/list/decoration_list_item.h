#pragma once

#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "enum/enum.h"

namespace ostrune {

class CommonCard;
class CommonCheckBox;
class Divider;
class ListTile;

struct DecorationListItemProps {
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;
    // None counts as not selected.
    std::optional<bool> isSelected;
    std::optional<int> horizontalTitleGap;
    QMargins contentPadding{16, 0, 16, 0};
    std::function<void()> onPressed;
    int minVerticalPadding = 6;
    // Marks an invalid entry.
    bool isDanger = false;
};

// A row of an editable list on a filled card, rounded at 24 where its group starts and ends (by
// the nearest ItemPositionProvider), with a divider below unless it ends its group, is marked as
// danger or is the dragged copy (under a ProxyDecoratorProvider), which is square and ignores
// presses.
class DecorationListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 24;
    static constexpr int kMinHeight = 54;
    static constexpr int kDividerIndent = 14;

    explicit DecorationListItem(DecorationListItemProps props, QWidget* parent = nullptr);

    // Where the row sits now; read again when shown and when its scope changes.
    std::optional<ItemPosition> position() const { return _position; }
    bool isDragged() const { return _dragged; }
    bool hasDivider() const;
    CommonCard* card() const { return _card; }
    ListTile* tile() const { return _tile; }
    // The card's outline for a rectangle: rounded at the top and bottom as the position says.
    static QPainterPath shapeFor(const QRectF& rect, std::optional<ItemPosition> position,
                                 bool dragged);
    // Reads the position and the drag mark again and rebuilds the card when they changed.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();

    DecorationListItemProps _props;
    QWidget* _content;
    ListTile* _tile;
    Divider* _divider;
    CommonCard* _card = nullptr;
    std::optional<ItemPosition> _position;
    bool _dragged = false;
    bool _built = false;
    bool _listening = false;
};

struct SelectedDecorationListItemProps {
    bool isSelected = false;
    // The surrounding list is in selection mode.
    bool isSelecting = false;
    QWidget* title = nullptr;
    QWidget* subtitle = nullptr;
    std::function<void(bool)> onSelected;
    std::function<void()> onPressed;
    std::optional<int> horizontalTitleGap;
    bool isDanger = false;
    std::optional<int> minVerticalPadding;
};

// A DecorationListItem with a round check box that shows the selection. A press selects while
// the list is selecting and runs the press callback otherwise; the box always selects.
class SelectedDecorationListItem final : public QWidget {
    Q_OBJECT
public:
    explicit SelectedDecorationListItem(SelectedDecorationListItemProps props,
                                        QWidget* parent = nullptr);

    DecorationListItem* item() const { return _item; }
    CommonCheckBox* checkBox() const { return _checkBox; }

private:
    DecorationListItem* _item;
    CommonCheckBox* _checkBox;
};

// A filled card of radius 18 holding a tile with the title and a round 24 × 24 check box, in a
// margin of 16 at the sides and 4 above and below.
class CommonSelectedListItem final : public QWidget {
    Q_OBJECT
public:
    CommonSelectedListItem(bool isSelected, QWidget* title, std::function<void(bool)> onSelected,
                           std::function<void()> onPressed, QWidget* parent = nullptr);

    CommonCard* card() const { return _card; }
    CommonCheckBox* checkBox() const { return _checkBox; }

private:
    CommonCard* _card;
    CommonCheckBox* _checkBox;
};

}  // namespace ostrune
