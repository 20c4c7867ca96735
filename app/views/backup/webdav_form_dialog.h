#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

#include "models/dav_props.h"

class QAbstractButton;

namespace ostrune {

class FormField;
class IconButton;
class TextField;

// The WebDAV account form: address, account and password, checked on Save. Save keeps the
// account (the password in the credential store) and closes; Delete removes it.
class WebDAVFormDialog final : public QWidget {
    Q_OBJECT
public:
    explicit WebDAVFormDialog(std::optional<DAVProps> dav, QWidget* parent = nullptr);

    TextField* addressField() const { return _uri; }
    TextField* accountField() const { return _user; }
    TextField* passwordField() const { return _password; }
    IconButton* eyeButton() const { return _eye; }
    QAbstractButton* saveButton() const { return _save; }
    // Null when the dialog opened without an account.
    QAbstractButton* deleteButton() const { return _delete; }

    QCoro::Task<> _handleSave();
    QCoro::Task<> _handleDelete();

private:
    void setPasswordShown(bool shown);

    std::optional<DAVProps> _dav;
    TextField* _uri;
    TextField* _user;
    TextField* _password;
    FormField* _uriForm;
    FormField* _userForm;
    FormField* _passwordForm;
    IconButton* _eye = nullptr;
    QAbstractButton* _save = nullptr;
    QAbstractButton* _delete = nullptr;
    bool _busy = false;
};

// Shows the form over the application; done when it closes.
QCoro::Task<> showWebDAVFormDialog(std::optional<DAVProps> dav);

}  // namespace ostrune
