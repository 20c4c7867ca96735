/*
 * Builds settings rows: each constructor turns its delegate into an _onTap function and wraps a
 * ListTile whose tap runs it through tap(). Input and open rows start coroutines that show a
 * dialog or page and pass the outcome to the delegate; they are detached, so the tap returns
 * without waiting. Switch rows report through a callback shared by the switch and the row. Work
 * that needs the row's ancestors, such as joining a radio group, waits in _joinGroup for the first
 * show.
 */
#include "widgets/list/list_item.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "widgets/dialog/dialog_route.h"
#include "widgets/dialog/input_dialog.h"
#include "widgets/material/material_switch.h"
#include "widgets/sheet/show_sheet.h"
#include "widgets/transition/open_container.h"

namespace ostrune {

namespace {

constexpr QMargins kRowPadding{16, 0, 16, 0};
constexpr QMargins kSwitchRowPadding{16, 0, 8, 0};

// Takes the delegate by value, so the coroutine holds its own copy while the dialog is open, even
// if the row is deleted meanwhile.
QCoro::Task<> runInputRow(InputDelegate delegate) {
    auto shown = showCommonDialog<QString>([delegate] {
        return new InputDialog(InputDialogProps{
            .title = delegate.title,
            .value = delegate.value,
            .suffix = delegate.suffix,
            .resetValue = delegate.resetValue,
            .validator = delegate.validator,
            .validationMode = AutovalidateMode::onUserInteraction,
        });
    });
    const std::optional<QString> result = co_await std::move(shown);
    if (delegate.onChanged)
        delegate.onChanged(result);
}

// The wide view: a full page, never a side sheet, whose result goes to the delegate.
QCoro::Task<> openRowPage(QPointer<QWidget> context, OpenDelegate delegate) {
    // With its row gone there is nothing to open the page from, so the task ends without calling
    // onResult.
    if (!context)
        co_return;
    auto shown = showExtend<std::any>(
        context, [page = delegate.page](QWidget*) { return page ? page() : new QWidget; },
        ExtendProps{.maxWidth = delegate.maxWidth, .blur = delegate.blur, .forcePage = true});
    std::optional<std::any> result = co_await std::move(shown);
    if (delegate.onResult)
        delegate.onResult(std::move(result));
}

}  // namespace

namespace detail {

void scrollRowToTop(CommonDialog* frame, QWidget* row) {
    QScrollArea* box = frame->contentBox();
    QWidget* content = box->widget();
    // mapTo() needs content to be an ancestor of the row, so a row from elsewhere leaves the
    // scroll position alone.
    if (!content || !content->isAncestorOf(row))
        return;
    QScrollBar* bar = box->verticalScrollBar();
    // Aims to put the row's top edge at the top of the box, as far as the bar reaches: with a
    // range of 0 to 600, a row at 900 scrolls to 600 and one at 240 to 240.
    bar->setValue(
        std::clamp(row->mapTo(content, QPoint(0, 0)).y(), bar->minimum(), bar->maximum()));
}

}  // namespace detail

ListItem::ListItem(ListItemProps props, QWidget* parent) : QWidget(parent) {
    // Must be set before the tile is built, because the choice between a tap handler and none
    // reads it.
    _onTap = props.onTap;
    // A plain row without a callback does not react at all.
    place(buildTile(props, _onTap ? std::function<void()>([this] { tap(); }) : nullptr));
}

ListItem::ListItem(ListItemProps props, InputDelegate delegate, QWidget* parent)
    : QWidget(parent), _kind(DelegateKind::input) {
    // Every tap passes a fresh copy of the stored delegate, so the dialog opens with the value the
    // row was built with, not with the text entered last.
    _onTap = [delegate = std::move(delegate)] {
        detach(runInputRow(delegate), QStringLiteral("input row"));
    };
    place(buildTile(props, [this] { tap(); }));
}

ListItem::ListItem(ListItemProps props, SwitchDelegate delegate, QWidget* parent)
    : QWidget(parent), _kind(DelegateKind::toggle) {
    // Fills in the narrower right margin only when the caller gave no padding; buildTile() would
    // otherwise use kRowPadding.
    if (!props.contentPadding)
        props.contentPadding = kSwitchRowPadding;
    auto* toggle = new MaterialSwitch;
    // Set before the signal is connected, so the starting value is not reported as a change.
    toggle->setChecked(delegate.value);
    _control = toggle;
    const auto onChanged = delegate.onChanged;
    // Moving the switch reports where it went.
    connect(toggle, &QAbstractButton::toggled, this, [onChanged](bool on) {
        if (onChanged)
            onChanged(on);
    });
    // A tap reports the opposite of the value captured here and does not move the switch itself. A
    // row built with true reports false on a tap, wherever the switch stands by then.
    _onTap = [onChanged, value = delegate.value] {
        if (onChanged)
            onChanged(!value);
    };
    place(buildTile(
        props, [this] { tap(); }, nullptr, toggle));
}

ListItem::ListItem(ListItemProps props, OpenDelegate delegate, QWidget* parent)
    : QWidget(parent), _kind(DelegateKind::open) {
    auto onResult = delegate.onResult;
    auto page = delegate.page;
    // The container hands its open function to the tile builder, so _onTap is set there and not in
    // the constructor body. The tile's handler goes through tap(), which looks up _onTap at the
    // moment of the tap.
    _container = new OpenContainer<std::any>(
        [this, props, delegate](std::function<void()> open) {
            _onTap = [this, delegate, open] {
                // Read at each tap, so a row built in the wide view still grows into its page once
                // the view has become narrow. That path reports through the container's onResult,
                // the other through openRowPage().
                if (globalState().container().read(isMobileViewProvider)) {
                    open();
                    return;
                }
                openAction(delegate);
            };
            return buildTile(props, [this] { tap(); });
        },
        [page](std::function<void(std::any)>) { return page ? page() : new QWidget; }, onResult);
    place(_container);
}

ListTile* ListItem::buildTile(const ListItemProps& props, std::function<void()> onTap,
                              QWidget* leading, QWidget* trailing) {
    _tile = new ListTile(ListTileProps{
        .leading = leading ? leading : props.leading,
        .title = props.title,
        .subtitle = props.subtitle,
        .trailing = trailing ? trailing : props.trailing,
        .contentPadding = props.contentPadding.value_or(kRowPadding),
        .titleAlignment = props.titleAlignment,
        .horizontalTitleGap = props.horizontalTitleGap,
        .minVerticalPadding = props.minVerticalPadding,
        .minHeight = props.minHeight,
        .onTap = std::move(onTap),
    });
    _tile->setObjectName(props.key);
    // The row owns its elements: those the delegate replaced go.
    if (leading)
        delete props.leading;
    if (trailing)
        delete props.trailing;
    return _tile;
}

// Creates the row's only layout, so it is called once, at the end of each constructor. Adding the
// content to it also makes the row its parent.
void ListItem::place(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void ListItem::tap() {
    if (_onTap)
        _onTap();
}

void ListItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The function is taken out before it runs, so later shows find it empty and the row joins its
    // group once.
    if (auto join = std::exchange(_joinGroup, nullptr))
        join();
}

void ListItem::openAction(const OpenDelegate& delegate) {
    detach(openRowPage(this, delegate), QStringLiteral("open row"));
}

}  // namespace ostrune
