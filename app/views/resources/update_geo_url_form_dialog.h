#pragma once

#include <QWidget>
#include <optional>

class QPushButton;

namespace ostrune {

class TextField;

// Edits a geo-data download address. Closes with the text as typed (never empty), with the
// default address on Reset, or with nothing when dismissed.
class UpdateGeoUrlFormDialog final : public QWidget {
    Q_OBJECT
public:
    UpdateGeoUrlFormDialog(const QString& title, const QString& url,
                           const std::optional<QString>& defaultValue, QWidget* parent = nullptr);

    TextField* field() const { return _field; }
    // Null when there is no default or the address already is it.
    QPushButton* resetButton() const { return _reset; }
    QPushButton* submitButton() const { return _submit; }

private:
    TextField* _field;
    QPushButton* _reset = nullptr;
    QPushButton* _submit;
};

}  // namespace ostrune
