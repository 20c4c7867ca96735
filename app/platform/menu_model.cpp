/*
 * Builds a context menu as a tree of plain items, looks items up by id and prints the tree as
 * text. The add methods all go through addItem, which gives the id, and then adjust the new item
 * in place. Lookup and printing walk the submenus recursively.
 */
#include "platform/menu_model.h"

#include <atomic>

namespace ostrune {

namespace {

// Depth first: an item is tested before its submenu, and that before the next sibling. The pointer
// leads into the model's own list, so it holds only until the menu is changed.
const MenuItem* findMenuItem(const QList<MenuItem>& items, qint64 id) {
    for (const MenuItem& item : items) {
        if (item.id == id)
            return &item;
        if (const MenuItem* found = findMenuItem(item.submenu, id))
            return found;
    }
    return nullptr;
}

void appendMenuText(const QList<MenuItem>& items, const QString& indent, QString& out) {
    for (const MenuItem& item : items) {
        out += indent;
        switch (item.type) {
            case MenuItem::Type::normal:
                out += item.label;
                break;
            case MenuItem::Type::checkbox:
                out +=
                    (item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item.label;
                break;
            case MenuItem::Type::submenu:
                out += QStringLiteral("> ") + item.label;
                break;
            case MenuItem::Type::separator:
                out += QStringLiteral("---");
                break;
        }
        out += QLatin1Char('\n');
        appendMenuText(item.submenu, indent + QStringLiteral("  "), out);
    }
}

}  // namespace

// One counter for all models, atomic so that threads can share it. The first id is 1, which leaves
// 0 to items not made through a model.
qint64 MenuModel::nextId() {
    static std::atomic<qint64> last{0};
    return ++last;
}

// The reference points into _items; adding another item may move the list, so use it before the
// next add.
MenuItem& MenuModel::addItem(QString label, std::function<void()> onClick) {
    MenuItem item;
    item.id = nextId();
    item.label = std::move(label);
    item.onClick = std::move(onClick);
    _items.append(std::move(item));
    return _items.last();
}

MenuItem& MenuModel::addCheckItem(QString label, bool checked, std::function<void()> onClick) {
    MenuItem& item = addItem(std::move(label), std::move(onClick));
    item.type = MenuItem::Type::checkbox;
    item.checked = checked;
    return item;
}

// The submenu's items are moved in with the ids they already have; these cannot clash, since every
// model draws from the same counter.
MenuItem& MenuModel::addSubmenu(QString label, MenuModel submenu) {
    MenuItem& item = addItem(std::move(label), {});
    item.type = MenuItem::Type::submenu;
    item.submenu = std::move(submenu._items);
    return item;
}

void MenuModel::addSeparator() {
    MenuItem& item = addItem(QString(), {});
    item.type = MenuItem::Type::separator;
    item.disabled = true;
}

const MenuItem* MenuModel::find(qint64 id) const {
    return findMenuItem(_items, id);
}

QString MenuModel::toText() const {
    QString out;
    appendMenuText(_items, QString(), out);
    return out;
}

}  // namespace ostrune
