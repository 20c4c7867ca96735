/*
 * Shows a rule's raw text beside a switch and reports the wanted state through onChanged, which
 * both the switch and a press on the row call.
 */
#include "views/rules/rule_status_item.h"

#include <QVBoxLayout>

#include "views/rules/rule_item.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/material_switch.h"

namespace ostrune {

RuleStatusItem::RuleStatusItem(Rule rule, bool isEnabled, std::function<void(bool)> onChanged,
                               QWidget* parent)
    : QWidget(parent), _rule(std::move(rule)) {
    setObjectName(QStringLiteral("ruleStatus_%1").arg(_rule.id));
    _title = new RuleTextLine(RuleExt::rawValue(_rule), RuleTextLine::Size::bodyMedium, {}, 2);
    _title->setObjectName(QStringLiteral("ruleRawValue"));
    _switch = new MaterialSwitch;
    _switch->setObjectName(QStringLiteral("ruleSwitch"));
    _switch->setChecked(isEnabled);
    // clicked is emitted for the user's action but not for setChecked, so setting the switch from
    // code does not call onChanged.
    connect(_switch, &QAbstractButton::clicked, this, [onChanged](bool checked) {
        if (onChanged)
            onChanged(checked);
    });
    // The row press passes the opposite of the state given at construction: built with true, it
    // reports false. It does not move the switch itself.
    _item = new DecorationListItem(DecorationListItemProps{
        .title = _title,
        .trailing = _switch,
        .onPressed =
            [onChanged, isEnabled] {
                if (onChanged)
                    onChanged(!isEnabled);
            },
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_item);
}

}  // namespace ostrune
