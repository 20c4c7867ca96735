/*
 * Turns a file dialog's signals into a value a coroutine can await. openFile and saveFile get a
 * fresh dialog from makeDialog, set its mode and pass it to awaitDialog, which opens it and
 * suspends. The dialog's signals go through answerLater, which completes the answer from the event
 * loop. The dialog deletes itself on close, so no caller frees it.
 */
#include "platform/ui/qt_file_dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>

#include "common/async.h"

namespace ostrune {

namespace {

using DialogAnswer = Completer<std::optional<QString>>;

// Resumes the awaiter from the event loop, not from inside the dialog's signal or destructor.
void answerLater(DialogAnswer answer, std::optional<QString> chosen) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answer, chosen]() mutable {
            // A dialog that closes reports twice, by finished and then by destroyed. The queue
            // keeps that order, so the chosen path completes the answer and the later empty one is
            // dropped.
            if (!answer.isCompleted())
                answer.complete(chosen);
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> awaitDialog(QFileDialog* dialog) {
    DialogAnswer answer;
    QObject::connect(dialog, &QDialog::finished, [dialog, answer](int result) {
        std::optional<QString> chosen;
        if (result == QDialog::Accepted) {
            const QStringList files = dialog->selectedFiles();
            if (!files.isEmpty())
                chosen = files.first();
        }
        answerLater(answer, chosen);
    });
    // Covers a dialog destroyed before it has finished, for example along with its parent window.
    QObject::connect(dialog, &QObject::destroyed, [answer] { answerLater(answer, std::nullopt); });
    dialog->open();
    auto future = answer.future();
    co_return co_await std::move(future);
}

}  // namespace

QtFileDialogs::QtFileDialogs(std::function<QWidget*()> parent) : _parent(std::move(parent)) {}

QFileDialog* QtFileDialogs::makeDialog(const QString& directory) const {
    // The parent is asked for anew each time, so it can differ between dialogs.
    auto* dialog = new QFileDialog(_parent ? _parent() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDirectory(directory);
    return dialog;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QString directory, QString nameFilter) {
    QFileDialog* dialog = makeDialog(directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    // QCoro starts a task at once, so this call already opens the dialog; its options have to be
    // set before it.
    auto answer = awaitDialog(dialog);
    co_return co_await std::move(answer);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QString directory,
                                                            QString suggestedName) {
    QFileDialog* dialog = makeDialog(directory);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    auto answer = awaitDialog(dialog);
    co_return co_await std::move(answer);
}

}  // namespace ostrune
