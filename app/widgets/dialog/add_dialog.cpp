/*
 * Builds a form of one or two text inputs inside a CommonDialog and closes its route with what was
 * typed. Each input is paired with a FormField whose validator runs the field's own check before
 * the check for emptiness. Enter in the value input and a click on Confirm both lead to _submit,
 * which pops the route only when every field present is valid.
 */
#include "widgets/dialog/add_dialog.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/dialog/form_field.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {

// The field's own validator first; then an empty text is refused with the field's name. Spaces
// are not trimmed: a text of spaces is not empty.
TextValidator requiredText(const Field& field, QString name) {
    // The validator and the name are captured by value, so the closure does not depend on the
    // Field it was made from. A returned text is the error to show; none means valid.
    return [validator = field.validator, name = std::move(name)](const QString& text) {
        if (validator) {
            if (std::optional<QString> error = validator(text))
                return error;
        }
        // Reached only when the field's own validator is missing or has accepted the text, so for
        // an empty text its message wins over the general one.
        if (text.isEmpty())
            return std::optional<QString>(AppLocalizations().emptyTip(name));
        return std::optional<QString>();
    };
}

TextField* addDialogInput(const Field& field) {
    auto* input = new TextField(TextFieldBorder::outlined);
    input->setLabel(field.label);
    input->setText(field.value);
    input->setLines(1, 3);
    input->setInputKind(TextInputKind::plain);
    return input;
}

}  // namespace

// Both fields are moved into the members before the body runs, so the body must read _keyField and
// _valueField: a moved-from optional still tests as set though its content is gone.
AddDialog::AddDialog(QString title, std::optional<Field> keyField, Field valueField,
                     QWidget* parent)
    : QWidget(parent), _keyField(std::move(keyField)), _valueField(std::move(valueField)) {
    const AppLocalizations texts;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (_keyField) {
        _keyInput = addDialogInput(*_keyField);
        // Enter in the key field does nothing: only the value field submits.
        _keyInput->setSubmitOnEnter(false);
        _keyForm = new FormField(_keyInput, requiredText(*_keyField, texts.key()),
                                 AutovalidateMode::onUserInteraction);
        column->addWidget(_keyInput);
    }
    _valueInput = addDialogInput(_valueField);
    _valueInput->setSubmitOnEnter(true);
    _valueForm = new FormField(_valueInput, requiredText(_valueField, texts.value()),
                               AutovalidateMode::onUserInteraction);
    connect(_valueInput, &TextField::submitted, this, [this] { _submit(); });
    column->addWidget(_valueInput);

    _confirm = new TextButton(texts.confirm());
    connect(_confirm, &QPushButton::clicked, this, [this] { _submit(); });
    _frame = new CommonDialog(globalState().container(), title, content, {_confirm});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
}

// Without a key field there is no key form, and the key counts as valid.
void AddDialog::_submit() {
    // Both fields show their messages, not only the first that fails.
    const bool keyValid = !_keyForm || _keyForm->validate();
    const bool valueValid = _valueForm->validate();
    if (!keyValid || !valueValid)
        return;
    // The type of the result depends on the key field, so whoever opened the dialog has to read a
    // KeyValue or a QString to match how it was built.
    if (_keyInput) {
        Navigator::popRouteOf(this, KeyValue(_keyInput->text(), _valueInput->text()));
        return;
    }
    Navigator::popRouteOf(this, _valueInput->text());
}

}  // namespace ostrune
