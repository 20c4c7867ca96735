#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "widgets/material/text_field.h"

namespace ostrune {

// When a field checks its text by itself, besides on submit.
enum class AutovalidateMode { disabled, always, onUserInteraction, onUnfocus };

using TextValidator = std::function<std::optional<QString>(const QString&)>;

// A text field checked by a validator: the message shows under the field while the text fails.
class FormField final : public QObject {
    Q_OBJECT
public:
    FormField(TextField* field, TextValidator validator, AutovalidateMode mode);

    // Checks now and shows the outcome; true when the text passes.
    bool validate();
    TextField* field() const { return _field; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TextField> _field;
    TextValidator _validator;
    AutovalidateMode _mode;
    bool _interacted = false;
};

}  // namespace ostrune
