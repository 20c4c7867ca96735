/*
 * Builds the form for one rule and turns its fields back into a Rule when the user confirms. The
 * constructor creates the widgets and then fills them from the given rule, or from defaults for a
 * new one. Type and flags live in members, and their setters rebuild the chip row; content and
 * target live in their text fields until they are read on submit. Submitting runs both field
 * checks and closes the route with the rule only if both pass. A rule whose type is unknown to the
 * application keeps that type through the whole path.
 */
#include "views/rules/add_or_edit_rule_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "models/input_checks.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/form_field.h"
#include "widgets/list/options_dialog.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/navigator.h"
#include "widgets/scaffold/flow_layout.h"

namespace ostrune {

namespace {

constexpr int kTargetWidth = 200;

QWidget* ruleDialogGap(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

// The unknown type's own text wins over the action: a rule with unknownAction "FOO" is shown as
// FOO whatever its ruleAction holds.
QString typeText(const std::optional<Rule>& rule, RuleAction action) {
    if (rule && rule->unknownAction)
        return *rule->unknownAction;
    return value(action);
}

}  // namespace

// MATCH is appended after the base targets. The order matters beyond the menu, since the first
// entry is the target a new rule starts with.
QStringList AddOrEditRuleDialog::targetMenuEntries() {
    QStringList entries = baseTargets();
    entries << QStringLiteral("MATCH");
    return entries;
}

// Creates all widgets first and calls _initState last, because that writes to the button, the
// fields and the chip holder.
AddOrEditRuleDialog::AddOrEditRuleDialog(std::optional<Rule> rule, QWidget* parent)
    : QWidget(parent), _rule(std::move(rule)) {
    setObjectName(QStringLiteral("AddOrEditRuleDialog"));
    const AppLocalizations texts;

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The text stays empty here; setRuleAction fills it in.
    _typeButton = new MaterialButton(ButtonKind::tonal, QString());
    _typeButton->setObjectName(QStringLiteral("ruleTypeButton"));
    // A type the app keeps as unknown is edited as it stands, never re-typed.
    _typeButton->setEnabled(!(_rule && _rule->unknownAction));
    connect(_typeButton, &QPushButton::clicked, this,
            [this] { detach(_handleChooseType(), QStringLiteral("AddOrEditRuleDialog.type")); });
    auto* typeRow = new QHBoxLayout;
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->addWidget(_typeButton);
    typeRow->addStretch(1);
    column->addLayout(typeRow);

    column->addWidget(ruleDialogGap(24));
    _content = new TextField(TextFieldBorder::outlined);
    _content->setObjectName(QStringLiteral("ruleContentField"));
    _content->setLabel(texts.content());
    // Submitting from the content field does the same as the confirm button: the dialog stays open
    // while a check fails.
    connect(_content, &TextField::submitted, this, [this] {
        if (const std::optional<Rule> done = _handleSubmit())
            Navigator::popRouteOf(this, *done);
    });
    // The form wraps the field with a check that returns the error text, or none if the input is
    // good. With automatic validation disabled, it is run by _handleSubmit. It reads _ruleAction
    // at that moment, so content typed for one type is judged by the type chosen last.
    _contentForm = new FormField(
        _content,
        [this](const QString& text) -> std::optional<QString> {
            const AppLocalizations texts;
            // An unknown type's format is unknown: only what breaks the line is refused.
            const RuleAction judged =
                _rule && _rule->unknownAction ? RuleAction::DOMAIN_REGEX : _ruleAction;
            const std::optional<RuleInputProblem> problem = checkRuleContent(judged, text);
            if (!problem)
                return std::nullopt;
            return *problem == RuleInputProblem::empty
                       ? texts.emptyTip(texts.content())
                       : texts.invalidRuleContent(typeText(_rule, _ruleAction));
        },
        AutovalidateMode::disabled);
    column->addWidget(_content);

    column->addWidget(ruleDialogGap(24));
    _target = new TextField(TextFieldBorder::outlined);
    _target->setObjectName(QStringLiteral("ruleTargetField"));
    _target->setLabel(texts.ruleTarget());
    _targetForm = new FormField(
        _target,
        [](const QString& text) -> std::optional<QString> {
            const AppLocalizations texts;
            // Unlike the content, the target is judged without regard to the rule's type.
            const std::optional<RuleInputProblem> problem = checkRuleTarget(text);
            if (!problem)
                return std::nullopt;
            return *problem == RuleInputProblem::empty ? texts.emptyTip(texts.ruleTarget())
                                                       : texts.invalidPolicy(text.trimmed());
        },
        AutovalidateMode::disabled);
    // The menu's callbacks hold the field weakly, since they are kept outside this dialog's own
    // members.
    QPointer<TextField> target(_target);
    // The first function makes the arrow button and receives the callback that opens the popup;
    // the second makes the menu.
    auto* box = new CommonPopupBox(
        [](CommonPopupBox::OpenCallback open) {
            auto* button =
                new IconButton(IconButtonKind::standard, QStringLiteral("arrow_drop_down"));
            button->setObjectName(QStringLiteral("ruleTargetMenu"));
            QObject::connect(button, &QAbstractButton::clicked, button,
                             [open = std::move(open)] { open({}); });
            return button;
        },
        [target]() -> QWidget* {
            QList<PopupMenuItemData> items;
            for (const QString& entry : targetMenuEntries()) {
                // Picking an entry replaces the whole text of the field. The field stays editable,
                // so the menu is a shortcut and does not limit the targets to its entries.
                items.append({.label = entry, .onPressed = Callback<void()>([target, entry] {
                                                  if (target)
                                                      target->setText(entry);
                                              })});
            }
            auto* menu = new CommonPopupMenu(items);
            menu->setMaximumHeight(250);
            return menu;
        });
    _menuBox = box;
    auto* targetHolder = new QWidget;
    // The width covers the field and the arrow together; the field takes what the arrow leaves.
    targetHolder->setFixedWidth(kTargetWidth);
    auto* targetRow = new QHBoxLayout(targetHolder);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->setSpacing(0);
    targetRow->addWidget(_target, 1);
    targetRow->addWidget(box, 0, Qt::AlignTop);
    auto* targetLine = new QHBoxLayout;
    targetLine->setContentsMargins(0, 0, 0, 0);
    targetLine->addWidget(targetHolder);
    targetLine->addStretch(1);
    column->addLayout(targetLine);

    // A lasting holder that keeps the chips' place in the column. rebuildChips puts the row in it
    // or takes it out, so the rest of the form need not be laid out by hand.
    _chips = new QWidget;
    _chipsColumn = new QVBoxLayout(_chips);
    _chipsColumn->setContentsMargins(0, 0, 0, 0);
    _chipsColumn->setSpacing(0);
    column->addWidget(_chips);
    column->addWidget(ruleDialogGap(20));

    _confirm = new TextButton(texts.confirm());
    _confirm->setObjectName(QStringLiteral("ruleConfirm"));
    connect(_confirm, &QPushButton::clicked, this, [this] {
        if (const std::optional<Rule> done = _handleSubmit())
            Navigator::popRouteOf(this, *done);
    });
    _frame = new CommonDialog(globalState().container(), _rule ? texts.editRule() : texts.addRule(),
                              content, {_confirm});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // The content field gets the focus rather than the target, which already has a value in a new
    // rule.
    setFocusProxy(_content->editor());

    _initState(_rule);
}

QCoro::Task<std::optional<Rule>> AddOrEditRuleDialog::show(std::optional<Rule> rule) {
    auto shown = showCommonDialog<Rule>([rule] { return new AddOrEditRuleDialog(rule); });
    co_return co_await std::move(shown);
}

// A missing content or target in the given rule becomes an empty field. For a new rule the flags
// keep their initial false. Both addedRuleActions() and the target entries must not be empty, as
// their first elements are taken.
void AddOrEditRuleDialog::_initState(const std::optional<Rule>& rule) {
    if (!rule) {
        _ruleAction = addedRuleActions().first();
        _target->setText(targetMenuEntries().first());
    } else {
        _ruleAction = rule->ruleAction;
        _content->setText(rule->content.value_or(QString()));
        _target->setText(rule->ruleTarget.value_or(QString()));
        _noResolve = rule->noResolve;
        _src = rule->src;
    }
    // Comes after the flags are set, because it builds the chips from them.
    setRuleAction(_ruleAction);
}

// Changes the type and keeps content, target and flags, so trying another type loses no input. The
// button text still comes from the unknown type if the rule has one.
void AddOrEditRuleDialog::setRuleAction(RuleAction action) {
    _ruleAction = action;
    _typeButton->setText(typeText(_rule, _ruleAction));
    rebuildChips();
}

// The chips are made again because a card gets its selected state when it is constructed.
void AddOrEditRuleDialog::setNoResolve(bool on) {
    _noResolve = on;
    rebuildChips();
}

void AddOrEditRuleDialog::setSrc(bool on) {
    _src = on;
    rebuildChips();
}

// Hands out the same card twice: as the widget to lay out, and through card for the member that
// the accessor returns.
QWidget* AddOrEditRuleDialog::chip(const QString& label, bool on, std::function<void()> flip,
                                   CommonCard** card) {
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    *card = new CommonCard(CommonCardType::plain, text,
                           CommonCardOptions{.onPressed = std::move(flip),
                                             .isSelected = on,
                                             .padding = QMargins(8, 8, 8, 8),
                                             .radius = 8});
    return *card;
}

void AddOrEditRuleDialog::rebuildChips() {
    // The row is hidden now and deleted later, since this can be called from the press of one of
    // its own chips. _chipRow is a QPointer and turns null on deletion. If this runs again before
    // that, the same row is hidden and scheduled once more, which does no harm.
    if (_chipRow) {
        _chipRow->hide();
        _chipRow->deleteLater();
    }
    _srcChip = nullptr;
    _noResolveChip = nullptr;
    // The unknown type is tested first, because _ruleAction does not describe such a rule and must
    // not decide whether it has chips.
    const bool takesParams =
        !(_rule && _rule->unknownAction) && RuleActionExt::hasParams(_ruleAction);
    if (!takesParams)
        return;
    const AppLocalizations texts;
    auto* row = new QWidget;
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 20, 0, 0);
    auto* flowHolder = new QWidget;
    auto* flow = new FlowLayout(8, 8, flowHolder);
    // The press handler reads the flag when pressed and flips it through the setter, which
    // replaces this chip with one in the new state.
    flow->addWidget(chip(
        texts.sourceIp(), _src, [this] { setSrc(!_src); }, &_srcChip));
    flow->addWidget(chip(
        texts.noResolve(), _noResolve, [this] { setNoResolve(!_noResolve); }, &_noResolveChip));
    _srcChip->setObjectName(QStringLiteral("sourceIpChip"));
    _noResolveChip->setObjectName(QStringLiteral("noResolveChip"));
    rowColumn->addWidget(flowHolder);
    _chipsColumn->addWidget(row);
    _chipRow = row;
}

std::optional<Rule> AddOrEditRuleDialog::_handleSubmit() {
    // Both checks run before either result is tested, so two bad fields show their errors
    // together. Joined in one condition, a bad content would keep the target from being checked.
    const bool contentOk = _contentForm->validate();
    const bool targetOk = _targetForm->validate();
    if (!contentOk || !targetOk)
        return std::nullopt;
    Rule next;
    // The given rule is not changed; a fresh one is filled, so a failed or abandoned edit leaves
    // no trace.
    next.id = _rule ? _rule->id : -1;
    next.ruleAction = _ruleAction;
    next.content = _content->text();
    next.ruleTarget = _target->text();
    // The flags stand as set, also while the chips are hidden.
    next.noResolve = _noResolve;
    next.src = _src;
    // These values have no field in the dialog. Without the copy an edited rule would lose its
    // place in the order, its unknown type and its parameters.
    if (_rule) {
        next.order = _rule->order;
        next.unknownAction = _rule->unknownAction;
        next.params = _rule->params;
    }
    return next;
}

// Offers the types of addedRuleActions() with the current one marked. The dialog may be closed
// while the list is open, hence the weak pointer tested after the wait.
QCoro::Task<> AddOrEditRuleDialog::_handleChooseType() {
    QPointer<AddOrEditRuleDialog> self(this);
    QList<std::optional<RuleAction>> options;
    for (RuleAction action : addedRuleActions())
        options.append(action);
    const std::optional<RuleAction> current = _ruleAction;
    const QString title = AppLocalizations().ruleName();
    auto shown = showCommonDialog<std::optional<RuleAction>>(
        [title, options, current] {
            return new OptionsDialog<RuleAction>(title, options, current,
                                                 [](const std::optional<RuleAction>& action) {
                                                     return action ? value(*action) : QString();
                                                 });
        },
        true, false);
    // The outer optional is empty when the list was dismissed, the inner one when the current type
    // was toggled off. A picked type fills both, so it takes two dereferences to reach it.
    const std::optional<std::optional<RuleAction>> chosen = co_await std::move(shown);
    if (!self)
        co_return;
    // A dismissal, or the chosen type toggled off, keeps the type.
    if (chosen && *chosen)
        self->setRuleAction(**chosen);
    else
        self->setRuleAction(self->_ruleAction);
}

}  // namespace ostrune
