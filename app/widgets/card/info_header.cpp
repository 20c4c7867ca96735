/*
 * Builds the header row once in the constructor; later on just the colours and the text style
 * change, through restyle. That runs at construction, at the first show and on theme changes. The
 * actions' box is taller than the title line, so effectivePadding gives up some vertical padding
 * to make room for it; that cut and the extra in actionsHeight have to be changed together.
 */
#include "widgets/card/info_header.h"

#include <QHBoxLayout>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "theme/num_ext_scale.h"
#include "theme/tooltip_text.h"

namespace ostrune {

namespace {

// Layout margins are whole pixels, so each side goes to the nearest one, with halves away from
// zero: 7.5 becomes 8.
QMargins roundedMargins(const QMarginsF& m) {
    return {int(std::lround(m.left())), int(std::lround(m.top())), int(std::lround(m.right())),
            int(std::lround(m.bottom()))};
}

}  // namespace

InfoHeader::InfoHeader(Info info, QList<QWidget*> actions, std::optional<QMarginsF> padding,
                       QWidget* parent)
    : QWidget(parent), _info(std::move(info)), _actions(std::move(actions)), _padding(padding) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(roundedMargins(effectivePadding()));
    row->setSpacing(0);

    auto* left = new QHBoxLayout;
    left->setSpacing(0);
    if (_info.iconName) {
        _icon = new MaterialIcon(*_info.iconName, 24, this);
        left->addWidget(_icon);
        left->addSpacing(8);
    }
    _label = new TooltipText(TextElement{.data = _info.label, .maxLines = 1}, this);
    // Ignoring the text's own width lets a long label shrink in favour of the actions instead of
    // widening the header; the stretch then gives it the space left over.
    _label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    left->addWidget(_label, 1);
    row->addLayout(left, 1);
    row->addSpacing(8);

    if (!_actions.isEmpty()) {
        auto* box = new QWidget(this);
        // The fixed height keeps a tall action from raising the header, and rounding up keeps the
        // box from ending a fraction short.
        box->setFixedHeight(int(std::ceil(actionsHeight())));
        box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* actionsRow = new QHBoxLayout(box);
        actionsRow->setContentsMargins(0, 0, 0, 0);
        actionsRow->setSpacing(0);
        for (QWidget* action : _actions)
            actionsRow->addWidget(action, 0, Qt::AlignVCenter);
        row->addWidget(box, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    restyle();
}

void InfoHeader::restyle() {
    const QColor variant =
        BuildContextExtension::colorScheme(this).color(&ColorRoles::onSurfaceVariant);
    if (_icon)
        _icon->setColor(variant);
    TextElement element = _label->element();
    // Works on a copy of the current element, so the text and the one-line limit survive the new
    // style.
    element.style = BuildContextExtension::textTheme(this).titleSmall;
    element.style.color = variant;
    _label->setElement(std::move(element));
}

void InfoHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Subscribes at the first show rather than at construction, when the header may not yet sit
    // under its final parents. A false result from dependOn leaves the flag clear, so the next
    // show tries again.
    if (!_listening) {
        _listening = AppTheme::dependOn(this, [this] { restyle(); });
        restyle();
    }
}

QMarginsF InfoHeader::effectivePadding() const {
    QMarginsF padding = _padding.value_or(baseInfoEdgeInsets());
    if (!_actions.isEmpty()) {
        const double cut = NumExt::mAp(8);
        padding.setTop(padding.top() - cut);
        padding.setBottom(padding.bottom() - cut);
    }
    return padding;
}

double InfoHeader::actionsHeight() const {
    if (_actions.isEmpty())
        return 0;
    return currentMeasure().titleSmallHeight() + NumExt::ap(16);
}

}  // namespace ostrune
