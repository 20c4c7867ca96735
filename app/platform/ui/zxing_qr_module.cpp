// The QR decoding module: ZXing behind the small interface the application opens on first use.

// Texts as UTF-8 std::string, the library's coming form.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <exception>

#include "platform/ui/qr_decoder_module.h"

namespace {

// Keeps no state between calls, so one shared instance serves the whole process.
class ZxingQrDecoder final : public ostrune::QrDecoderModule {
public:
    bool decode(const QImage& grayscale, QStringList& texts, QString& error) const override {
        if (grayscale.format() != QImage::Format_Grayscale8 || grayscale.isNull()) {
            error = QStringLiteral("the decoder takes only 8-bit grayscale images");
            return false;
        }
        try {
            // The view points into the image's pixels without copying them. The row stride is
            // passed because QImage pads rows to 4 bytes: a width of 101 takes 104.
            const ZXing::ImageView view(grayscale.constBits(), grayscale.width(),
                                        grayscale.height(), ZXing::ImageFormat::Lum,
                                        static_cast<int>(grayscale.bytesPerLine()));
            ZXing::DecodeHints hints;
            hints.setFormats(ZXing::BarcodeFormat::QRCode);
            QStringList found;
            for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
                if (result.isValid())
                    found.append(QString::fromStdString(result.text()));
            }
            // Assigned only on success, so a failure leaves the caller's list untouched. An image
            // without a QR code succeeds with an empty list.
            texts = std::move(found);
            return true;
        } catch (const std::exception& e) {
            // Exceptions end here as an error text and a false result; none leaves the module
            // through this call.
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("the decoder failed");
        }
        return false;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ostrune::QrDecoderModule* ostrune_qr_module(
    int interfaceVersion) {
    // A host built for another interface version gets null instead of an object whose virtual
    // calls might not match.
    if (interfaceVersion != ostrune::QrDecoderModule::kInterfaceVersion)
        return nullptr;
    static const ZxingQrDecoder decoder;
    return &decoder;
}
