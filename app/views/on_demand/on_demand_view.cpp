/*
 * Lets the user keep a list of Wi-Fi names and grant the location permission, with the state held
 * in the container and not in the widgets. Three values drive the page: the stored names, the
 * permission and the selection, the last under a key made for this page. Handlers write to the
 * container; the listeners set up in the constructor then call rebuild(), which reads the values
 * again and replaces the whole content. Tasks that wait for a dialog or the system use no member
 * of the page afterwards, so they can finish after it is gone.
 */
#include "views/on_demand/on_demand_view.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "platform/wifi_ssid_manager.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/inherited_scope.h"
#include "views/common/setting_rows.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/card/common_min_icon_button_theme.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/list_header.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/list/sections.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

constexpr int kSsidLength = 32;
const QString kAppName = QStringLiteral("Ostrune");

rx::Container& container() {
    return globalState().container();
}

QList<QString> storedNames() {
    return container().read(excludeSSIDsProvider);
}

// Replaces the whole stored list: the callback ignores the current value. Callers therefore build
// the new list from a fresh storedNames(), or they would undo a change made in between.
void storeNames(const QList<QString>& names) {
    container().read(excludeSSIDsProvider.notifier())->update([&](const QList<QString>&) {
        return names;
    });
}

ItemPosition positionOf(int index, int count) {
    // A single row is tested first because index 0 is then also the last index and would come out
    // as end. With three rows, 0 gives start, 1 middle and 2 end.
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == count - 1)
        return ItemPosition::end;
    return index == 0 ? ItemPosition::start : ItemPosition::middle;
}

// A name in at most two lines, cut with an ellipsis, the whole name in the tooltip.
class SsidText final : public QLabel {
public:
    explicit SsidText(const QString& name) : _name(name) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setToolTip(name);
        setText(name);
        setMinimumWidth(1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Fills the first line with as many characters as fit, even if that breaks a word, and elides
    // the rest into the second. A name that fits whole ends the loop after one line. It starts
    // from _name and not from text(), which may already be cut, so a wider label gets its
    // characters back.
    void elide() {
        const QFontMetrics metrics(font());
        const int width = std::max(1, contentsRect().width());
        QString shown;
        QString rest = _name;
        for (int line = 0; line < 2 && !rest.isEmpty(); ++line) {
            if (line == 1) {
                shown += metrics.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            int fit = rest.size();
            // Stops at one character even if that is too wide, so rest shrinks on this pass and a
            // very narrow label still shows something.
            while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
                --fit;
            shown += rest.left(fit);
            rest = rest.mid(fit);
            if (!rest.isEmpty())
                shown += QChar::LineSeparator;
        }
        // Setting a text can lead to a new layout and another resize; skipping an unchanged text
        // lets that settle.
        if (shown != text())
            setText(shown);
    }

    QString _name;
};

// Draws its child's primary colour as the theme's error colour, following the theme above.
class ErrorTint final : public QWidget {
public:
    explicit ErrorTint(QWidget* child) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }

protected:
    // The theme is looked up through the parent, which does not exist yet in the constructor, so
    // following starts at the first show that finds one. _followed marks that the subscription
    // exists; later shows just tint again.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        QWidget* above = parentWidget();
        if (!above)
            return;
        if (!_followed) {
            _followed = new QObject(this);
            InheritedScope<AppTheme>::dependOn(above, _followed, [this] { tint(); });
        }
        tint();
    }

private:
    void tint() {
        if (!parentWidget())
            return;
        // Read from the parent because this widget carries the tinted copy itself. Starting above
        // it picks up the current theme on each run; two roles are changed and the copy is
        // provided to the widgets below.
        AppTheme theme = AppTheme::of(parentWidget());
        theme.colorScheme.roles.primary = theme.colorScheme.roles.error;
        theme.colorScheme.roles.onPrimary = theme.colorScheme.roles.onError;
        AppTheme::provideScope(this, theme);
    }

