/*
 * Builds the sheet that adds or edits one proxy group, and stores or deletes that group on
 * request. The edit lives in a child container whose proxyGroupProvider starts from the given
 * group; controls write changed copies there, and a listener compares a small summary of the group
 * to decide which rows to build again. Nothing reaches the profile's stored list until a save or
 * delete goes through the root container. An id of -1 marks a group not stored yet: it selects the
 * title, leaves out the delete row and makes the save draw a new id. The form must create its row
 * slots before the first refresh, which fills them all.
 */
#include "views/overwrite/groups/proxy_group_editor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <any>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/error_text.h"
#include "common/snowflake.h"
#include "enum/enum_info.h"
#include "l10n/app_localizations.h"
#include "models/icon_button_data.h"
#include "providers/custom_overwrite.h"
#include "providers/database_lists.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color/app_colors.h"
#include "theme/color/blend.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "views/common/container_scope.h"
#include "views/common/info_message_button.h"
#include "views/overwrite/groups/group_entries_view.h"
#include "views/overwrite/groups/icon_edit_view.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/options_dialog.h"
#include "widgets/list/sections.h"
#include "widgets/material/text_field.h"
#include "widgets/scope/profile_id_provider.h"
#include "widgets/scope/sheet_context.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"

namespace ostrune {

namespace {

// Share of the editor's view height the form takes in a bottom sheet. The product is cut to whole
// pixels: a height of 801 gives 520.65 and so 520.
constexpr double kGroupFormShare = 0.65;

// Needs the editor's own container. The root container does not carry the override, so reading
// there would miss the edit in progress.
ProxyGroup editedGroupOf(rx::Container& container) {
    return container.read(proxyGroupProvider);
}

// Hands the notifier a changed copy, so the old value stays intact for comparing. The inner lambda
// borrows the change by reference, so it has to run before this call returns; callers rely on that
// too when they capture locals by reference.
void updateEditedGroup(rx::Container& container, const std::function<void(ProxyGroup&)>& change) {
    container.read(proxyGroupProvider.notifier())->update([&](const ProxyGroup& group) {
        ProxyGroup next = group;
        change(next);
        return next;
    });
}

// A message with only Confirm; not waited for, so a refused save answers at once.
void showGroupEditorMessage(const QString& message) {
    // The lambda captures nothing and takes the text as a parameter on purpose: a coroutine keeps
    // its parameters in its own frame, while captures would die with the temporary lambda as soon
    // as this function returns.
    detach(
        [](QString text) -> QCoro::Task<> {
            auto told = globalState().showMessage(
                styledText(text),
                MessageOptions{.title = AppLocalizations().tip(), .cancelable = false});
            co_await std::move(told);
        }(message),
        QStringLiteral("ProxyGroupEditor.message"));
}

// The order here is the order in which the options dialog receives the types.
QList<GroupType> groupTypeOptions() {
    return {GroupType::Selector, GroupType::URLTest, GroupType::Fallback, GroupType::LoadBalance,
            GroupType::Relay};
}

// A right-aligned borderless field that keeps what it was first given.
TextField* groupFormField(const QString& name, const QString& hint, const QString& text,
                          TextInputKind kind = TextInputKind::plain) {
    // The text is set before any caller connects to textChanged, so filling the field does not
    // write to the edited group.
    auto* field = new TextField(TextFieldBorder::borderless);
    field->setObjectName(name);
    field->setHint(hint);
    field->setInputKind(kind);
    field->setText(text);
    // The document hands out its text option by value, so the changed option has to be set back
    // for the alignment to take effect.
    QTextOption option = field->editor()->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    field->editor()->document()->setDefaultTextOption(option);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    field->setMinimumWidth(140);
    return field;
}

// Where a row may be swapped for a new build of itself; the position scope above it stays.
class GroupRowSlot final : public QWidget {
public:
    GroupRowSlot() {
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(0, 0, 0, 0);
    }
    void set(QWidget* row) {
        // The old row may be the one whose press led here, with its handler still on the stack, so
        // it is not deleted at once. Hiding it takes it out of the layout's space right away, and
        // the event loop deletes it later.
        if (_row) {
            _row->hide();
            _row->deleteLater();
        }
        _row = row;
        _layout->addWidget(row);
    }

private:
    QVBoxLayout* _layout;
    QPointer<QWidget> _row;
};

// What the swappable rows show: they are built again only when this changes.
struct GroupFormShape {
    GroupType type = GroupType::Selector;
    std::optional<QString> icon;
    bool hidden = false;
    bool disableUDP = false;
    bool lazy = false;
    bool proxiesValid = true;
    bool includeAllProxies = false;
    qsizetype proxiesCount = 0;
    bool useValid = true;
    bool includeAllProviders = false;
    qsizetype useCount = 0;
    bool operator==(const GroupFormShape&) const = default;
};

// The form: every control writes a changed copy of the edited group.
class EditProxyGroupView final : public QWidget {
public:
    // The container is kept by reference and must outlive the view. The order matters: buildForm()
    // creates the slots, the listeners follow, and the closing refresh() puts the first rows into
    // the slots.
    EditProxyGroupView(rx::Container& container, qint64 profileId)
        : _container(container), _profileId(profileId) {
        setObjectName(QStringLiteral("EditProxyGroupView"));
        _page = new RuleEditorPage(
            QStringLiteral("EditProxyGroupViewPage"), [](const RuleEditorPage* page) {
                // Sheets of another type get 0 here instead of a share of the height.
                if (SheetProvider::sheetTypeOf(page) != SheetType::bottomSheet)
                    return 0;
                return static_cast<int>(ruleEditorViewHeight(page) * kGroupFormShare);
            });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_page);
        _column = new QWidget;
        _rows = new QVBoxLayout(_column);
        _rows->setSpacing(0);
        QPointer<EditProxyGroupView> self(this);
        // Kept as members because the two summary rows are built again on changes and each new row
        // needs the same callback. The guarded pointer turns a late press into nothing once the
        // view is gone.
        _openProxies = [self] {
            if (self)
                pushGroupEntriesView(self, GroupEntriesKind::proxies);
        };
        _openProviders = [self] {
            if (self)
                pushGroupEntriesView(self, GroupEntriesKind::providers);
        };
        buildForm();
        rx::listen(this, _container, proxyGroupProvider, [this](const ProxyGroup&) { refresh(); });
        // Validity is read per profile, so it can change while the edited group stays the same;
        // this second listener covers that case.
        rx::listen(this, _container, customOverwriteDateProvider(_profileId),
                   [this](const CustomOverwriteDate&) { refresh(); });
        // No shape is stored yet, so this call finds every row outdated and fills all slots.
        refresh();
    }

