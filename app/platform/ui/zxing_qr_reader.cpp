#include "platform/ui/zxing_qr_reader.h"

// Texts as UTF-8 std::string, the library's coming form.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "common/worker_task.h"

namespace ostrune {

namespace {

[[noreturn]] void failQrRead(const QString& path, const QString& reason) {
    throw QrReadError(
        (QStringLiteral("Cannot read the image ") + path + QStringLiteral(": ") + reason)
            .toStdString());
}

}  // namespace

QCoro::Task<QStringList> ZxingQrReader::readQrCodes(QString imagePath) {
    auto read = runOnWorker([imagePath] { return readQrCodesNow(imagePath); });
    co_return co_await std::move(read);
}

QStringList ZxingQrReader::readQrCodesNow(const QString& imagePath) {
    const QFileInfo info(imagePath);
    if (!info.isFile())
        failQrRead(imagePath, QStringLiteral("no such file"));
    if (info.size() > kMaxFileBytes)
        failQrRead(imagePath, QStringLiteral("larger than 32 MiB"));

    QImageReader reader(imagePath);
    const QSize size = reader.size();
    if (!size.isValid())
        failQrRead(imagePath, reader.errorString());
    if (static_cast<qint64>(size.width()) * size.height() > kMaxPixels)
        failQrRead(imagePath, QStringLiteral("more than 40 million pixels"));
    QImage image = reader.read();
    if (image.isNull())
        failQrRead(imagePath, reader.errorString());
    image = image.convertToFormat(QImage::Format_Grayscale8);

    const ZXing::ImageView view(image.constBits(), image.width(), image.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    }
    return texts;
}

}  // namespace ostrune
