#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace ostrune {

class QrReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader itself cannot run (its decoder is missing or broken): no fault of the image.
class QrReaderUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the QR codes of an image file.
class QrReader {
public:
    virtual ~QrReader() = default;
    // The texts of the QR codes found, in the reader's order; empty when there is none. Throws
    // QrReadError when the file is no image it can read, QrReaderUnavailableError when the
    // reader cannot run at all.
    virtual QCoro::Task<QStringList> readQrCodes(QString imagePath) = 0;
};

}  // namespace ostrune