    QSize sizeHint() const override { return _page->sizeHint(); }

    // Reached from the check button and from Enter in the name field. The view can be destroyed
    // while the write is pending, hence the guarded pointer tested after the wait. A false result
    // leaves the sheet open, the reason having been told already.
    QCoro::Task<> _handleSave() {
        QPointer<EditProxyGroupView> self(this);
        auto saving = _handleSaveProxyGroup(this, _container);
        const bool saved = co_await std::move(saving);
        if (saved && self)
            BuildContextExtension::safeNestedPop(self);
    }

    QCoro::Task<> _showTypeOptions() {
        QPointer<EditProxyGroupView> self(this);
        QList<std::optional<GroupType>> options;
        for (GroupType type : groupTypeOptions())
            options.append(type);
        auto chosen = showOptionsDialog<GroupType>(AppLocalizations().proxyType(), options,
                                                   editedGroupOf(_container).type,
                                                   [](const std::optional<GroupType>& type) {
                                                       return type ? enumName(*type) : QString();
                                                   });
        const DialogChoice<GroupType> choice = co_await std::move(chosen);
        // A dismissed dialog and a choice without a value both leave the type alone. The view is
        // tested as well, because it may have gone while the dialog was open and its container
        // reference with it.
        if (choice.dismissed || !choice.value || !self)
            co_return;
        const GroupType type = *choice.value;
        updateEditedGroup(self->_container, [type](ProxyGroup& g) { g.type = type; });
    }