    QObject* _followed = nullptr;
};

QLabel* wrappedText(const QString& text) {
    QLabel* label = ostrune::rowText(text);
    label->setWordWrap(true);
    return label;
}

QWidget* gap(int width) {
    auto* spacer = new QWidget;
    spacer->setFixedWidth(width);
    return spacer;
}

}  // namespace

OnDemandView::OnDemandView(QWidget* parent) : QWidget(parent), _selectionKey(utils().id()) {
    setObjectName(QStringLiteral("OnDemandView"));
    auto* holder = new QWidget;
    _body = new QVBoxLayout(holder);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        BaseScaffold{.title = textOf(&AppLocalizations::onDemand), .body = holder}.build());

    rx::listen(this, container(), excludeSSIDsProvider,
               [this](const QList<QString>&) { rebuild(); });
    // Reduced to granted or not, the one distinction rebuild() makes, so a change from one kind of
    // refusal to another need not build the page again.
    rx::listen(this, container(), locationPermissionsProvider.select([](WifiSsidPermission p) {
        return p == WifiSsidPermission::granted;
    }),
               [this](const bool&) { rebuild(); });
    // Watching keeps the selection alive for as long as the page, and no longer.
    rx::listen(this, container(), itemsProvider(_selectionKey),
               [this](const QList<QVariant>&) { rebuild(); });
    rebuild();
}

QList<QString> OnDemandView::selection() const {
    QList<QString> names;
    for (const QVariant& each : container().read(itemsProvider(_selectionKey)))
        names.append(each.toString());
    return names;
}

void OnDemandView::setSelection(const QList<QString>& names) {
    QList<QVariant> values;
    for (const QString& name : names)
        values.append(name);
    container().read(itemsProvider(_selectionKey).notifier())->set(values);
}

void OnDemandView::rebuild() {
    const AppLocalizations texts;
    const QList<QString> names = storedNames();
    const QList<QString> selected = selection();
    const bool granted =
        container().read(locationPermissionsProvider) == WifiSsidPermission::granted;

    // The rebuild may come from a button inside the old content, which must outlive its own click,
    // so deleteLater() leaves the deletion to the event loop. Hiding it first frees its space in
    // the layout at once.
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The permission the system wants before it names the Wi-Fi.
    auto* permission = new MaterialButton(ButtonKind::filled,
                                          granted ? texts.authorized() : texts.tapToAuthorize());
    permission->setObjectName(QStringLiteral("permissionButton"));
    connect(permission, &QAbstractButton::clicked, this, [this] {
        detach(_handlePermission(this), QStringLiteral("OnDemandView._handlePermission"));
    });
    auto* permissionRow = new DecorationListItem(
        {.title = rowText(texts.locationPermission()),
         .subtitle = wrappedText(texts.locationPermissionDesc()),
         .trailing = granted ? static_cast<QWidget*>(permission) : new ErrorTint(permission)});
    permissionRow->setObjectName(QStringLiteral("LocationPermissionItem"));
    ItemPositionProvider::provide(permissionRow, ItemPosition::startAndEnd);
    for (QWidget* each : generateSection({permissionRow}, true, texts.prerequisites()))
        column->addWidget(each);

    // The list's header and its actions.
    QList<QWidget*> actions;
    QAbstractButton* remove = nullptr;
    MaterialButton* main = nullptr;
    if (!selected.isEmpty()) {
        remove = new IconButton(IconButtonKind::standard, QStringLiteral("delete"));
        remove->setObjectName(QStringLiteral("deleteSsids"));
        connect(remove, &QAbstractButton::clicked, this, [this] { _handleDelete(); });
        main = new MaterialButton(ButtonKind::filled, texts.selectAll());
        connect(main, &QAbstractButton::clicked, this, [this] { _handleSelectAll(); });
        actions << new CommonMinIconButtonTheme(remove) << gap(4);
    } else {
        main = new MaterialButton(ButtonKind::tonal, texts.add());
        connect(main, &QAbstractButton::clicked, this, [this] {
            detach(_handleAddOrEdit(std::nullopt), QStringLiteral("OnDemandView._handleAddOrEdit"));
        });
    }
    main->setObjectName(QStringLiteral("ssidMainAction"));
    actions << new CommonMinFilledButtonTheme(main);
    auto* header = new ListHeader(texts.excludeSsids(), texts.excludeSsidsDesc(), actions);
    header->setObjectName(QStringLiteral("excludeSsidsHeader"));
    column->addWidget(header);

    ReorderableList* list = nullptr;
    if (names.isEmpty()) {
        auto* empty = new NullStatus(texts.ssidsEmpty(), new DataEmptyIllustration);
        empty->setObjectName(QStringLiteral("ssidsEmpty"));
        column->addWidget(empty, 1);
    } else {
        list = new ReorderableList;
        list->setObjectName(QStringLiteral("ssidList"));
        list->setPadding({16, 0, 16, 80});
        connect(list, &ReorderableList::reordered, this,
                [this](int from, int to) { _handleReorder(from, to); });
        // One row is built just to measure it, as the list takes a single height for its rows.
        // Index 0 exists because names is not empty here, and the bound of 1 keeps the height
        // positive whatever the size hint says.
        QWidget* probe = buildRow(0, names, selected);
        list->setRowHeight(std::max(1, probe->sizeHint().height()));
        delete probe;
        // The builder holds copies of both lists, so rows made later match the state of this
        // rebuild; a change in either brings a new list with new copies.
        list->setRows(static_cast<int>(names.size()), [this, names, selected](int index) {
            return buildRow(index, names, selected);
        });
        column->addWidget(list, 1);
    }

    _body->addWidget(content);
    _content = content;
    _permission = permission;
    _delete = remove;
    _main = main;
    _list = list;
}

