#pragma once

// What the QR decoding module and the application share. The module links only Qt and its
// decoding library, so that library is mapped only once a picture is read.

#include <QImage>
#include <QString>
#include <QStringList>

namespace ostrune {

class QrDecoderModule {
public:
    // Raised with every change to this class, so a module of another build is refused.
    static constexpr int kInterfaceVersion = 1;

    // The texts of the valid QR codes in an 8-bit grayscale image, in the decoder's order. On a
    // failure of the decoder itself, false with error set. Never throws.
    virtual bool decode(const QImage& grayscale, QStringList& texts, QString& error) const = 0;

protected:
    ~QrDecoderModule() = default;
};

}  // namespace ostrune

// The module's one entry point: its decoder, which lives as long as the process, or null when
// the module was built for another interface version.
#define OSTRUNE_QR_MODULE_ENTRY "ostrune_qr_module"
#define OSTRUNE_QR_MODULE_FILE "ostrune_qr_module.so"