    QCoro::Task<> _showIconEdit() {
        QPointer<EditProxyGroupView> self(this);
        NestedEditorSheet* sheet = NestedEditorSheet::of(this);
        if (!sheet)
            co_return;
        // An absent icon opens as an empty field. The way back is not symmetrical: an empty result
        // is stored as empty text, not as absent, and the icon row shows the two in different
        // tones.
        const QString icon = editedGroupOf(_container).icon.value_or(QString());
        auto pushed = sheet->pushPage<QString>([icon] { return new IconEditView(icon); });
        const std::optional<QString> result = co_await std::move(pushed);
        // None: left by the sheet's back handling, the icon stays.
        if (!result || !self)
            co_return;
        updateEditedGroup(self->_container, [&](ProxyGroup& g) { g.icon = *result; });
    }

    // Asks, removes the group as it is stored (by its id, so another group of the same name
    // stays) once the write is done, and closes the sheet.
    QCoro::Task<> _handleDelete() {
        QPointer<EditProxyGroupView> self(this);
        const AppLocalizations texts;
        // Both ids are copied before the first wait, so the removal targets the group the question
        // was about and needs nothing from the view afterwards.
        const qint64 id = editedGroupOf(_container).id;
        const qint64 profileId = _profileId;
        auto asked = globalState().showMessage(styledText(texts.confirmDeleteProxyGroup()),
                                               MessageOptions{.title = texts.tip()});
        const std::optional<bool> answer = co_await std::move(asked);
        // The answer is optional, and an empty one also differs from true, so closing the question
        // without an answer counts as no.
        if (answer != true || !self)
            co_return;
        std::exception_ptr failure;
        try {
            // The stored list is reached through the root container; the sheet's own container is
            // only for the edit.
            auto removing = globalState()
                                .container()
                                .read(proxyGroupsProvider(profileId).notifier())
                                ->delChecked(id);
            co_await std::move(removing);
        } catch (...) {
            failure = std::current_exception();
        }
        // The failure is told even if the view has gone meanwhile, since the message does not
        // depend on it. The sheet is not closed in this case, so the delete can be tried again.
        if (failure) {
            showGroupEditorMessage(errorText(failure));
            co_return;
        }
        if (self)
            BuildContextExtension::safeNestedPop(self);
    }

protected:
    // The list and scaffold are built at the first show, not in the constructor, because the top
    // inset and the enclosing sheet are looked up from this widget's place in the tree. Show
    // events repeat, so an existing scaffold ends the work early.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (_scaffold)
            return;
        _list = ruleSheetList(_column, ruleSheetTopInset(this));
        const AppLocalizations texts;
        QPointer<EditProxyGroupView> self(this);
        const bool isNew = editedGroupOf(_container).id == -1;
        _scaffold = new AdaptiveSheetScaffold(
            _list, isNew ? texts.addProxyGroup() : texts.editProxyGroup(), true,
            {IconButtonData{.icon = IconData{QStringLiteral("check")}, .onPressed = [self] {
                                if (self)
                                    detach(self->_handleSave(),
                                           QStringLiteral("ProxyGroupEditor.save"));
                            }}});
        _scaffold->setObjectName(QStringLiteral("proxyGroupEditorScaffold"));
        _page->setScaffold(_scaffold);
        // The size hint comes from the page, which had no scaffold until now, so the sheet has to
        // lay itself out once more.
        if (NestedEditorSheet* sheet = NestedEditorSheet::of(this))
            sheet->relayoutSheet();
    }

private:
    // Turns a member coroutine into a plain callback for a row, doing nothing once the view is
    // gone. The label is kept as a bare pointer, so it must outlive the callback; the callers pass
    // string literals.
    std::function<void()> run(QCoro::Task<> (EditProxyGroupView::*handler)(), const char* what) {
        QPointer<EditProxyGroupView> self(this);
        return [self, handler, what] {
            if (self)
                detach((self->*handler)(), QString::fromLatin1(what));
        };
    }

