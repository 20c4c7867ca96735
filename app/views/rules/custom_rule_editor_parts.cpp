/*
 * Builds the widgets the rule editor is made of: the page that holds a scaffold, the rows of the
 * form, and the picker page with its sections. Form rows are put together from a label and a
 * right-aligned trailing box, whose text is cut to the room it gets. A picker page builds its
 * list, wraps it in the sheet's insets and pops the chosen value from its route. The widgets keep
 * no rule themselves; choices leave through callbacks or the popped value.
 */
#include "views/rules/custom_rule_editor_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <any>

#include "actions/global_state.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/material_icon.h"
#include "views/overwrite/sheet/nested_editor_sheet.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/material_switch.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/sheet_provider.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"

namespace ostrune {

// The size kept in viewSizeProvider comes first; while that has no height, the height of the
// widget's own window stands in.
double ruleEditorViewHeight(const QWidget* widget) {
    const double height = globalState().container().read(viewSizeProvider).height();
    if (height > 0)
        return height;
    return widget->window() ? widget->window()->height() : 0;
}

// The callback receives the page itself, so it can measure from the page without capturing a
// pointer to it. The page starts empty and gets its scaffold later, as that may need the sheet.
RuleEditorPage::RuleEditorPage(const QString& name,
                               std::function<int(const RuleEditorPage*)> preferredHeight)
    : _preferredHeight(std::move(preferredHeight)) {
    setObjectName(name);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
}

// The layout makes the page the scaffold's parent and owner. Meant for one call per page: a second
// scaffold would be placed below the first.
void RuleEditorPage::setScaffold(AdaptiveSheetScaffold* scaffold) {
    _layout->addWidget(scaffold);
}

// Asks the callback every time, so the height follows the content and the view. Width 0 leaves the
// width to the sheet.
QSize RuleEditorPage::sizeHint() const {
    return {0, _preferredHeight(this)};
}

namespace {

QLabel* ruleEditorText(const QString& text) {
    auto* label = new QLabel(text);
    // Keeps QLabel from guessing: with its default format, text that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The text can be a name from a profile, so it is shown literally, tags included.
RuleElidedText::RuleElidedText(const QString& text, Tone tone, Qt::Alignment alignment)
    : QLabel(text), _tone(tone), _alignment(alignment) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Asks for the text's width plus 2, at most 220: an advance of 100 gives 102, one of 400 gives
// 220. Longer text is cut in paintEvent rather than pushing the row's label aside.
QSize RuleElidedText::sizeHint() const {
    const QFontMetrics metrics(textFont());
    return {std::min(metrics.horizontalAdvance(text()) + 2, 220), metrics.height()};
}

// Width 0 lets the layout squeeze the text as far as it must; paintEvent cuts it to whatever is
// left.
QSize RuleElidedText::minimumSizeHint() const {
    return {0, QFontMetrics(textFont()).height()};
}

// Draws the text itself, since QLabel does not elide. Theme colors are read at each paint; the
// plain tone takes the palette's text color instead.
void RuleElidedText::paintEvent(QPaintEvent*) {
    const ColorRoles& roles = AppTheme::of(this).colorScheme.roles;
    QPainter painter(this);
    painter.setFont(textFont());
    QColor color = palette().color(QPalette::WindowText);
    if (_tone == Tone::value)
        color = QColor::fromRgba(roles.onSurfaceVariant);
    else if (_tone == Tone::error)
        color = QColor::fromRgba(roles.error);
    painter.setPen(color);
    const QString shown =
        painter.fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    // The full text becomes the tooltip only while it is cut, and the tip is cleared once the text
    // fits again. It is set only on a change, because setToolTip sends an event and this runs at
    // every paint.
    const QString tip = shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    painter.drawText(contentsRect(), _alignment | Qt::AlignVCenter, shown);
}

// Used for measuring and for painting alike, so the hint matches what is drawn. The plain tone
// keeps the widget's own font, which lets a picker row's title and subtitle differ.
QFont RuleElidedText::textFont() const {
    if (_tone == Tone::plain)
        return font();
    return AppTheme::of(this).textTheme.bodyLarge.toFont();
}

// The trailing part of a form row: as high as a body-large line plus 24, right-aligned.
QWidget* ruleTrailingBox(const QList<QWidget*>& parts) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The stretch comes first and takes the spare width, which pushes the parts to the right edge.
    row->addStretch(1);
    for (QWidget* part : parts)
        row->addWidget(part, 0, Qt::AlignVCenter);
    const QFontMetrics metrics(AppTheme::of(box).textTheme.bodyLarge.toFont());
    // A fixed height makes rows with text, a switch or an input field equally high: a line of 20
    // gives 44.
    box->setFixedHeight(metrics.height() + 24);
    return box;
}

// The color is chosen once here, so a target that becomes valid or invalid needs a new arrow,
// which the form's rebuild makes.
QWidget* ruleArrow(bool error) {
    auto* icon = new MaterialIcon(QStringLiteral("arrow_forward"), 16);
    const ColorRoles& roles = AppTheme::of(icon).colorScheme.roles;
    icon->setColor(error ? QColor::fromRgba(roles.error)
                         : ColorExtension::opacity60(QColor::fromRgba(roles.onSurface)));
    return icon;
}

QWidget* ruleFormRow(const QString& name, const QString& label, QWidget* trailing,
                     std::function<void()> onPressed, bool danger) {
    QLabel* title = ruleEditorText(label);
    auto* item = new DecorationListItem(DecorationListItemProps{.title = title,
                                                                .trailing = trailing,
                                                                .horizontalTitleGap = 16,
                                                                .onPressed = std::move(onPressed),
                                                                .isDanger = danger});
    item->setObjectName(name);
    return item;
}

// The row and the switch run the same callback. The switch is named after the row, so "srcRow"
// gets "srcRowSwitch".
QWidget* ruleFlagRow(QObject* owner, const QString& name, const QString& label, bool on,
                     std::function<void()> apply) {
    auto* toggle = new MaterialSwitch;
    toggle->setObjectName(name + QStringLiteral("Switch"));
    toggle->setChecked(on);
    // Connected to clicked, which setChecked does not emit, so a state set by code does not run
    // apply. The connection takes a copy, and it has to be made before apply is moved into the row
    // below.
    QObject::connect(toggle, &QAbstractButton::clicked, owner, apply);
    return ruleFormRow(name, label, ruleTrailingBox({toggle}), std::move(apply));
}

namespace {

// Rows told their place in their group; an empty group stays, with no rows.
QWidget* rulePositionedRows(const QList<QWidget*>& rows) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // One row is startAndEnd, two are start and end, three are start, middle and end. The
        // single row is tested first, since it would match the start case too.
        ItemPosition position = ItemPosition::middle;
        if (rows.size() == 1)
            position = ItemPosition::startAndEnd;
        else if (i == 0)
            position = ItemPosition::start;
        else if (i == rows.size() - 1)
            position = ItemPosition::end;
        // A wrapper per row, because the position is provided to what lies inside a widget and
        // rows of one group need different ones.
        auto* scope = new QWidget;
        ItemPositionProvider::provide(scope, position);
        auto* inner = new QVBoxLayout(scope);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(rows[i]);
        column->addWidget(scope);
    }
    return group;
}

}  // namespace

