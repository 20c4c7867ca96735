#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace ostrune {

// One item of a context menu. Ids are fresh for every item made and never reused.
struct MenuItem {
    enum class Type { normal, checkbox, submenu, separator };

    qint64 id = 0;
    Type type = Type::normal;
    QString label;
    bool checked = false;
    // Only separators are disabled.
    bool disabled = false;
    QList<MenuItem> submenu;
    // Carries the values the item was built with, so a click on an older menu acts on them.
    std::function<void()> onClick;
};

// A context menu as plain data, for the tray service to draw.
class MenuModel {
public:
    MenuItem& addItem(QString label, std::function<void()> onClick);
    MenuItem& addCheckItem(QString label, bool checked, std::function<void()> onClick);
    MenuItem& addSubmenu(QString label, MenuModel submenu);
    void addSeparator();

    const QList<MenuItem>& items() const { return _items; }
    // The item with that id, at any depth; nullptr when there is none.
    const MenuItem* find(qint64 id) const;
    // One line per item, submenus indented by two blanks: "[x] Rule", "[ ] Start", "> Group",
    // "Show", "---".
    QString toText() const;

    static qint64 nextId();

private:
    QList<MenuItem> _items;
};

}  // namespace ostrune