    // A text row storing every change of its field as typed.
    QWidget* textRow(const QString& name, const QString& label, const std::optional<QString>& value,
                     std::function<void(ProxyGroup&, const QString&)> store,
                     TextInputKind kind = TextInputKind::plain) {
        // An absent value is shown as an empty field, with the hint marking it as optional.
        // Clearing the field later passes empty text to the store function, not an absent value.
        TextField* field =
            groupFormField(name + QStringLiteral("Field"), AppLocalizations().optional(),
                           value.value_or(QString()), kind);
        connect(field, &TextField::textChanged, this, [this, store](const QString& text) {
            updateEditedGroup(_container, [&](ProxyGroup& g) { store(g, text); });
        });
        return ruleFormRow(name, label, ruleTrailingBox({field}), {});
    }

    // A digits-only row: anything else typed is taken out again at once.
    QWidget* numberRow(const QString& name, const QString& label, std::optional<qint64> value,
                       std::function<void(ProxyGroup&, std::optional<qint64>)> store) {
        TextField* field =
            groupFormField(name + QStringLiteral("Field"), AppLocalizations().optional(),
                           value ? QString::number(*value) : QString());
        connect(field, &TextField::textChanged, this, [this, field, store](const QString& text) {
            QString digits;
            for (QChar c : text) {
                // Only the ASCII digits pass, so a minus sign, a space or a digit of another
                // script is dropped and the stored number cannot be negative.
                if (c >= u'0' && c <= u'9')
                    digits.append(c);
            }
            if (digits != text) {
                // The field tells again with the digits alone.
                const int cursor = field->editor()->textCursor().position();
                // Setting the text runs this handler again, nested, with digits alone; that inner
                // call stores the number, and the outer one must return without storing. The
                // cursor was read beforehand because replacing the text moves it.
                field->setText(digits);
                QTextCursor moved = field->editor()->textCursor();
                // Moves the cursor back by the number of characters removed, at most to the end.
                // With "1a2" and the cursor at 2, just behind the letter, the digits are "12" and
                // the cursor lands at 2 - 1 = 1, between them.
                moved.setPosition(std::min(cursor - static_cast<int>(text.size() - digits.size()),
                                           static_cast<int>(digits.size())));
                field->editor()->setTextCursor(moved);
                return;
            }
            // An emptied field gives no number here, so clearing it stores an absent value, unlike
            // the text rows.
            const std::optional<qint64> number = proxyGroupNumberOf(digits);
            updateEditedGroup(_container, [&](ProxyGroup& g) { store(g, number); });
        });
        return ruleFormRow(name, label, ruleTrailingBox({field}), {});
    }

