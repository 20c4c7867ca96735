#pragma once

#include "platform/qr_reader.h"

namespace ostrune {

// QR codes through ZXing, decoded on a worker. Images are outside input: the file and its
// pixel count are bounded before anything is decoded.
class ZxingQrReader final : public QrReader {
public:
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
    static constexpr qint64 kMaxPixels = 40'000'000;

    QCoro::Task<QStringList> readQrCodes(QString imagePath) override;
    // The same, blocking.
    static QStringList readQrCodesNow(const QString& imagePath);
};

}  // namespace ostrune
