#include "widgets/dialog/common_check_box.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "widgets/material/check_box.h"

namespace ostrune {

namespace {
Qt::CheckState checkStateOf(std::optional<bool> value) {
    if (!value)
        return Qt::PartiallyChecked;
    return *value ? Qt::Checked : Qt::Unchecked;
}
}  // namespace

CommonCheckBox::CommonCheckBox(std::optional<bool> value,
                               std::function<void(std::optional<bool>)> onChanged, QWidget* parent)
    : QWidget(parent), _box(new CheckBox), _onChanged(std::move(onChanged)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_box, 0, Qt::AlignCenter);
    _box->setCircular(true);
    _box->setTristate(!value.has_value());
    setValue(value);
    _box->installEventFilter(this);
    // The owner decides what is shown: the press only reports.
    connect(_box, &QAbstractButton::clicked, this, [this] {
        const std::optional<bool> next = !_value.value_or(false);
        setValue(_value);
        if (_onChanged)
            _onChanged(next);
    });
}

bool CommonCheckBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _box || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    // The style puts its indicator at the box's left edge at full size; in a smaller place that
    // cut the mark off on the right. Drawn over the box's whole rectangle it stays centred.
    QStyleOptionButton option;
    option.initFrom(_box);
    option.rect = _box->rect();
    switch (_box->checkState()) {
        case Qt::Checked:
            option.state |= QStyle::State_On;
            break;
        case Qt::PartiallyChecked:
            option.state |= QStyle::State_NoChange;
            break;
        case Qt::Unchecked:
            option.state |= QStyle::State_Off;
            break;
    }
    if (_box->isDown())
        option.state |= QStyle::State_Sunken;
    QPainter painter(_box);
    _box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, _box);
    return true;
}

void CommonCheckBox::setValue(std::optional<bool> value) {
    _value = value;
    if (value)
        _box->setTristate(false);
    _box->setCheckState(checkStateOf(value));
}

}  // namespace ostrune