    // Runs once, from the constructor. Text and number fields take their start values from the
    // group as it is now and are not filled again by later refreshes; the rows that do follow the
    // group get an empty slot at their place.
    void buildForm() {
        const AppLocalizations texts;
        const ProxyGroup group = editedGroupOf(_container);
        QPointer<EditProxyGroupView> self(this);

        // Kept out of textRow() because the name has its own hint and also saves on Enter.
        _name = groupFormField(QStringLiteral("proxyGroupNameField"), texts.inputProxyGroupName(),
                               group.name);
        _name->setSubmitOnEnter(true);
        connect(_name, &TextField::textChanged, this, [this](const QString& text) {
            updateEditedGroup(_container, [&](ProxyGroup& g) { g.name = text; });
        });
        connect(_name, &TextField::submitted, this,
                [this] { detach(_handleSave(), QStringLiteral("ProxyGroupEditor.submit")); });
        QList<QWidget*> general;
        general << ruleFormRow(QStringLiteral("proxyGroupNameRow"), texts.name(),
                               ruleTrailingBox({_name}), {});
        general << slot(_typeSlot) << slot(_iconSlot) << slot(_hiddenSlot) << slot(_udpSlot);
        _rows->addWidget(generateSectionV3(general, texts.general()));

        QList<QWidget*> proxies;
        proxies << slot(_proxiesSlot) << slot(_useSlot);
        proxies << textRow(QStringLiteral("proxyFilterRow"), texts.proxyFilter(), group.filter,
                           [](ProxyGroup& g, const QString& t) { g.filter = t; });
        proxies << textRow(QStringLiteral("excludeProxyFilterRow"), texts.excludeProxyFilter(),
                           group.excludeFilter,
                           [](ProxyGroup& g, const QString& t) { g.excludeFilter = t; });
        proxies << textRow(QStringLiteral("excludeTypeRow"), texts.excludeType(), group.excludeType,
                           [](ProxyGroup& g, const QString& t) { g.excludeType = t; });
        proxies << textRow(QStringLiteral("expectedStatusRow"), texts.expectedStatus(),
                           group.expectedStatus,
                           [](ProxyGroup& g, const QString& t) { g.expectedStatus = t; });
        _rows->addWidget(generateSectionV3(proxies, texts.proxies()));

        QList<QWidget*> other;
        other << textRow(
            QStringLiteral("testUrlRow"), texts.testUrl(), group.url,
            [](ProxyGroup& g, const QString& t) { g.url = t; }, TextInputKind::url);
        other << numberRow(QStringLiteral("maxFailedTimesRow"), texts.maxFailedTimes(),
                           group.maxFailedTimes,
                           [](ProxyGroup& g, std::optional<qint64> n) { g.maxFailedTimes = n; });
        other << slot(_lazySlot);
        other << numberRow(QStringLiteral("testIntervalRow"), texts.testInterval(), group.interval,
                           [](ProxyGroup& g, std::optional<qint64> n) { g.interval = n; });
        _rows->addWidget(generateSectionV3(other, texts.other()));

        // A group with id -1 is not in the stored list yet, so there is nothing to delete and the
        // section is left out.
        if (group.id != -1) {
            auto* label =
                new RuleElidedText(texts.delete_(), RuleElidedText::Tone::error, Qt::AlignLeft);
            auto* remove = new DecorationListItem(DecorationListItemProps{
                .title = label,
                .onPressed = run(&EditProxyGroupView::_handleDelete, "ProxyGroupEditor.delete")});
            remove->setObjectName(QStringLiteral("proxyGroupDeleteRow"));
            _rows->addWidget(generateSectionV3({remove}, texts.action()));
        }
        // Takes up the spare height, so the sections stay together at the top when the column is
        // taller than they are.
        _rows->addStretch(1);
    }

    // Takes the member pointer by reference, so one call both fills the member and gives the
    // widget to place. refresh() uses the slots without a null test, so each of them must pass
    // through here first.
    QWidget* slot(GroupRowSlot*& target) {
        target = new GroupRowSlot;
        return target;
    }

    // Absent flags count as false and absent lists as empty, so a change from absent to false
    // builds no row again. The icon stays optional because absent and empty look different.
    // Validity is read by profile id together with the list of names.
    GroupFormShape shapeOf(const ProxyGroup& group) const {
        const QList<QString> proxies = group.proxies.value_or(QList<QString>());
        const QList<QString> use = group.use.value_or(QList<QString>());
        return GroupFormShape{
            .type = group.type,
            .icon = group.icon,
            .hidden = group.hidden.value_or(false),
            .disableUDP = group.disableUDP.value_or(false),
            .lazy = group.lazy.value_or(false),
            .proxiesValid = _container.read(customOverwriteProxiesIsValidProvider(
                VM2<qint64, QList<QString>>{_profileId, proxies})),
            .includeAllProxies = group.includeAllProxies.value_or(false),
            .proxiesCount = proxies.size(),
            .useValid = _container.read(
                customOverwriteUseIsValidProvider(VM2<qint64, QList<QString>>{_profileId, use})),
            .includeAllProviders = group.includeAllProviders.value_or(false),
            .useCount = use.size(),
        };
    }

