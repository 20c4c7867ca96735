/*
 * Lets the user choose files through the dialogs and reads, copies or writes them, with the file
 * work of picking and saving done on a worker. The methods return none when the dialog gives no
 * path, and report failures as exceptions. saveFileWithPath also uses up its source file. The one
 * picker is installed by pointer and not owned here.
 */
#include "platform/picker.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <stdexcept>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/file_ext.h"
#include "common/string_extension.h"
#include "common/worker_task.h"
#include "l10n/app_localizations.h"

namespace ostrune {

namespace {

const QString kQrImageFilter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)");

QByteArray readPickedBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(("Reading failed: " + path + ": " + file.errorString()).toStdString());
    // Read one byte beyond the limit: a device or a growing file has no reliable size.
    const QByteArray bytes = file.read(Picker::kMaxPickedBytes + 1);
    // A failed read can return an empty array just as an empty file does; only the error state
    // tells them apart.
    if (file.error() != QFileDevice::NoError)
        throw FileError(("Reading failed: " + path + ": " + file.errorString()).toStdString());
    // A file of exactly kMaxPickedBytes passes; the one extra byte asked for above is what reveals
    // a longer one.
    if (bytes.size() > Picker::kMaxPickedBytes) {
        throw FileError(
            (path + QStringLiteral(" is too large to open (more than 64 MiB)")).toStdString());
    }
    return bytes;
}

// Canonical paths see through links and relative parts. A missing file has an empty one, so two
// missing files do not count as the same.
bool isSameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

Picker::Picker(std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<QrReader> qrReader)
    : _dialogs(std::move(dialogs)), _qrReader(std::move(qrReader)) {}

QCoro::Task<std::optional<PickedFile>> Picker::pickerFile(bool withData) {
    auto dialog = _dialogs->openFile(appPath().downloadDirPath(), QString());
    const std::optional<QString> path = co_await std::move(dialog);
    if (!path)
        co_return std::nullopt;
    // Bytes stay none unless asked for, so an empty file read with data differs from a file that
    // was not read.
    PickedFile file{QFileInfo(*path).fileName(), *path, std::nullopt};
    if (withData) {
        auto read = runOnWorker([p = *path] { return readPickedBytes(p); });
        file.bytes = co_await std::move(read);
    }
    co_return file;
}

// Moves the file at path to the chosen place, in effect: copy, then delete the source. The source
// is deleted after a copy, a cancelled dialog or a failure, and kept only when the user chose that
// very file.
QCoro::Task<std::optional<QString>> Picker::saveFileWithPath(QString fileName, QString path) {
    if (!QFileInfo::exists(path))
        FileExt::safeWriteAsBytes(path, QByteArray());
    std::optional<QString> chosen;
    // Held back until the source is deleted, then rethrown. The first error wins, so a failed
    // delete does not hide a failed copy.
    std::exception_ptr error;
    try {
        auto dialog = _dialogs->saveFile(appPath().downloadDirPath(), fileName);
        chosen = co_await std::move(dialog);
        // Copying a file onto itself and then deleting the source would lose it.
        if (chosen && !isSameFile(*chosen, path)) {
            auto copy = runOnWorker([from = path, to = *chosen] { FileExt::safeCopy(from, to); });
            co_await std::move(copy);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!chosen || !isSameFile(*chosen, path)) {
        try {
            FileSystemEntityExt::safeDelete(path);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes) {
    auto dialog = _dialogs->saveFile(appPath().downloadDirPath(), fileName);
    const std::optional<QString> chosen = co_await std::move(dialog);
    if (!chosen)
        co_return std::nullopt;
    // The lambda has its own copy of path and bytes, as it runs on another thread.
    auto write = runOnWorker([to = *chosen, bytes] { FileExt::safeWriteAsBytes(to, bytes); });
    co_await std::move(write);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> Picker::pickerConfigQRCode() {
    auto dialog = _dialogs->openFile(appPath().downloadDirPath(), kQrImageFilter);
    const std::optional<QString> path = co_await std::move(dialog);
    if (!path)
        co_return std::nullopt;
    // Stays empty when reading fails, so an unreadable image ends in the same exception as one
    // without a code.
    QStringList texts;
    try {
        auto read = _qrReader->readQrCodes(*path);
        texts = co_await std::move(read);
    } catch (const QrReadError& e) {
        // An unreadable image holds no code the user could mean.
        commonPrint().log(QStringLiteral("pickerConfigQRCode: ") + QString::fromUtf8(e.what()),
                          LogLevel::warning);
    }
    // Only the first code counts: if it is no URL the call throws, even when a later one is.
    if (!texts.isEmpty() && StringExtension::isUrl(texts.first()))
        co_return texts.first();
    throw std::runtime_error(AppLocalizations().pleaseUploadValidQrcode().toStdString());
}

namespace {
// Not owned; the installer has to clear it with setPicker(nullptr) before the picker goes away.
Picker* installedPicker = nullptr;
}  // namespace

Picker& picker() {
    if (!installedPicker)
        throw std::logic_error("The file picker is used before the host installed it");
    return *installedPicker;
}

void setPicker(Picker* service) {
    installedPicker = service;
}

}  // namespace ostrune
