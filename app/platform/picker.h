#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "platform/file_dialogs.h"
#include "platform/qr_reader.h"

namespace ostrune {

struct PickedFile {
    QString name;
    QString path;
    std::optional<QByteArray> bytes;
    bool operator==(const PickedFile&) const = default;
};

// File picking: open and save dialogs starting in the downloads folder, and reading a
// subscription URL from a QR-code image.
class Picker {
public:
    // A picked file read into memory may be at most this large.
    static constexpr qint64 kMaxPickedBytes = 64 * 1024 * 1024;

    Picker(std::shared_ptr<FileDialogs> dialogs, std::shared_ptr<QrReader> qrReader);

    QCoro::Task<std::optional<PickedFile>> pickerFile(bool withData = true);
    // Saves a prepared file: copies it to the chosen path, replacing a file there. The source
    // is deleted whatever the outcome, unless it is the chosen file itself.
    QCoro::Task<std::optional<QString>> saveFileWithPath(QString fileName, QString path);
    QCoro::Task<std::optional<QString>> saveFile(QString fileName, QByteArray bytes);
    // The URL of the first QR code of a picked image; none when no image was picked. Fails
    // with the localised "Please upload a valid QR code" when there is no code or its text is
    // no URL.
    QCoro::Task<std::optional<QString>> pickerConfigQRCode();

private:
    std::shared_ptr<FileDialogs> _dialogs;
    std::shared_ptr<QrReader> _qrReader;
};

// The process's instance, which the host installs; using it before fails.
Picker& picker();
// Installs the process's instance (nullptr removes it). The caller keeps ownership.
void setPicker(Picker* service);

}  // namespace ostrune