// A scrolling column with the sheet's insets: 16 at the sides, the sheet's top inset, 20 below.
QScrollArea* ruleSheetList(QWidget* column, int topInset) {
    // The insets are margins of the column and not of the scroll area, so they scroll with the
    // content and count in the column's size hint.
    column->setContentsMargins(16, topInset, 16, 20);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, so long texts are cut instead of making the list
    // scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBar(new CommonScrollBar(Qt::Vertical));
    scroll->setWidget(column);
    // Has to come after setWidget, which turns the column's background fill on. With both fills
    // off, the sheet's surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    return scroll;
}

int ruleSheetTopInset(const QWidget* widget) {
    return SheetProvider::sheetTypeOf(widget) == SheetType::bottomSheet ? 68 : 10;
}

// Selecting a row pops its value; the page itself changes no rule. Rows are marked by comparing
// their value with current, so two rows of the same name in different sections are both marked,
// and an empty current marks no named row.
QWidget* rulePickerPage(NestedEditorSheet* sheet, const QString& name, const QString& title,
                        const QList<RulePickerSection>& sections, const QString& current,
                        std::function<QWidget*()> emptyView) {
    auto* page = new RuleEditorPage(name, [](const RuleEditorPage* self) {
        return static_cast<int>(ruleEditorViewHeight(self) * kRulePickerShare);
    });
    QPointer<RuleEditorPage> pageRef(page);
    bool empty = true;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    for (const RulePickerSection& section : sections) {
        if (section.header) {
            auto* header =
                new InfoHeader(Info{.label = *section.header}, {}, QMarginsF(16, 16, 16, 8));
            layout->addWidget(header);
        }
        QList<QWidget*> rows;
        for (const RulePickerRow& row : section.rows) {
            // A single row in any section is enough; headers alone still count as empty.
            empty = false;
            const bool selected = row.value == current;
            QWidget* check = nullptr;
            if (selected)
                check = new MaterialIcon(QStringLiteral("check"), 16);
            // Cut, not wrapped: a long description must not widen the list.
            QLabel* subtitle =
                row.subtitle.isEmpty()
                    ? nullptr
                    : new RuleElidedText(row.subtitle, RuleElidedText::Tone::plain, Qt::AlignLeft);
            auto* item = new DecorationListItem(DecorationListItemProps{
                .title = new RuleElidedText(row.title, RuleElidedText::Tone::plain, Qt::AlignLeft),
                .subtitle = subtitle,
                .trailing = check,
                .isSelected = selected,
                .onPressed =
                    [pageRef, value = row.value] {
                        // The value was copied into the callback, as the sections belong to the
                        // caller. It is popped as a QString inside std::any, the type the form
                        // names when it pushes the page.
                        if (pageRef)
                            Navigator::popRouteOf(pageRef, std::any(value));
                    },
            });
            item->setObjectName(QStringLiteral("pick_") + row.value);
            rows.append(item);
        }
        layout->addWidget(rulePositionedRows(rows));
    }
    layout->addStretch(1);
    QWidget* body = nullptr;
    // Without an empty view the column stays, even with no rows. Otherwise it is deleted directly:
    // it has no parent yet, and the headers and groups in it go with it.
    if (empty && emptyView) {
        delete column;
        body = emptyView();
    } else {
        // The inset is looked up from the sheet because the new page is not inside it yet.
        body = ruleSheetList(column, ruleSheetTopInset(sheet));
    }
    page->setScaffold(new AdaptiveSheetScaffold(body, title, true, {}));
    return page;
}

}  // namespace ostrune
