/*
 * Edits one rule in a nested sheet and writes it to the profile's stored list.
 * showCustomRuleEditor puts the rule into a child container, whose ruleProvider is the state
 * shared by the form, the pickers and the save step. Controls write a changed copy to it, the form
 * listens and rebuilds its rows, and a picker page hands back one value for one field.
 * _handleSaveRule checks that state, gives a new rule its id and stores it through the global
 * container. The rows are first built on the first show event, because the insets depend on the
 * sheet around the form.
 */
#include "views/rules/custom_rule_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/error_text.h"
#include "common/snowflake.h"
#include "enum/enum_ext.h"
#include "enum/enum_info.h"
#include "l10n/app_localizations.h"
#include "models/icon_button_data.h"
#include "models/input_checks.h"
#include "providers/custom_overwrite.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/material_icon.h"
#include "views/common/container_scope.h"
#include "views/common/info_message_button.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/sections.h"
#include "widgets/material/text_field.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// The container passed in is the sheet's child, where ruleProvider is overridden with the rule
// being edited, so this is the unsaved state and not the stored one.
Rule currentEditedRule(rx::Container& container) {
    return container.read(ruleProvider);
}

// The change is applied to a copy and the copy becomes the new state, so the rule is replaced as a
// whole. The form listens to ruleProvider, so a call from a control leads back into its rebuild().
void updateEditedRule(rx::Container& container, const std::function<void(Rule&)>& change) {
    container.read(ruleProvider.notifier())->update([&](const Rule& rule) {
        Rule next = rule;
        change(next);
        return next;
    });
}

// A page of the sheet: the scaffold, and the height a bottom sheet gives it.
QCoro::Task<> showRuleEditorMessage(QString message) {
    // Not cancelable and the answer is dropped: the message only tells, and callers continue once
    // it has closed.
    auto told = globalState().showMessage(
        styledText(message),
        MessageOptions{.title = AppLocalizations().tip(), .cancelable = false});
    co_await std::move(told);
}

// What the form shows besides the content text: a rebuild is due only when this changes.
struct RuleFormShape {
    // Held with its content cleared, see rebuild(), so two rules that differ only in the typed
    // text compare equal.
    Rule rule;
    bool targetValid = true;
    // Takes part in the comparison only: a change to the profile's groups or proxies makes the
    // shape differ and the rows are built again, although buildRows does not read the names.
    CustomOverwriteDate names;
    bool operator==(const RuleFormShape&) const = default;
};