// The callbacks capture the name instead of the index, so they act on the right entry even if its
// place has changed. Any selection puts the rows in selecting mode; onSelected ignores its
// argument since _handleSelected() toggles by looking at the stored selection.
QWidget* OnDemandView::buildRow(int index, const QList<QString>& names,
                                const QList<QString>& selected) {
    const QString name = names.value(index);
    auto* row = new SelectedDecorationListItem(
        {.isSelected = selected.contains(name),
         .isSelecting = !selected.isEmpty(),
         .title = new SsidText(name),
         .onSelected = [this, name](bool) { _handleSelected(name); },
         .onPressed =
             [this, name] {
                 detach(_handleAddOrEdit(name), QStringLiteral("OnDemandView._handleAddOrEdit"));
             }});
    ItemPositionProvider::provide(row, positionOf(index, static_cast<int>(names.size())));
    return row;
}

QCoro::Task<> OnDemandView::_handleAddOrEdit(std::optional<QString> edited) {
    const AppLocalizations texts;
    const QList<QString> names = storedNames();
    InputDialogProps props;
    props.title = edited ? texts.editSsid() : texts.addSsid();
    props.value = edited.value_or(QString());
    props.maxLength = kSsidLength;
    props.validationMode = AutovalidateMode::onUserInteraction;
    props.validator = [names, edited](const QString& text) -> std::optional<QString> {
        const AppLocalizations texts;
        if (text.isEmpty())
            return texts.emptyTip(QStringLiteral("SSID"));
        // When adding, edited is empty and the second test holds for any text, so an existing name
        // is refused; when editing, the unchanged name is let through.
        if (names.contains(text) && text != edited)
            return texts.existsTip(QStringLiteral("SSID"));
        return std::nullopt;
    };
    auto dialog = showCommonDialog<QString>([props] { return new InputDialog(props); });
    const std::optional<QString> text = co_await std::move(dialog);
    // An empty result means the dialog gave no name. An unchanged name must stop here too, or the
    // code below would move it to the end.
    if (!text || text == edited)
        co_return;
    // Without repeats, in order; an edited name leaves its place and joins the end.
    QList<QString> next;
    // Read again because the list may have changed while the dialog was open. From a, b, c,
    // editing a to d gives b, c, d. The new name is removed before it is appended, so it ends up
    // in the list once.
    for (const QString& name : storedNames()) {
        if (!next.contains(name) && name != edited)
            next.append(name);
    }
    next.removeAll(*text);
    next.append(*text);
    storeNames(next);
}

