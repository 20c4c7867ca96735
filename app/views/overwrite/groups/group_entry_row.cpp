/*
 * Builds the row's widgets on the first present() and afterwards changes them in place, with a
 * full rebuild only when the warning differs. present() picks between rebuilding, renaming and
 * starting the leave, then sets the subtitle and the position. From the moment a leave begins the
 * row is tied to its name, and the end of the animation reaches the owner through onDismissed.
 */
#include "views/overwrite/groups/group_entry_row.h"

#include <QHBoxLayout>
#include <algorithm>
#include <cmath>

#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "views/common/info_message_button.h"
#include "views/rules/custom_rule_editor_parts.h"
#include "widgets/common/external_dismissible.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/material/icon_button.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

GroupEntryRow::GroupEntryRow(Props props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)) {}

// The mode does not enter into the result. With line heights of 24 and 20 the content needs 24 +
// 20 + 16 = 60, so the row is 61 high unless kMinHeight is larger.
int GroupEntryRow::heightFor(Mode, bool hasSubtitle) {
    Measure& measure = currentMeasure();
    const double lines =
        measure.bodyLargeHeight() + (hasSubtitle ? measure.bodyMediumHeight() : 0.0) + 16;
    // The divider below the card.
    return std::max(DecorationListItem::kMinHeight, static_cast<int>(std::ceil(lines))) + 1;
}

bool GroupEntryRow::present(const QString& name, const QString& subtitle,
                            const std::optional<QString>& invalid, bool dismiss,
                            ItemPosition position) {
    if (_built && _dismiss) {
        // Leaving: it stays with its name until it is gone.
        if (name != _name)
            return false;
    } else if (!_built || invalid != _invalid) {
        // Both are set before build(), which reads them for the title and for the new
        // ExternalDismissible.
        _name = name;
        _dismiss = dismiss;
        build(invalid);
    } else {
        if (name != _name) {
            _name = name;
            _title->setText(name);
        }
        // One way only: once set, later calls take the first branch, so passing dismiss as false
        // does not bring the row back.
        if (dismiss) {
            _dismiss = true;
            _dismissible->setDismiss(true);
        }
    }
    if (_subtitle && _subtitle->text() != subtitle) {
        _subtitle->setText(subtitle);
        // No subtitle: the title stands in the middle of the row.
        _subtitle->setVisible(!subtitle.isEmpty());
    }
    ItemPositionProvider::provide(this, position);
    return true;
}

void GroupEntryRow::build(const std::optional<QString>& invalid) {
    _built = true;
    _invalid = invalid;
    // Hidden at once so it does not show behind its successor. Deletion waits for the event loop,
    // so a rebuild reached from the old button's signal does not destroy the sender while it is
    // still emitting.
    if (_dismissible) {
        _dismissible->hide();
        _dismissible->deleteLater();
    }
    const bool member = _props.mode == Mode::member;
    _title = new RuleElidedText(_name, RuleElidedText::Tone::plain, Qt::AlignLeft);
    _title->setObjectName(QStringLiteral("entryTitle"));
    _subtitle = nullptr;
    if (_props.hasSubtitle) {
        _subtitle = new RuleElidedText(QString(), RuleElidedText::Tone::plain, Qt::AlignLeft);
        _subtitle->setObjectName(QStringLiteral("entrySubtitle"));
        _subtitle->setVisible(false);
    }
    _button = new IconButton(IconButtonKind::tonal,
                             member ? QStringLiteral("remove") : QStringLiteral("add"));
    _button->setObjectName(member ? QStringLiteral("entryRemove") : QStringLiteral("entryAdd"));
    _button->setIconSize(18);
    _button->setPadding(6, 6);
    connect(_button, &QAbstractButton::clicked, this, [this] {
        // Presses during the leave are dropped, so an entry is not reported twice.
        if (_props.onButton && !_dismiss)
            _props.onButton(this);
    });
    QWidget* trailing = _button;
    QWidget* leading = nullptr;
    _warning = nullptr;
    if (member) {
        leading = _button;
        trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (invalid) {
            _warning = new InfoMessageButton(*invalid);
            _warning->setObjectName(QStringLiteral("entryWarning"));
            row->addWidget(_warning, 0, Qt::AlignVCenter);
        }
        auto* handle = new MaterialIcon(QStringLiteral("drag_handle"));
        handle->setObjectName(QStringLiteral("entryHandle"));
        row->addWidget(handle, 0, Qt::AlignVCenter);
    }
    _item = new DecorationListItem(DecorationListItemProps{
        .title = _title,
        .subtitle = _subtitle,
        .leading = leading,
        .trailing = trailing,
        .isDanger = invalid.has_value(),
    });
    _item->setObjectName(QStringLiteral("entryItem"));
    _dismissible = new ExternalDismissible(
        _item,
        [this] {
            if (_props.onDismissed)
                _props.onDismissed(this);
        },
        _dismiss, member ? ExternalDismissibleEffect::normal : ExternalDismissibleEffect::resize,
        this);
    // The row has no layout. A rebuild at an unchanged size brings no resizeEvent, so the new
    // child must be sized here.
    _dismissible->setGeometry(rect());
    _dismissible->show();
}

void GroupEntryRow::resizeEvent(QResizeEvent*) {
    if (_dismissible)
        _dismissible->setGeometry(rect());
}

}  // namespace ostrune
