/*
 * Reads the QR codes of an image file in steps that go from cheap to costly: file checks, image
 * dimensions, pixel decoding, then the decoder module. The blocking and the worker variant share
 * readQrCodesWith, so both apply the same limits and throw the same errors. An unusable image and
 * an unusable module raise different exception types.
 */
#include "platform/ui/zxing_qr_reader.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "common/app_module.h"
#include "common/worker_task.h"
#include "platform/ui/qr_decoder_module.h"

namespace ostrune {

namespace {

[[noreturn]] void failQrRead(const QString& path, const QString& reason) {
    throw QrReadError(
        (QStringLiteral("Cannot read the image ") + path + QStringLiteral(": ") + reason)
            .toStdString());
}

[[noreturn]] void failQrReaderUnavailable(const QString& reason) {
    throw QrReaderUnavailableError(
        (QStringLiteral("The QR reader is unavailable: ") + reason).toStdString());
}

// The decoder of the module, opened on first use (safe from any thread).
const QrDecoderModule& qrDecoderOf(AppModule& module) {
    try {
        return module.interfaceOf<QrDecoderModule>();
    } catch (const AppModuleError& e) {
        failQrReaderUnavailable(QString::fromUtf8(e.what()));
    }
}

QStringList readQrCodesWith(AppModule& module, const QString& imagePath) {
    const QFileInfo info(imagePath);
    if (!info.isFile())
        failQrRead(imagePath, QStringLiteral("no such file"));
    if (info.size() > ZxingQrReader::kMaxFileBytes)
        failQrRead(imagePath, QStringLiteral("larger than 32 MiB"));

    QImageReader reader(imagePath);
    // Asks for the dimensions before read() allocates the pixels, so an oversized image is refused
    // without being decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        failQrRead(imagePath, reader.errorString());
    // Widened before multiplying: 50000 x 50000 is 2.5 billion, which would overflow an int.
    if (static_cast<qint64>(size.width()) * size.height() > ZxingQrReader::kMaxPixels)
        failQrRead(imagePath, QStringLiteral("more than 40 million pixels"));
    QImage image = reader.read();
    if (image.isNull())
        failQrRead(imagePath, reader.errorString());
    // The decoder accepts no other format.
    image = image.convertToFormat(QImage::Format_Grayscale8);

    // Requested only now, so an image refused above does not cause the module to be opened.
    const QrDecoderModule& decoder = qrDecoderOf(module);
    QStringList texts;
    QString error;
    if (!decoder.decode(image, texts, error))
        failQrRead(imagePath, error);
    return texts;
}

}  // namespace

ZxingQrReader::ZxingQrReader(QString modulePath)
    : _module(std::make_shared<AppModule>(QStringLiteral(OSTRUNE_QR_MODULE_FILE),
                                          std::move(modulePath), OSTRUNE_QR_MODULE_ENTRY)) {}

ZxingQrReader::~ZxingQrReader() = default;

// The path is taken by value and copied into the worker's lambda, so the caller's string need not
// outlive the call.
QCoro::Task<QStringList> ZxingQrReader::readQrCodes(QString imagePath) {
    // The worker keeps the module's holder alive should the reader go first.
    auto read =
        runOnWorker([module = _module, imagePath] { return readQrCodesWith(*module, imagePath); });
    co_return co_await std::move(read);
}

// Runs on the calling thread, which waits for file access and decoding.
QStringList ZxingQrReader::readQrCodesNow(const QString& imagePath) const {
    return readQrCodesWith(*_module, imagePath);
}

}  // namespace ostrune
