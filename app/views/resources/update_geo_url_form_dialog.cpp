/*
 * Builds the address form and closes its own route with a string, leaving the check and the
 * storing of the address to the caller.
 */
#include "views/resources/update_geo_url_form_dialog.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "widgets/dialog/common_dialog.h"
#include "widgets/material/material_button.h"
#include "widgets/material/text_field.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

UpdateGeoUrlFormDialog::UpdateGeoUrlFormDialog(const QString& title, const QString& url,
                                               const std::optional<QString>& defaultValue,
                                               QWidget* parent)
    : QWidget(parent) {
    const AppLocalizations texts;
    _field = new TextField(TextFieldBorder::outlined);
    _field->setText(url);
    _field->setLines(1, 5);
    _field->setInputKind(TextInputKind::url);

    // Reset, when present, comes before Submit.
    QList<QWidget*> actions;
    // Decided once: the dialog does not follow the typing.
    if (defaultValue && url != *defaultValue) {
        _reset = new TextButton(texts.reset());
        const QString value = *defaultValue;
        // Closes at once with the default and ignores what was typed. The value is copied because
        // defaultValue is a reference that may be gone by the time of the click.
        connect(_reset, &QPushButton::clicked, this,
                [this, value] { Navigator::popRouteOf(this, value); });
        actions << _reset;
    }
    _submit = new TextButton(texts.submit());
    connect(_submit, &QPushButton::clicked, this, [this] {
        const QString text = _field->text();
        // An empty text leaves the dialog open, so the caller can tell a result from a dismissal.
        if (!text.isEmpty())
            Navigator::popRouteOf(this, text);
    });
    actions << _submit;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonDialog(globalState().container(), title, _field, actions));
    // Focus given to the dialog goes to the editor, so typing can start right away.
    setFocusProxy(_field->editor());
}

}  // namespace ostrune
