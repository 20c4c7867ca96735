#pragma once

#include <functional>

#include "platform/file_dialogs.h"

class QFileDialog;
class QWidget;

namespace ostrune {

// Qt's file dialogs, opened with open() and awaited: no nested event loop. The awaiter always
// resumes, with none when the dialog is cancelled or destroyed unanswered.
class QtFileDialogs final : public FileDialogs {
public:
    // parent: the window the dialogs belong to (may give null).
    explicit QtFileDialogs(std::function<QWidget*()> parent = {});

    QCoro::Task<std::optional<QString>> openFile(QString directory, QString nameFilter) override;
    QCoro::Task<std::optional<QString>> saveFile(QString directory, QString suggestedName) override;

private:
    QFileDialog* makeDialog(const QString& directory) const;

    std::function<QWidget*()> _parent;
};

}  // namespace ostrune
