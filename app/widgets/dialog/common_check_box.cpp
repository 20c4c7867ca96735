#include "widgets/dialog/common_check_box.h"

#include <QHBoxLayout>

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
    // The owner decides what is shown: the press only reports.
    connect(_box, &QAbstractButton::clicked, this, [this] {
        const std::optional<bool> next = !_value.value_or(false);
        setValue(_value);
        if (_onChanged)
            _onChanged(next);
    });
}

void CommonCheckBox::setValue(std::optional<bool> value) {
    _value = value;
    if (value)
        _box->setTristate(false);
    _box->setCheckState(checkStateOf(value));
}

}  // namespace ostrune