    void refresh() {
        const ProxyGroup group = editedGroupOf(_container);
        const GroupFormShape shape = shapeOf(group);
        // An empty stored shape never equals a full one, so the very first call always passes this
        // test.
        if (_shape == shape)
            return;
        // The new shape is stored before the rows are built, and the old one is kept to compare
        // member by member. Without an old one each branch runs; later, a changed icon replaces
        // the icon row and leaves the other slots untouched.
        const std::optional<GroupFormShape> old = std::exchange(_shape, shape);
        const AppLocalizations texts;
        if (!old || old->type != shape.type) {
            _typeSlot->set(ruleFormRow(
                QStringLiteral("proxyGroupTypeRow"), texts.proxyType(),
                ruleTrailingBox({new RuleElidedText(enumName(shape.type),
                                                    RuleElidedText::Tone::value, Qt::AlignRight),
                                 ruleArrow(false)}),
                run(&EditProxyGroupView::_showTypeOptions, "ProxyGroupEditor.type")));
        }
        // Comparing the optionals keeps absent and empty apart: going from one to the other builds
        // the row again although both show the same placeholder text.
        if (!old || old->icon != shape.icon) {
            const bool empty = !shape.icon || shape.icon->isEmpty();
            // Absent is muted; an icon emptied on purpose reads in the row's own colour.
            auto* value = new RuleElidedText(
                empty ? texts.optional() : *shape.icon,
                shape.icon ? RuleElidedText::Tone::plain : RuleElidedText::Tone::value,
                Qt::AlignRight);
            value->setObjectName(QStringLiteral("proxyGroupIconText"));
            _iconSlot->set(
                ruleFormRow(QStringLiteral("proxyGroupIconRow"), texts.icon(),
                            ruleTrailingBox({value, ruleArrow(false)}),
                            run(&EditProxyGroupView::_showIconEdit, "ProxyGroupEditor.icon")));
        }
        // The flip works on the group as it is when pressed, not on the value shown here. An
        // absent flag counts as false, so the first press stores true. The two flags below work
        // the same way.
        if (!old || old->hidden != shape.hidden)
            _hiddenSlot->set(flagRow(QStringLiteral("hideFromListRow"), texts.hideFromList(),
                                     shape.hidden,
                                     [](ProxyGroup& g) { g.hidden = !g.hidden.value_or(false); }));
        if (!old || old->disableUDP != shape.disableUDP)
            _udpSlot->set(
                flagRow(QStringLiteral("disableUDPRow"), texts.disableUDP(), shape.disableUDP,
                        [](ProxyGroup& g) { g.disableUDP = !g.disableUDP.value_or(false); }));
        if (!old || old->lazy != shape.lazy)
            _lazySlot->set(flagRow(QStringLiteral("testWhenUsedRow"), texts.testWhenUsed(),
                                   shape.lazy,
                                   [](ProxyGroup& g) { g.lazy = !g.lazy.value_or(false); }));
        // Any of the three values can change the mark at the row's end, so each is compared. The
        // providers row below follows the same pattern.
        if (!old || old->proxiesValid != shape.proxiesValid ||
            old->includeAllProxies != shape.includeAllProxies ||
            old->proxiesCount != shape.proxiesCount)
            _proxiesSlot->set(summaryRow(QStringLiteral("selectProxiesRow"), texts.selectProxies(),
                                         shape.proxiesValid, texts.proxyDetectedAbnormal(),
                                         shape.includeAllProxies, shape.proxiesCount,
                                         _openProxies));
        if (!old || old->useValid != shape.useValid ||
            old->includeAllProviders != shape.includeAllProviders ||
            old->useCount != shape.useCount)
            _useSlot->set(summaryRow(QStringLiteral("selectProxyProvidersRow"),
                                     texts.selectProxyProviders(), shape.useValid,
                                     texts.proxyProviderDetectedAbnormal(),
                                     shape.includeAllProviders, shape.useCount, _openProviders));
    }

