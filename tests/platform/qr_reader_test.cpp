/*
 * Makes images in a temporary home, feeds them to the QR reader, and compares the decoded texts or
 * the kind of error. The same reader is then placed behind a picker whose file dialog answers with
 * a prepared path, which shows how reader results and errors reach the picker's caller. Two error
 * types are kept apart throughout: one for a file that cannot be read as an image, one for a
 * decoder module that cannot be loaded.
 */
#include <gtest/gtest.h>

// Texts as UTF-8 std::string, the library's coming form.
#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>

#include "common/app_path.h"
#include "fake_file_dialogs.h"
#include "platform/picker.h"
#include "platform/ui/zxing_qr_reader.h"
#include "print.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_files.h"
#include "test_paths.h"

using namespace ostrune;
using test::runTask;

namespace {

struct QrReaderTest : ::testing::Test {
    test::TempHome home;
    ZxingQrReader reader{test::qrModule()};

    // A PNG holding one QR code of text, made here with the library's writer.
    QString codeImage(const QString& name, const std::string& text) {
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                            .setEncoding(ZXing::CharacterSet::UTF8)
                                            .setMargin(4)
                                            .encode(text, 240, 240);
        QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < matrix.height(); ++y) {
            // A set module of the matrix becomes a black pixel and any other a white one, giving
            // the decoder full contrast.
            for (int x = 0; x < matrix.width(); ++x)
                image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
        const QString path = home.file(name);
        // A failed save is reported here, so a later read error is not mistaken for a fault of the
        // reader.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // One bit per pixel and a single value throughout compress very well, so even huge dimensions
    // give a small file.
    QString blankImage(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_Mono);
        image.fill(1);
        const QString path = home.file(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(QrReaderTest, ReadsTheTextOfQrCodes) {
    const std::string url = "https://sub.example/api/v1/client?token=0123456789abcdef&flag=meta";
    EXPECT_EQ(reader.readQrCodesNow(codeImage("url.png", url)),
              QStringList{QString::fromStdString(url)});
    EXPECT_EQ(reader.readQrCodesNow(codeImage("words.png", "plain words, 中文")),
              QStringList{"plain words, 中文"});
    // An image without a code is a normal result, an empty list, and no error.
    EXPECT_EQ(reader.readQrCodesNow(blankImage("blank.png", 200, 200)), QStringList{});
}

TEST_F(QrReaderTest, RefusesWhatIsNoReadableImage) {
    const QString text = home.file("notes.png");
    test::writeFile(text, "not an image at all");
    // 8000 by 6000 is 48 million pixels, above the limit of 40 million that the message below
    // names.
    const QString huge = blankImage("huge.png", 8000, 6000);
    // If the file were over the byte limit, the refusal could come from its size and the pixel
    // limit would go untested.
    ASSERT_LT(QFileInfo(huge).size(), ZxingQrReader::kMaxFileBytes) << "small on disk";
    for (const QString& path : {text, huge, home.file("missing.png")}) {
        EXPECT_THROW(reader.readQrCodesNow(path), QrReadError) << path.toStdString();
    }
    // The loop above already fails when nothing is thrown, so this block only needs to check the
    // wording.
    try {
        reader.readQrCodesNow(huge);
    } catch (const QrReadError& e) {
        EXPECT_TRUE(QString(e.what()).contains("more than 40 million pixels")) << e.what();
    }
}

TEST_F(QrReaderTest, PickerGivesTheUrlOfAPickedImage) {
    AppPath paths{AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()}};
    setAppPath(&paths);
    auto dialogs = std::make_shared<test::FakeFileDialogs>();
    Picker picker(dialogs, std::make_shared<ZxingQrReader>(test::qrModule()));

    dialogs->answers = {codeImage("a.png", "https://sub.example/s?token=1")};
    EXPECT_EQ(runTask(picker.pickerConfigQRCode()), "https://sub.example/s?token=1");

    // The first image decodes well but its text is no URL, the second holds no code at all. The
    // picker answers both with the same message.
    for (const QString& image :
         {codeImage("b.png", "just some words"), blankImage("c.png", 64, 64)}) {
        dialogs->answers = {image};
        try {
            runTask(picker.pickerConfigQRCode());
            ADD_FAILURE() << image.toStdString() << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Please upload a valid QR code");
        }
    }
    // The installed pointer refers to a local object, so it is taken back before that object goes
    // out of scope.
    setAppPath(nullptr);
}

// Without its decoding module the reader says so on the read itself, also through the picker,
// where it is no invalid image; files are still checked first.
TEST_F(QrReaderTest, AMissingOrWrongDecoderModuleIsAClearErrorOfTheRead) {
    const QString code = codeImage("code.png", "https://sub.example/s?token=1");
    // One path has no file behind it; the other is a module built for a different purpose, so it
    // exists but is no QR decoder.
    for (const QString& module :
         {home.file("missing/ostrune_qr_module.so"), test::keychainModule()}) {
        ZxingQrReader unavailable(module);
        // The image is missing as well as the decoder, and the image error wins, which proves that
        // the file check comes first.
        EXPECT_THROW(unavailable.readQrCodesNow(home.file("missing.png")), QrReadError);
        try {
            runTask(unavailable.readQrCodes(code));
            ADD_FAILURE() << module.toStdString() << " read the code";
        } catch (const QrReaderUnavailableError& e) {
            const QString what = QString::fromUtf8(e.what());
            EXPECT_TRUE(what.startsWith("The QR reader is unavailable: Cannot load the module"))
                << e.what();
            // The message has to name the path that was tried, so a user can tell which module is
            // at fault.
            EXPECT_TRUE(what.contains(module)) << e.what();
        }

        AppPath paths{AppDirs{home.path(), home.path(), home.path(), home.path(), home.path()}};
        setAppPath(&paths);
        auto dialogs = std::make_shared<test::FakeFileDialogs>();
        Picker picker(dialogs, std::make_shared<ZxingQrReader>(module));
        dialogs->answers = {code};
        // The picker must let this error through as it is; turning it into the invalid-image
        // message would blame the user's picture.
        EXPECT_THROW(runTask(picker.pickerConfigQRCode()), QrReaderUnavailableError);
        setAppPath(nullptr);
    }
}

}  // namespace