void OnDemandView::_handleSelected(const QString& name) {
    QList<QString> next = selection();
    if (next.contains(name))
        next.removeAll(name);
    else
        next.append(name);
    setSelection(next);
}

// Toggles between everything and nothing: with names a and b and only a selected, it selects both,
// and the next call clears the selection. Clearing also ends the selecting mode, since rebuild()
// goes by whether the selection is empty.
void OnDemandView::_handleSelectAll() {
    const QList<QString> names = storedNames();
    const QList<QString> current = selection();
    const bool all = std::all_of(names.begin(), names.end(),
                                 [&](const QString& name) { return current.contains(name); });
    setSelection(all ? QList<QString>() : names);
}

void OnDemandView::_handleDelete() {
    const QList<QString> selected = selection();
    QList<QString> kept;
    for (const QString& name : storedNames()) {
        if (!selected.contains(name))
            kept.append(name);
    }
    // The selection has to be cleared as well, or the removed names would stay in it and keep the
    // page in selecting mode.
    storeNames(kept);
    setSelection({});
}

void OnDemandView::_handleReorder(int from, int to) {
    QList<QString> next = storedNames();
    if (from < 0 || from >= next.size())
        return;
    // Here to is a gap in the list before the removal, so it drops by one when the entry comes
    // from above it. Moving from 0 to 3 in a, b, c, d makes to 2, and the result is b, c, a, d.
    // The clamp uses the shortened list, whose size stands for the end.
    if (from < to)
        --to;
    const QString moved = next.takeAt(from);
    next.insert(std::clamp(to, 0, static_cast<int>(next.size())), moved);
    storeNames(next);
}

// Static, with the page as a QPointer, because the system's answer can come after the page is
// gone. Granted needs nothing, a permanent refusal gets a guide in place of a request, and
// otherwise the system is asked.
QCoro::Task<> OnDemandView::_handlePermission(QPointer<QWidget> page) {
    const AppLocalizations texts;
    const WifiSsidPermission current = container().read(locationPermissionsProvider);
    if (current == WifiSsidPermission::granted)
        co_return;
    if (current == WifiSsidPermission::permanentlyDenied) {
        auto shown =
            globalState().showMessage(styledText(texts.locationPermissionGuide(kAppName)),
                                      MessageOptions{.title = texts.locationPermissionRequired(),
                                                     .confirmText = texts.confirm(),
                                                     .cancelable = false});
        co_await std::move(shown);
        co_return;
    }
    auto requesting = wifiSsidManager().requestPermission();
    const WifiSsidPermission answer = co_await std::move(requesting);
    // Stored before the checks that follow, so the answer is kept even if the page is gone.
    container().read(locationPermissionsProvider.notifier())->set(answer);
    if (answer == WifiSsidPermission::granted)
        co_return;
    // Once the page is gone only a permanent refusal still needs the user.
    if (!page && answer != WifiSsidPermission::permanentlyDenied)
        co_return;
    auto shown = globalState().showMessage(
        styledText(AppLocalizations().locationPermissionDeniedMessage()),
        MessageOptions{.title = AppLocalizations().locationPermissionRequired(),
                       .confirmText = AppLocalizations().go(),
                       .cancelText = AppLocalizations().cancel()});
    co_await std::move(shown);
}

}  // namespace ostrune
