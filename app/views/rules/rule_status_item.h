#pragma once

#include <QWidget>
#include <functional>

#include "models/rule.h"

namespace ostrune {

class DecorationListItem;
class MaterialSwitch;
class RuleTextLine;

// A rule's core line with a switch that says whether it is in force; a tap anywhere flips it.
class RuleStatusItem final : public QWidget {
    Q_OBJECT
public:
    RuleStatusItem(Rule rule, bool isEnabled, std::function<void(bool)> onChanged,
                   QWidget* parent = nullptr);

    const Rule& rule() const { return _rule; }
    DecorationListItem* item() const { return _item; }
    MaterialSwitch* toggle() const { return _switch; }
    RuleTextLine* title() const { return _title; }

private:
    Rule _rule;
    DecorationListItem* _item;
    MaterialSwitch* _switch;
    RuleTextLine* _title;
};

}  // namespace ostrune