    // Picks one mark by priority: a detected problem first, then the check for "include all", then
    // the count. With include all set and 3 proxies chosen, a valid row shows the check and not
    // the 3, while an invalid one shows the message button. The arrow and the row itself are told
    // of the problem too.
    QWidget* summaryRow(const QString& name, const QString& label, bool valid,
                        const QString& abnormal, bool includeAll, qsizetype count,
                        std::function<void()> onPressed) {
        QWidget* mark = nullptr;
        if (!valid) {
            mark = new InfoMessageButton(abnormal);
            mark->setObjectName(name + QStringLiteral("Info"));
        } else if (includeAll) {
            mark = new ProxyGroupCheckIcon;
        } else {
            mark = new ProxyGroupNumberCard(count);
        }
        return ruleFormRow(name, label, ruleTrailingBox({mark, ruleArrow(!valid)}),
                           std::move(onPressed), !valid);
    }

    // A switch row: the row and the switch both flip the flag.
    QWidget* flagRow(const QString& name, const QString& label, bool on,
                     std::function<void(ProxyGroup&)> flip) {
        return ruleFlagRow(this, name, label, on,
                           [this, flip] { updateEditedGroup(_container, flip); });
    }

    rx::Container& _container;
    qint64 _profileId;
    RuleEditorPage* _page;
    QWidget* _column;
    QVBoxLayout* _rows;
    TextField* _name = nullptr;
    GroupRowSlot* _typeSlot = nullptr;
    GroupRowSlot* _iconSlot = nullptr;
    GroupRowSlot* _hiddenSlot = nullptr;
    GroupRowSlot* _udpSlot = nullptr;
    GroupRowSlot* _proxiesSlot = nullptr;
    GroupRowSlot* _useSlot = nullptr;
    GroupRowSlot* _lazySlot = nullptr;
    std::function<void()> _openProxies;
    std::function<void()> _openProviders;
    QScrollArea* _list = nullptr;
    // Null until the first show, which makes it the sign that the sheet's content has been built.
    AdaptiveSheetScaffold* _scaffold = nullptr;
    // What the slots show at present; empty until the first refresh.
    std::optional<GroupFormShape> _shape;
};

}  // namespace

// Gives no number for empty text and for a value that does not fit 64 signed bits:
// 9223372036854775807 is still accepted, 9223372036854775808 is not. Leading zeros are dropped
// from the value, so "007" gives 7. The explicit base 10 keeps such a zero from being read as an
// octal prefix.
std::optional<qint64> proxyGroupNumberOf(const QString& digits) {
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

ProxyGroupCheckIcon::ProxyGroupCheckIcon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProxyGroupCheckIcon"));
    auto* icon = new MaterialIcon(QStringLiteral("check_circle_outline"), NumExt::ap(20));
    const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
    // The colour is worked out once, at construction, from the theme's primary colour; the number
    // card reads its colours at each paint instead.
    icon->setColor(QColor::fromRgba(harmonize(AppColors::greenAccent, roles.primary)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(icon);
}

ProxyGroupNumberCard::ProxyGroupNumberCard(qsizetype number, QWidget* parent)
    : QWidget(parent), _number(number) {
    setObjectName(QStringLiteral("ProxyGroupNumberCard"));
}

// Measures with the same font that paintEvent() draws with, and the two must stay in step. The 16
// extra pixels leave room beside the digits, and 32 is the least width: digits 7 wide give 23 and
// so 32, digits 30 wide give 46.
QSize ProxyGroupNumberCard::sizeHint() const {
    const QFontMetrics metrics(AppTheme::of(this).textTheme.bodySmall.toFont());
    const int width = metrics.horizontalAdvance(QString::number(_number)) + 16;
    return {std::max(32, width), metrics.height() + 6};
}

void ProxyGroupNumberCard::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::of(this);
    const ColorRoles& roles = theme.colorScheme.roles;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is drawn without a pen so that it gets no outline; the text needs a pen, which is
    // set again after the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(roles.secondaryContainer));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    painter.setFont(theme.textTheme.bodySmall.toFont());
    painter.setPen(QColor::fromRgba(roles.onSecondaryContainer));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(_number));
}