// The form: type, content or rule set, sub-rule or target, the two flags of the types that take
// them, and Delete for a stored rule. Every control writes a changed copy of the edited rule.
class AddOrEditRuleView final : public QWidget {
public:
    // Builds the parts that need no sheet: the page, the column of rows and the content field.
    // Title, insets and rows wait for showEvent. The two listeners may fire before that, and
    // rebuild() then returns at once because there is no scaffold yet.
    AddOrEditRuleView(rx::Container& container, qint64 profileId)
        : _container(container), _profileId(profileId) {
        setObjectName(QStringLiteral("AddOrEditRuleView"));
        _page = new RuleEditorPage(QStringLiteral("AddOrEditRuleViewPage"),
                                   [this](const RuleEditorPage*) { return preferredHeight(); });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_page);
        _column = new QWidget;
        _rows = new QVBoxLayout(_column);
        _rows->setSpacing(0);
        _content = new TextField(TextFieldBorder::borderless);
        _content->setObjectName(QStringLiteral("ruleContentField"));
        _content->setHint(AppLocalizations().inputRuleContent());
        _content->setText(currentEditedRule(_container).content.value_or(QString()));
        _content->setSubmitOnEnter(true);
        QTextOption option = _content->editor()->document()->defaultTextOption();
        option.setAlignment(Qt::AlignRight);
        _content->editor()->document()->setDefaultTextOption(option);
        // Connected after the initial setText, so filling the field from the rule is not taken for
        // an edit and written back.
        connect(_content, &TextField::textChanged, this, [this](const QString& text) {
            updateEditedRule(_container, [&](Rule& rule) { rule.content = text; });
        });
        rx::listen(this, _container, ruleProvider, [this](const Rule&) { rebuild(); });
        rx::listen(this, _container, customOverwriteDateProvider(_profileId),
                   [this](const CustomOverwriteDate&) { rebuild(); });
    }

    QSize sizeHint() const override { return {0, preferredHeight()}; }

    // Closes the sheet after a successful save only. On false _handleSaveRule has already shown
    // its message, so the form just stays open. The QPointer is needed because the view can be
    // destroyed while the write is awaited.
    QCoro::Task<> _handleSave() {
        QPointer<AddOrEditRuleView> self(this);
        auto saving = _handleSaveRule(this, _container);
        const bool saved = co_await std::move(saving);
        if (saved && self)
            BuildContextExtension::safeNestedPop(self);
    }

    // The four pickers: push, wait, and replace only that field with what came back.
    QCoro::Task<> _handleSelectedType() {
        QPointer<AddOrEditRuleView> self(this);
        QList<RulePickerRow> rows;
        const AppLocalizations texts;
        // Value and title are both the enum name. The name is what the page pops, and it is turned
        // back into the enum below by walking the same list.
        for (RuleAction action : customRuleActions())
            rows.append({enumName(action), enumName(action),
                         texts.byKey(RuleActionExt::getDescKey(action))});
        const QString current = enumName(currentEditedRule(_container).ruleAction);
        auto picked = pick(QStringLiteral("RuleTypeSelectedView"), texts.proxyType(),
                           {{std::nullopt, rows}}, current, {});
        const std::optional<QString> value = co_await std::move(picked);
        // No value means the page was closed without a choice, and the rule stays as it was. The
        // view may also have gone in the meantime, and with it the right to touch _container
        // through this.
        if (!value || !self)
            co_return;
        // Only the type is replaced; content, target and flags stay in the rule. Going from DOMAIN
        // with "example.com" to MATCH and back therefore shows "example.com" again, since MATCH
        // drops the content only in the copy that is saved.
        for (RuleAction action : customRuleActions()) {
            if (enumName(action) == *value)
                updateEditedRule(_container, [&](Rule& rule) { rule.ruleAction = action; });
        }
    }

    QCoro::Task<> _handleSelectedTarget() {
        QPointer<AddOrEditRuleView> self(this);
        const AppLocalizations texts;
        // A snapshot taken when the picker opens: groups or proxies that change while the page is
        // up do not alter its rows.
        const CustomOverwriteDate names = _container.read(customOverwriteDateProvider(_profileId));
        RulePickerSection basic{texts.basicStrategy(), {}};
        for (const QString& target : baseTargets())
            basic.rows.append({target, target, QString()});
        RulePickerSection groups{texts.ruleTarget(), {}};
        for (const ProxyGroup& group : names.proxyGroups)
            groups.rows.append({group.name, group.name, enumName(group.type)});
        RulePickerSection proxies{texts.proxies(), {}};
        for (const Proxy& proxy : names.proxies)
            proxies.rows.append({proxy.name, proxy.name, proxy.type});
        // The name is the value in all three sections, so the choice is stored as plain text with
        // no trace of the section it came from. An unset target is passed as an empty string. No
        // empty view is given, so the page keeps its headers even when a section has no rows.
        auto picked = pick(QStringLiteral("RuleTargetSelectedView"), texts.splitStrategy(),
                           {basic, groups, proxies},
                           currentEditedRule(_container).ruleTarget.value_or(QString()), {});
        const std::optional<QString> value = co_await std::move(picked);
        if (value && self)
            updateEditedRule(_container, [&](Rule& rule) { rule.ruleTarget = *value; });
    }

    QCoro::Task<> _handleSelectedRuleProvider() {
        QPointer<AddOrEditRuleView> self(this);
        const AppLocalizations texts;
        RulePickerSection section;
        // While the profile's config is not available parsed() is empty, so the page shows the
        // illustration passed below instead of a list.
        for (const QString& name : parsed().ruleProviders)
            section.rows.append({name, name, QString()});
        auto picked = pick(QStringLiteral("RuleProviderSelectedView"), texts.ruleSet(), {section},
                           currentEditedRule(_container).ruleProvider.value_or(QString()), [] {
                               return new NullStatus(AppLocalizations().proxyProvidersEmpty(),
                                                     new DataEmptyIllustration);
                           });
        const std::optional<QString> value = co_await std::move(picked);
        if (value && self)
            updateEditedRule(_container, [&](Rule& rule) { rule.ruleProvider = *value; });
    }

    QCoro::Task<> _handleSelectedSubRule() {
        QPointer<AddOrEditRuleView> self(this);
        const AppLocalizations texts;
        RulePickerSection section;
        for (const QString& name : parsed().subRules)
            section.rows.append({name, name, QString()});
        auto picked = pick(QStringLiteral("SubRuleSelectedView"), texts.subRule(), {section},
                           currentEditedRule(_container).subRule.value_or(QString()), [] {
                               return new NullStatus(AppLocalizations().subRuleEmpty(),
                                                     new DataEmptyIllustration);
                           });
        const std::optional<QString> value = co_await std::move(picked);
        if (value && self)
            updateEditedRule(_container, [&](Rule& rule) { rule.subRule = *value; });
    }

    // Asks, removes the stored rule once the write is done, and closes the sheet.
    QCoro::Task<> _handleDelete() {
        QPointer<AddOrEditRuleView> self(this);
        const AppLocalizations texts;
        // Read before the question is asked, so the answer applies to the rule the dialog was
        // opened for, and the delete needs nothing from the view.
        const qint64 id = currentEditedRule(_container).id;
        const qint64 profileId = _profileId;
        auto asked = globalState().showMessage(styledText(texts.deleteTip(texts.rule())),
                                               MessageOptions{.title = texts.tip()});
        const std::optional<bool> answer = co_await std::move(asked);
        // Comparing with true also covers an empty answer, so a dismissed dialog deletes nothing.
        if (answer != true || !self)
            co_return;
        // co_await is not allowed inside a catch handler, so the exception is kept here and the
        // message is shown after the block.
        std::exception_ptr failure;
        try {
            // The stored list is reached through the global container; the sheet's child container
            // holds the edited rule.
            auto removing = globalState()
                                .container()
                                .read(profileCustomRulesProvider(profileId).notifier())
                                ->delChecked({id});
            co_await std::move(removing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto told = showRuleEditorMessage(errorText(failure));
            co_await std::move(told);
            co_return;
        }
        if (self)
            BuildContextExtension::safeNestedPop(self);
    }

protected:
    // Does its work on the first show only, since a widget can be shown again and a second
    // scaffold would be stacked into the page. It waits until here because ruleSheetTopInset looks
    // up the sheet type from this widget, which must already sit inside the sheet.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (_scaffold)
            return;
        _list = ruleSheetList(_column, ruleSheetTopInset(this));
        // The id -1 marks a rule that was never stored. It picks the title here, hides the delete
        // row in buildRows and makes _handleSaveRule draw a new id.
        const bool isNew = currentEditedRule(_container).id == -1;
        QPointer<AddOrEditRuleView> self(this);
        const AppLocalizations texts;
        _scaffold = new AdaptiveSheetScaffold(
            _list, isNew ? texts.addRule() : texts.editRule(), true,
            {IconButtonData{.icon = IconData{QStringLiteral("check")}, .onPressed = [self] {
                                if (self)
                                    detach(self->_handleSave(),
                                           QStringLiteral("CustomRuleEditor.save"));
                            }}});
        _scaffold->setObjectName(QStringLiteral("ruleEditorScaffold"));
        _page->setScaffold(_scaffold);
        // Must follow the assignment of _scaffold, because rebuild() does nothing without it. This
        // call builds the first rows.
        rebuild();
    }

