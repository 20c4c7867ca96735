#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "common/async.h"

class QAbstractButton;

namespace ostrune {

class AnimationController;
class CommonDialog;
class CommonExpandIcon;
class FormField;
class TextField;

// The five inbound ports of the core in one form: the mixed port, and behind the expand toggle
// the HTTP, SOCKS, redirect and transparent-proxy ports. Closes with nothing; writes on Submit
// and on a confirmed Reset.
class PortDialog final : public QWidget {
    Q_OBJECT
public:
    // In the order mixed, HTTP, SOCKS, redirect, transparent proxy.
    enum Field { mixed, http, socks, redir, tproxy };
    static constexpr int kFieldGap = 24;

    explicit PortDialog(QWidget* parent = nullptr);

    CommonDialog* frame() const { return _frame; }
    TextField* field(Field which) const { return _fields.at(which); }
    bool isExpanded() const { return _expanded; }
    QAbstractButton* expandButton() const { return _expandButton; }
    QAbstractButton* resetButton() const { return _resetButton; }
    QAbstractButton* submitButton() const { return _submitButton; }

    void _handleMore();
    void _handleUpdate();
    QCoro::Task<> _handleReset();

private:
    void setExpanded(bool expanded);
    void applyReveal(double value);
    // Checks the fields the user has typed into, and those already showing a message.
    void revalidateTouched();
    bool validate(int index);

    QList<TextField*> _fields;
    QList<FormField*> _forms;
    // The texts when the dialog opened: a field left as it was is not written.
    QList<QString> _opened;
    QList<bool> _touched;
    QWidget* _more = nullptr;
    CommonDialog* _frame = nullptr;
    CommonExpandIcon* _expandIcon = nullptr;
    QAbstractButton* _expandButton = nullptr;
    QAbstractButton* _resetButton = nullptr;
    QAbstractButton* _submitButton = nullptr;
    AnimationController* _reveal = nullptr;
    bool _expanded = false;
};

}  // namespace ostrune
