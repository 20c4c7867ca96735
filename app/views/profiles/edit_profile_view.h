#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/file_info.h"
#include "models/profile.h"

class QAbstractButton;
class QLabel;

namespace ostrune {

class CommonPopScope;
class FadeBox;
class FloatingActionButton;
class FormField;
class MaterialSwitch;
class TextField;

// Edits a stored profile: its name, for a subscription its URL and automatic update, and its
// file, through the code editor or an uploaded file kept as pending bytes until Save. Save
// stores only the edited fields into the profile as stored then.
class EditProfileView final : public QWidget {
    Q_OBJECT
public:
    // The longest automatic update interval taken, in minutes: a year.
    static constexpr qint64 kMaxIntervalMinutes = 525600;
    static constexpr int kDownloadDelayMs = 300;

    explicit EditProfileView(Profile profile, QWidget* parent = nullptr);
    ~EditProfileView() override;

    TextField* nameField() const { return _name; }
    TextField* urlField() const { return _url; }
    TextField* intervalField() const { return _interval; }
    MaterialSwitch* autoUpdateSwitch() const { return _autoUpdate; }
    QWidget* fileRow() const { return _fileRow; }
    FloatingActionButton* saveButton() const { return _save; }
    CommonPopScope* popScope() const { return _scope; }
    const std::optional<QByteArray>& pendingBytes() const { return _pending; }
    std::optional<FileInfo> fileInfo() const { return _fileInfo; }
    bool isSaving() const { return _saving; }

    // Checks the form and stores; true once stored and the page closes.
    QCoro::Task<bool> _handleSave();
    QCoro::Task<> _editProfileFile();
    QCoro::Task<> _uploadProfileFile();
    // Whether the page may close.
    QCoro::Task<bool> _handleBack();

    // The interval field's check: a message, or none for 0 to kMaxIntervalMinutes minutes.
    static std::optional<QString> validateInterval(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildForm();
    void setFileInfo(FileInfo info);
    void placeSaveButton();
    QCoro::Task<bool> save();
    void close();

    Profile _opened;
    QString _openedInterval;
    bool _isSubscription;
    TextField* _name = nullptr;
    TextField* _url = nullptr;
    TextField* _interval = nullptr;
    QWidget* _intervalRow = nullptr;
    MaterialSwitch* _autoUpdate = nullptr;
    FormField* _nameForm = nullptr;
    FormField* _urlForm = nullptr;
    FormField* _intervalForm = nullptr;
    QWidget* _fileRow = nullptr;
    QLabel* _fileDesc = nullptr;
    FloatingActionButton* _save = nullptr;
    CommonPopScope* _scope = nullptr;
    std::optional<FileInfo> _fileInfo;
    std::optional<QByteArray> _pending;
    std::optional<QString> _cachedText;
    bool _saving = false;
};

}  // namespace ostrune
