#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "models/field.h"

class QPushButton;

namespace ostrune {

class CommonDialog;
class FormField;
class TextField;

// A map entry as the dialog gives it: key, then value.
using KeyValue = std::pair<QString, QString>;

// Asks for one value, or for a key and a value. Closes with the value's text (a QString) without
// a key field, with a KeyValue with one; Confirm is the only button, the barrier dismisses.
class AddDialog final : public QWidget {
    Q_OBJECT
public:
    AddDialog(QString title, std::optional<Field> keyField, Field valueField,
              QWidget* parent = nullptr);

    std::optional<Field> keyField() const { return _keyField; }
    Field valueField() const { return _valueField; }

    CommonDialog* frame() const { return _frame; }
    // Null without a key field.
    TextField* keyInput() const { return _keyInput; }
    TextField* valueInput() const { return _valueInput; }
    QPushButton* confirmButton() const { return _confirm; }

private:
    void _submit();

    std::optional<Field> _keyField;
    Field _valueField;
    TextField* _keyInput = nullptr;
    TextField* _valueInput;
    FormField* _keyForm = nullptr;
    FormField* _valueForm;
    CommonDialog* _frame;
    QPushButton* _confirm;
};

}  // namespace ostrune