private:
    // A config with no value yields an empty ClashConfig, so callers can loop over its lists
    // without a check of their own.
    ClashConfig parsed() const {
        const rx::AsyncValue<ClashConfig> config = _container.read(clashConfigProvider(_profileId));
        const ClashConfig* value = config.valueOrNull();
        return value ? *value : ClashConfig();
    }

    // Pushes a picker page onto the enclosing sheet and returns its pending result, which is empty
    // when the page closes without a choice. The view must be inside a NestedEditorSheet. The page
    // builder captures its arguments by value, so it does not depend on the caller's locals.
    PopResult<QString> pick(const QString& name, const QString& title,
                            QList<RulePickerSection> sections, const QString& current,
                            std::function<QWidget*()> emptyView) {
        NestedEditorSheet* sheet = NestedEditorSheet::of(this);
        if (!sheet)
            throw std::logic_error("A rule picker opens inside the editor sheet");
        QPointer<NestedEditorSheet> sheetRef(sheet);
        return sheet->pushPage<QString>([sheetRef, name, title, sections, current, emptyView] {
            return rulePickerPage(sheetRef, name, title, sections, current, emptyView);
        });
    }

    // Zero means no wish: outside a bottom sheet the height is not decided by the form. In a
    // bottom sheet the content height counts up to a share of the view: with a limit of 500, a
    // column of 300 gives 300 and one of 900 gives 500. The column's hint includes the insets set
    // as its margins.
    int preferredHeight() const {
        if (SheetProvider::sheetTypeOf(this) != SheetType::bottomSheet)
            return 0;
        const int content = _column ? _column->sizeHint().height() : 0;
        return std::min(content, static_cast<int>(ruleEditorViewHeight(this) * kRuleFormMaxShare));
    }

    // Called for every change of the rule or the profile's names, but replaces the rows only when
    // the shape differs. Typing a letter writes the rule, lands here, finds an equal shape and
    // returns; picking another type gives a new shape and new rows.
    void rebuild() {
        if (!_scaffold)
            return;
        const Rule rule = currentEditedRule(_container);
        const bool targetValid = _container.read(customOverwriteTargetIsValidProvider(
            VM2<qint64, std::optional<QString>>{_profileId, rule.ruleTarget}));
        RuleFormShape shape{rule, targetValid,
                            _container.read(customOverwriteDateProvider(_profileId))};
        // Without this each keystroke would make the shape differ and rebuild the form under the
        // user's typing.
        shape.rule.content.reset();
        if (_shape == shape)
            return;
        _shape = shape;
        // The content field lives on through rebuilds, keeping focus and cursor.
        _content->setParent(nullptr);
        // A layout item does not own its widget, so both are disposed of. The widget is deleted
        // later because this can run inside a click handler of the very row being replaced, and
        // hidden now so it does not show beside the new rows. The trailing stretch has no widget
        // and is just deleted.
        while (QLayoutItem* item = _rows->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        buildRows(rule, targetValid);
        _rows->addStretch(1);
        // A different type can bring more or fewer rows, so the sheet has to measure
        // preferredHeight() again.
        if (NestedEditorSheet* sheet = NestedEditorSheet::of(this))
            sheet->relayoutSheet();
    }

    // The type decides the rows of the first section: DOMAIN shows type, content and target; MATCH
    // type and target; RULE_SET type, rule set and target; SUB_RULE type, content and sub-rule.
    // Rows that are left out keep their values in the rule.
    void buildRows(const Rule& rule, bool targetValid) {
        const AppLocalizations texts;
        QPointer<AddOrEditRuleView> self(this);
        // Turns a handler into a click callback that checks the view is still there and starts the
        // coroutine without waiting for it. The label is kept as a bare pointer, so pass a string
        // literal.
        const auto run = [self](QCoro::Task<> (AddOrEditRuleView::*handler)(), const char* what) {
            return [self, handler, what] {
                if (self)
                    detach((self->*handler)(), QString::fromLatin1(what));
            };
        };
        const RuleAction action = rule.ruleAction;
        QList<QWidget*> basic;
        basic.append(ruleFormRow(
            QStringLiteral("ruleTypeRow"), texts.proxyType(),
            ruleTrailingBox(
                {new RuleElidedText(enumName(action), RuleElidedText::Tone::value, Qt::AlignRight),
                 ruleArrow(false)}),
            run(&AddOrEditRuleView::_handleSelectedType, "CustomRuleEditor.type")));
        if (action != RuleAction::MATCH && action != RuleAction::RULE_SET) {
            // Field and rule normally agree, because typing writes the rule. The text is set only
            // when they differ, so a rebuild does not replace what the user is typing with itself.
            if (_content->text() != rule.content.value_or(QString()))
                _content->setText(rule.content.value_or(QString()));
            _content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            _content->setMinimumWidth(160);
            basic.append(ruleFormRow(QStringLiteral("ruleContentRow"), texts.content(),
                                     ruleTrailingBox({_content}), {}));
        }
        if (action == RuleAction::RULE_SET) {
            basic.append(ruleFormRow(
                QStringLiteral("ruleSetRow"), texts.ruleSet(),
                ruleTrailingBox(
                    {new RuleElidedText(rule.ruleProvider.value_or(texts.selectRuleSet()),
                                        RuleElidedText::Tone::value, Qt::AlignRight),
                     ruleArrow(false)}),
                run(&AddOrEditRuleView::_handleSelectedRuleProvider, "CustomRuleEditor.ruleSet")));
        }
        if (action == RuleAction::SUB_RULE) {
            basic.append(ruleFormRow(
                QStringLiteral("subRuleRow"), texts.subRule(),
                ruleTrailingBox({new RuleElidedText(rule.subRule.value_or(texts.selectSubRule()),
                                                    RuleElidedText::Tone::value, Qt::AlignRight),
                                 ruleArrow(false)}),
                run(&AddOrEditRuleView::_handleSelectedSubRule, "CustomRuleEditor.subRule")));
        } else {
            QList<QWidget*> parts;
            // A refused target is marked in four places: an info button naming it, the error tone
            // of the text, the arrow's color and the row's danger flag. The rule can still hold
            // such a target when the group or proxy it names is not in the profile.
            if (!targetValid) {
                auto* info = new InfoMessageButton(
                    texts.invalidPolicy(rule.ruleTarget.value_or(QString())), 16);
                info->setObjectName(QStringLiteral("ruleTargetInfo"));
                parts.append(info);
            }
            parts.append(new RuleElidedText(
                rule.ruleTarget.value_or(texts.selectSplitStrategy()),
                targetValid ? RuleElidedText::Tone::value : RuleElidedText::Tone::error,
                Qt::AlignRight));
            parts.append(ruleArrow(!targetValid));
            basic.append(ruleFormRow(
                QStringLiteral("ruleTargetRow"), texts.splitStrategy(), ruleTrailingBox(parts),
                run(&AddOrEditRuleView::_handleSelectedTarget, "CustomRuleEditor.target"),
                !targetValid));
        }
        _rows->addWidget(generateSectionV3(basic, texts.basicInfo()));

        if (RuleActionExt::hasParams(action)) {
            QList<QWidget*> params;
            // The flip works on the copy of the current rule, not on the value this row was built
            // with, so it stays right even if the flag changed since.
            params.append(flagRow(QStringLiteral("noResolveRow"), texts.noResolveHostname(),
                                  rule.noResolve, [](Rule& r) { r.noResolve = !r.noResolve; }));
            params.append(flagRow(QStringLiteral("srcRow"), texts.matchSourceIp(), rule.src,
                                  [](Rule& r) { r.src = !r.src; }));
            _rows->addWidget(generateSectionV3(params, texts.additionalParameters()));
        }
        // A rule that was never stored has nothing to delete.
        if (rule.id != -1) {
            auto* label =
                new RuleElidedText(texts.delete_(), RuleElidedText::Tone::error, Qt::AlignLeft);
            auto* remove = new DecorationListItem(DecorationListItemProps{
                .title = label,
                .onPressed = run(&AddOrEditRuleView::_handleDelete, "CustomRuleEditor.delete")});
            remove->setObjectName(QStringLiteral("ruleDeleteRow"));
            _rows->addWidget(generateSectionV3({remove}, texts.action()));
        }
    }

    // A switch row: the row and the switch both flip the flag.
    QWidget* flagRow(const QString& name, const QString& label, bool on,
                     std::function<void(Rule&)> flip) {
        // The view is passed as owner, so the switch's connection ends with it and the captured
        // this is not used afterwards.
        return ruleFlagRow(this, name, label, on,
                           [this, flip] { updateEditedRule(_container, flip); });
    }

    rx::Container& _container;
    qint64 _profileId;
    RuleEditorPage* _page;
    QWidget* _column;
    QVBoxLayout* _rows;
    // One field for the life of the view, moved into each new content row by buildRows and taken
    // out again by rebuild().
    TextField* _content;
    QScrollArea* _list = nullptr;
    // Null until the first show; rebuild() uses it as the sign that the form is ready for rows.
    AdaptiveSheetScaffold* _scaffold = nullptr;
    // What the present rows were built from. Empty at first, so the first rebuild() with a
    // scaffold always builds.
    std::optional<RuleFormShape> _shape;
};

}  // namespace

