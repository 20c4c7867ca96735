/*
 * Builds a dialog around one text field and closes its route with the outcome. Submit and the
 * field's own submitted signal both run the validator first, and a failure keeps the dialog open.
 * The other button skips the validator: it either gives the reset value or pops the route with no
 * value.
 */
#include "widgets/dialog/input_dialog.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

InputDialog::InputDialog(InputDialogProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)) {
    const AppLocalizations texts;
    _field = new TextField(TextFieldBorder::outlined);
    // The starting text has to be in place before the Reset choice below, which compares the
    // field's text with the reset value. With a reset value of "a", starting from "b" offers
    // Reset, while starting from "a" offers Cancel.
    _field->setText(_props.value);
    if (_props.label)
        _field->setLabel(*_props.label);
    if (_props.hint)
        _field->setHint(*_props.hint);
    if (_props.suffix)
        _field->setSuffix(*_props.suffix);
    _field->setLines(1, 5);
    _field->setInputKind(TextInputKind::url);
    _field->setMaxLength(_props.maxLength);
    _field->setSubmitOnEnter(true);
    _form = new FormField(_field, _props.validator, _props.validationMode);
    connect(_field, &TextField::submitted, this, [this] { _handleUpdate(); });

    // Decided here only: typing does not turn Cancel into Reset or back.
    const bool offerReset = _props.resetValue && _field->text() != *_props.resetValue;
    if (offerReset) {
        _first = new TextButton(texts.reset());
        connect(_first, &QPushButton::clicked, this, [this] { _handleReset(); });
    } else {
        _first = new TextButton(texts.cancel());
        connect(_first, &QPushButton::clicked, this, [this] { Navigator::popRouteOf(this); });
    }
    _submit = new TextButton(texts.submit());
    connect(_submit, &QPushButton::clicked, this, [this] { _handleUpdate(); });

    _frame = new CommonDialog(globalState().container(), _props.title, _field, {_first, _submit});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    // Focus given to the dialog as a whole lands in the text editor.
    setFocusProxy(_field->editor());
}

void InputDialog::_handleUpdate() {
    if (!_form->validate())
        return;
    // Reads the field again after the check, so the text given is the one just validated.
    Navigator::popRouteOf(this, _field->text());
}

void InputDialog::_handleReset() {
    Navigator::popRouteOf(this, _props.resetValue.value_or(QString()));
}

}  // namespace ostrune
