#pragma once

#include <QWidget>
#include <optional>

#include "common/async.h"

namespace ostrune {

class FilledButton;
class FormField;
class TextField;

// Opens the editor of one recommendation: a bottom sheet in the narrow view, else a side sheet
// at most 520 wide. index: the entry to edit, none for a new one.
QCoro::Task<> showRecommendationEditor(QWidget* context, std::optional<int> index = std::nullopt);

// The editor's form: name, address and remark, checked only when saved.
class _RecommendationEditor final : public QWidget {
    Q_OBJECT
public:
    explicit _RecommendationEditor(std::optional<int> index, QWidget* parent = nullptr);

    TextField* nameField() const { return _nameController; }
    TextField* urlField() const { return _urlController; }
    TextField* remarkField() const { return _remarkController; }
    FilledButton* saveButton() const { return _saveButton; }

    // Checks the fields; when they pass, stores the entry, closes the sheet and says so.
    void _save();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void paintSaveIcon();

    std::optional<int> _index;
    TextField* _nameController;
    TextField* _urlController;
    TextField* _remarkController;
    FormField* _nameCheck;
    FormField* _urlCheck;
    FilledButton* _saveButton;
    bool _followsTheme = false;
};

}  // namespace ostrune