// Works on a copy of the edited rule, so dropped content and a new id reach the store but not the
// form. The checks run in order, content or rule set, then target or sub-rule, then profile, and
// the first refusal is the one shown.
QCoro::Task<bool> _handleSaveRule(QWidget* context, rx::Container& container) {
    const AppLocalizations texts;
    Rule rule = container.read(ruleProvider);
    // Looked up before the first co_await, as the widget may be gone after one; context is not
    // used again.
    const std::optional<qint64> profileId = ProfileIdProvider::of(context);
    const RuleAction action = rule.ruleAction;
    // Blank text counts as missing: "  " is refused like an unset field. The trimming is for this
    // test only, and the text is stored as typed. The checks below dereference a field only after
    // this has passed.
    const auto present = [](const std::optional<QString>& text) {
        return text && !text->trimmed().isEmpty();
    };
    QString refusal;
    if (action == RuleAction::RULE_SET) {
        if (!present(rule.ruleProvider))
            refusal = texts.proxyProvidersNotEmpty();
    } else if (action == RuleAction::MATCH) {
        // MATCH takes no content: its line is "MATCH,<target>".
        rule.content.reset();
    } else if (!present(rule.content)) {
        refusal = texts.contentNotEmpty();
    } else if (checkRuleContent(action, *rule.content)) {
        refusal = texts.invalidRuleContent(value(action));
    }
    if (refusal.isEmpty()) {
        if (action == RuleAction::SUB_RULE) {
            // A sub-rule name is held to the same check as a target name; only the messages
            // differ.
            if (!present(rule.subRule))
                refusal = texts.subRuleNotEmpty();
            else if (checkRuleTarget(*rule.subRule))
                refusal = texts.invalidSubRule(*rule.subRule);
        } else if (!present(rule.ruleTarget)) {
            refusal = texts.splitStrategyNotEmpty();
        } else if (checkRuleTarget(*rule.ruleTarget)) {
            refusal = texts.invalidPolicy(*rule.ruleTarget);
        }
    }
    // Tested last, so a mistake in the form is reported first. The store call below dereferences
    // profileId and relies on this test.
    if (refusal.isEmpty() && !profileId)
        refusal = QStringLiteral("No profile to store the rule in");
    if (!refusal.isEmpty()) {
        auto told = showRuleEditorMessage(refusal);
        co_await std::move(told);
        co_return false;
    }
    // The id goes into the local copy after all checks have passed. If the write then fails, the
    // form still holds -1, and the next attempt draws a fresh id.
    if (rule.id == -1)
        rule.id = snowflake().id();
    // Kept for after the block, as in _handleDelete, because a catch handler cannot co_await.
    std::exception_ptr failure;
    try {
        auto storing = globalState()
                           .container()
                           .read(profileCustomRulesProvider(*profileId).notifier())
                           ->putChecked(rule);
        co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The sheet stays open with the edit; the list is back to what is stored.
        auto told = showRuleEditorMessage(errorText(failure));
        co_await std::move(told);
        co_return false;
    }
    co_return true;
}

