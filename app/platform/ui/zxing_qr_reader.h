#pragma once

#include <QString>
#include <memory>

#include "platform/qr_reader.h"

namespace ostrune {

class AppModule;

// QR codes through ZXing, decoded on a worker. Images are outside input: the file and its
// pixel count are bounded here before anything reaches the decoder. The decoder is a module
// beside the application, opened on the first read, so a start never maps its library.
class ZxingQrReader final : public QrReader {
public:
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;

    // modulePath: the decoding module to open; empty looks for it beside the application.
    explicit ZxingQrReader(QString modulePath = {});
    ~ZxingQrReader() override;

    // Throws QrReaderUnavailableError when the decoding module cannot be opened.
    QCoro::Task<QStringList> readQrCodes(QString imagePath) override;
    // The same, blocking.
    QStringList readQrCodesNow(const QString& imagePath) const;

private:
    std::shared_ptr<AppModule> _module;
};

}  // namespace ostrune