// Gives true only once the group is stored; each refusal shows its own message first and gives
// false. The context and the container are used before the first wait and not after it, so the
// widget may go away while the write runs.
QCoro::Task<bool> _handleSaveProxyGroup(QWidget* context, rx::Container& container) {
    const AppLocalizations texts;
    ProxyGroup group = container.read(proxyGroupProvider);
    if (group.name.isEmpty()) {
        showGroupEditorMessage(texts.proxyGroupNameEmpty());
        co_return false;
    }
    const std::optional<qint64> profileId = ProfileIdProvider::of(context);
    if (!profileId) {
        showGroupEditorMessage(QStringLiteral("No profile to store the group in"));
        co_return false;
    }
    // The new id goes into this local copy and not into the edited group. After a refused save the
    // edit still has -1, so the next attempt is again an addition and draws a fresh id.
    if (group.id == -1)
        group.id = snowflake().id();
    std::exception_ptr failure;
    bool stored = false;
    try {
        // Writes through the root container, where the profile's list lives beyond this sheet. A
        // false result is treated as a name already taken, while other failures arrive as
        // exceptions.
        auto storing = globalState()
                           .container()
                           .read(proxyGroupsProvider(*profileId).notifier())
                           ->putChecked(group);
        stored = co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The sheet stays open with the edit; the list is back to what is stored.
        showGroupEditorMessage(errorText(failure));
        co_return false;
    }
    if (!stored) {
        showGroupEditorMessage(texts.proxyGroupNameDuplicate());
        co_return false;
    }
    co_return true;
}

// The group is the start value of the edit and is not changed itself. For an addition the caller
// passes a group with id -1.
PopResult<Unit> showProxyGroupEditor(QWidget* context, qint64 profileId, const ProxyGroup& group) {
    // A child of the root container: the override gives this sheet its own edited group, while
    // other providers are still reached through the parent. It is shared because the sheet's
    // properties hold it as well, and the form has just a reference to it.
    auto container = std::make_shared<rx::Container>(
        globalState().container(),
        std::vector<rx::Override>{proxyGroupProvider.overrideWithState(group)});
    NestedEditorSheetProps props{
        .container = container,
        .profileId = profileId,
        .firstPage = [](QWidget* sheet) -> QWidget* {
            // The form takes the container and the profile id from the scopes around the sheet,
            // the same lookup the save below uses, so both work on one edit.
            sheet->setObjectName(QStringLiteral("AddOrEditProxyGroupNestedSheet"));
            return new EditProxyGroupView(ContainerScope::of(sheet),
                                          ProfileIdProvider::of(sheet).value_or(0));
        },
        .watchChanges = watchRecordChanges(container, proxyGroupProvider),
        .save =
            [](QWidget* context) {
                // The sheet's own save runs the same checks and messages as the form's check
                // button.
                return _handleSaveProxyGroup(context, ContainerScope::of(context));
            }};
    return NestedEditorSheet::show(context, std::move(props));
}

}  // namespace ostrune