// The child container overrides ruleProvider with the given rule and sees the global container for
// the rest, so edits stay in the sheet until they are saved. It is shared with the sheet's props,
// which keeps it alive after this function returns.
PopResult<Unit> showCustomRuleEditor(QWidget* context, qint64 profileId, const Rule& rule) {
    auto container = std::make_shared<rx::Container>(
        globalState().container(), std::vector<rx::Override>{ruleProvider.overrideWithState(rule)});
    // The sheet's own save callback runs the same _handleSaveRule as the check button, so both
    // paths apply the same checks.
    NestedEditorSheetProps props{
        .container = container,
        .profileId = profileId,
        .firstPage = [](QWidget* sheet) -> QWidget* {
            return new AddOrEditRuleView(ContainerScope::of(sheet),
                                         ProfileIdProvider::of(sheet).value_or(0));
        },
        .watchChanges = watchRecordChanges(container, ruleProvider),
        .save =
            [](QWidget* context) { return _handleSaveRule(context, ContainerScope::of(context)); }};
    return NestedEditorSheet::show(context, std::move(props));
}

// The order is that of the enum. A stored rule of one of the skipped types still shows its type in
// the form, but its picker then has no row marked as current.
QList<RuleAction> customRuleActions() {
    QList<RuleAction> actions;
    for (RuleAction action : enumValues<RuleAction>()) {
        // The wildcard types are read from profiles but not offered.
        if (action == RuleAction::DOMAIN_WILDCARD || action == RuleAction::PROCESS_PATH_WILDCARD ||
            action == RuleAction::PROCESS_NAME_WILDCARD)
            continue;
        actions.append(action);
    }
    return actions;
}

}  // namespace ostrune
