#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "enum/enum.h"

namespace ostrune {

class Grid;

// The cards that could still be added, as the page last computed them.
class AddableItems final : public QObject {
    Q_OBJECT
public:
    const QList<DashboardWidget>& value() const { return _value; }
    void set(QList<DashboardWidget> value);

signals:
    void changed();

private:
    QList<DashboardWidget> _value;
};

// One entry of the add sheet: the card, inert, with a small plus button overhanging its
// top-right corner by 8; the button is a real child, so its outer part takes clicks too.
class _AddedContainer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOverhang = 8;
    static constexpr int kButtonSize = 24;

    _AddedContainer(QWidget* card, std::function<void()> onAdd, QWidget* parent = nullptr);
    QWidget* addButton() const { return _button; }
    QWidget* card() const { return _card; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _card;
    QWidget* _button;
};

// The body of the add sheet: the addable cards on an 8-column grid; it follows the list.
class _AddDashboardWidgetModal final : public QWidget {
    Q_OBJECT
public:
    _AddDashboardWidgetModal(AddableItems* items, std::function<void(DashboardWidget)> onAdd,
                             QWidget* parent = nullptr);
    // The cards on offer, in order.
    const QList<DashboardWidget>& shown() const { return _shown; }
    _AddedContainer* entryOf(DashboardWidget widget) const;

private:
    void rebuild(const QList<DashboardWidget>& widgets);

    QPointer<AddableItems> _items;
    std::function<void(DashboardWidget)> _onAdd;
    QWidget* _content;
    Grid* _grid;
    QList<DashboardWidget> _shown;
    QList<_AddedContainer*> _entries;
};

}  // namespace ostrune
