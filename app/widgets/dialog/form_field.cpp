/*
 * Runs a validator over a text field and puts its message on that field. Typing, loss of focus or
 * a direct call can lead to validate(), depending on the mode.
 */
#include "widgets/dialog/form_field.h"

#include <QEvent>
#include <QPlainTextEdit>

#include "widgets/material/text_field.h"

namespace ostrune {

FormField::FormField(TextField* field, TextValidator validator, AutovalidateMode mode)
    : QObject(field), _field(field), _validator(std::move(validator)), _mode(mode) {
    // The connection ends with this object, which the field owns as its parent.
    connect(field, &TextField::textChanged, this, [this] {
        _interacted = true;
        if (_mode == AutovalidateMode::always || _mode == AutovalidateMode::onUserInteraction)
            validate();
    });
    field->editor()->installEventFilter(this);
    if (_mode == AutovalidateMode::always)
        validate();
}

bool FormField::validate() {
    if (!_field)
        return false;
    const std::optional<QString> error =
        _validator ? _validator(_field->text()) : std::optional<QString>();
    // No error becomes an empty text, which replaces the message of an earlier failed check.
    _field->setErrorText(error.value_or(QString()));
    return !error;
}

bool FormField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && _mode == AutovalidateMode::onUnfocus && _field &&
        watched == _field->editor())
        validate();
    // False lets the editor handle the event itself as well.
    return false;
}

}  // namespace ostrune
