#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "common/async.h"
#include "models/rule.h"

class QBoxLayout;
class QPushButton;

namespace ostrune {

class CommonCard;
class CommonDialog;
class FormField;
class TextField;

// Adds or edits an added rule: its type, content, target and the two flags of the types that
// take them. Closes with a new rule (id -1 for a new one, the given rule's id and order key for
// an edit), or with nothing when dismissed; it stores nothing itself.
class AddOrEditRuleDialog final : public QWidget {
    Q_OBJECT
public:
    explicit AddOrEditRuleDialog(std::optional<Rule> rule = std::nullopt,
                                 QWidget* parent = nullptr);

    // Shown on the application's navigator.
    static QCoro::Task<std::optional<Rule>> show(std::optional<Rule> rule);

    RuleAction ruleAction() const { return _ruleAction; }
    bool noResolve() const { return _noResolve; }
    bool src() const { return _src; }
    void setRuleAction(RuleAction action);
    void setNoResolve(bool on);
    void setSrc(bool on);

    CommonDialog* frame() const { return _frame; }
    QPushButton* typeButton() const { return _typeButton; }
    QPushButton* confirmButton() const { return _confirm; }
    TextField* contentField() const { return _content; }
    TextField* targetField() const { return _target; }
    QWidget* targetMenuButton() const { return _menuBox; }
    // Null while the type takes no parameters.
    CommonCard* sourceIpChip() const { return _srcChip; }
    CommonCard* noResolveChip() const { return _noResolveChip; }
    // The menu entries of the target field, in order.
    static QStringList targetMenuEntries();

    // The rule the dialog would close with now, or none while the fields fail their checks.
    std::optional<Rule> _handleSubmit();
    // Asks for another type (no blur behind); a dismissal keeps the current one.
    QCoro::Task<> _handleChooseType();

private:
    void _initState(const std::optional<Rule>& rule);
    void rebuildChips();
    QWidget* chip(const QString& label, bool on, std::function<void()> flip, CommonCard** card);

    std::optional<Rule> _rule;
    RuleAction _ruleAction = RuleAction::DOMAIN;
    bool _noResolve = false;
    bool _src = false;

    CommonDialog* _frame = nullptr;
    QPushButton* _typeButton = nullptr;
    QPushButton* _confirm = nullptr;
    TextField* _content = nullptr;
    TextField* _target = nullptr;
    QWidget* _menuBox = nullptr;
    FormField* _contentForm = nullptr;
    FormField* _targetForm = nullptr;
    QWidget* _chips = nullptr;
    QBoxLayout* _chipsColumn = nullptr;
    QPointer<QWidget> _chipRow;
    CommonCard* _srcChip = nullptr;
    CommonCard* _noResolveChip = nullptr;
};

}  // namespace ostrune
