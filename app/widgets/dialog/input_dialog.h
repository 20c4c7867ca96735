#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "widgets/dialog/form_field.h"

class QPushButton;

namespace ostrune {

class CommonDialog;
class TextField;

struct InputDialogProps {
    QString title;
    // The text the field starts with.
    QString value;
    std::optional<QString> suffix;
    std::optional<QString> label;
    // What Reset gives; without one there is no Reset.
    std::optional<QString> resetValue;
    std::optional<QString> hint;
    TextValidator validator;
    AutovalidateMode validationMode = AutovalidateMode::disabled;
    std::optional<int> maxLength;
};

// Edits one text. Closes with the text as typed (untrimmed), with the reset value, or with
// nothing on Cancel; a text that fails the validator never closes it.
class InputDialog final : public QWidget {
    Q_OBJECT
public:
    explicit InputDialog(InputDialogProps props, QWidget* parent = nullptr);

    CommonDialog* frame() const { return _frame; }
    TextField* field() const { return _field; }
    // Cancel or Reset, chosen once when the dialog is built.
    QPushButton* firstButton() const { return _first; }
    QPushButton* submitButton() const { return _submit; }

private:
    void _handleUpdate();
    void _handleReset();

    InputDialogProps _props;
    TextField* _field;
    FormField* _form;
    CommonDialog* _frame;
    QPushButton* _first;
    QPushButton* _submit;
};

}  // namespace ostrune
