/*
 * Follows an icon from its text to the pixels shown: a text becomes the default icon, an image
 * decoded from memory or an address that the file cache downloads. Downloads come from a local
 * server whose request count tells whether a file was fetched or reused, and the cache writes into
 * a temporary home. A view's stream delivers a cached copy first and a fresh one after it where
 * needed, then finishes, so the tests wait for the end of the stream before looking at the file.
 * The recorder notes addresses that were downloaded without an earlier copy.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "loopback_http_server.h"
#include "net/http_client.h"
#include "net/network_http_client.h"
#include "run_task.h"
#include "temp_home.h"
#include "test_images.h"
#include "wait_until.h"
#include "widgets/icon/common_image.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/icon/file_cache.h"
#include "widgets/icon/image_cache_widget.h"

namespace ostrune {
namespace {

using test::CannedReply;
using test::LoopbackHttpServer;
using test::runTask;
using test::waitUntil;

using test::pngOf;

// The colour at the centre of what the widget shows.
QRgb centreOf(QWidget& widget) {
    // Grabbing renders the widget even though it was never shown. The centre is taken from the
    // image's own size, which may differ from the widget's on a scaled display.
    const QImage image = widget.grab().toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// The order of members matters: the cache takes its folder from the home and refers to the client,
// so both come before it and outlive it.
struct IconCacheTest : ::testing::Test {
    test::TempHome home;
    LoopbackHttpServer server;
    NetworkHttpClient client;
    FileCache cache{home.file("icons"), client};
    QStringList recorded;
    ImageCacheWidget::Recorder recorder = [this](const QString& url) { recorded << url; };

    // The view has no parent and belongs to the caller. It is given a size here so that grabbing
    // it yields pixels to sample.
    std::unique_ptr<CommonTargetIcon> icon(const QString& text) {
        auto view = std::make_unique<CommonTargetIcon>(text, &cache, recorder);
        view->resize(24, 24);
        return view;
    }
    // Gives null when the content is something else, as for the default icon or an image held in
    // memory.
    static ImageCacheWidget* cacheView(CommonTargetIcon& icon) {
        return qobject_cast<ImageCacheWidget*>(icon.content());
    }
    // Tolerates a missing view or stream by answering false, so it can be polled at any moment.
    static bool streamDone(CommonTargetIcon& icon) {
        auto* view = cacheView(icon);
        return view && view->stream() && view->stream()->isFinished();
    }
};

TEST_F(IconCacheTest, TextGivesDefaultImageOrAddress) {
    const QString good = "data:image/png;base64," + QString::fromLatin1(pngOf(Qt::red).toBase64());
    struct Case {
        QString text;
        CommonTargetIcon::Kind kind;
    } cases[] = {
        {"", CommonTargetIcon::Kind::defaultIcon},
        {good, CommonTargetIcon::Kind::memoryImage},
        // Valid Base64 that is no image.
        {"data:image/png;base64,aGVsbG8gd29ybGQ=", CommonTargetIcon::Kind::defaultIcon},
        // Nothing after the marker: not data, so an address the cache cannot fetch.
        {"base64,", CommonTargetIcon::Kind::address},
    };
    for (const Case& c : cases) {
        auto view = icon(c.text);
        EXPECT_EQ(view->kind(), c.kind) << c.text.left(40).toStdString();
        if (c.kind == CommonTargetIcon::Kind::memoryImage)
            EXPECT_EQ(centreOf(*view), qRgb(255, 0, 0));
        // An address goes through the cache even when it cannot be fetched, so the test waits for
        // the stream to end and then expects no file.
        if (c.kind == CommonTargetIcon::Kind::address) {
            ASSERT_TRUE(waitUntil([&] { return streamDone(*view); }));
            EXPECT_FALSE(cacheView(*view)->file());
        }
    }
    // None of the four texts may cause a request to the server, and nothing counts as downloaded.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(IconCacheTest, FirstDownloadIsRecordedAndCachedCopyIsNotFetchedAgain) {
    server.answer({.body = pngOf(Qt::green)});
    const QString url = server.url("/a.png?token=secret");
    {
        // The view is destroyed at the end of this block, so the second view below must get its
        // file from the cache.
        auto view = icon(url);
        ASSERT_TRUE(waitUntil([&] { return streamDone(*view); }));
        ASSERT_TRUE(cacheView(*view)->file());
        EXPECT_EQ(centreOf(*view), qRgb(0, 255, 0));
        EXPECT_EQ(recorded, QStringList{url});
        // The file name is a hash, never the address.
        EXPECT_EQ(QFileInfo(*cacheView(*view)->file()).fileName(), FileCache::fileNameFor(url));
        EXPECT_FALSE(cacheView(*view)->file()->contains("secret"));
    }
    auto again = icon(url);
    ASSERT_TRUE(waitUntil([&] { return streamDone(*again); }));
    EXPECT_TRUE(cacheView(*again)->file());
    // Still one request and one recorded address after two views: the second was served without a
    // download.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(recorded.size(), 1);
}

TEST_F(IconCacheTest, OneDownloadPerAddressAtATime) {
    // The reply is held back for 200 ms so that the first download is still running when the
    // second view asks for the same address.
    server.answer({.body = pngOf(Qt::green), .delayMs = 200});
    const QString url = server.url("/shared.png");
    auto first = icon(url);
    auto second = icon(url);
    ASSERT_TRUE(waitUntil([&] { return streamDone(*first) && streamDone(*second); }));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(cacheView(*first)->file(), cacheView(*second)->file());
    ASSERT_TRUE(cacheView(*second)->file());
}

TEST_F(IconCacheTest, ExpiredCopyShowsFirstThenTheDownloadReplacesIt) {
    int served = 0;
    server.setHandler([&](const test::SeenRequest&) {
        ++served;
        // A max-age of 0 makes a copy expire as soon as it is stored. The first reply is red and
        // later ones are blue, so the colour tells which download is on screen.
        return CannedReply{.headers = {{"Cache-Control", "public, max-age=0"}},
                           .body = pngOf(served == 1 ? Qt::red : Qt::blue)};
    });
    const QString url = server.url("/icon.png");
    // Fills the cache without a view, so the recorder is not involved and the view created next
    // already finds a copy.
    auto first = runTask(cache.downloadFile(url));
    ASSERT_TRUE(QFileInfo(first.path).isFile());

    auto view = icon(url);
    QList<QRgb> shown;
    // Samples the centre at each change of file. Two changes are expected, first the old red copy
    // and then the blue download.
    QObject::connect(cacheView(*view), &ImageCacheWidget::fileChanged,
                     [&] { shown << centreOf(*view); });
    ASSERT_TRUE(waitUntil([&] { return streamDone(*view); }));
    EXPECT_EQ(shown, (QList<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    EXPECT_EQ(served, 2);
    // It had a copy, so the address is not recorded again.
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(IconCacheTest, FailedOrRefusedDownloadsDeliverNothing) {
    server.answer({.status = 404});
    // The three fail in different ways: the server answers 404 to the first, while the other two
    // have schemes the client does not fetch. Hence the single request counted below.
    const QString addresses[] = {server.url("/missing.png"), "ftp://127.0.0.1/a.png",
                                 "file:///etc/passwd"};
    for (const QString& url : addresses) {
        auto view = icon(url);
        ASSERT_TRUE(waitUntil([&] { return streamDone(*view); })) << url.toStdString();
        EXPECT_FALSE(cacheView(*view)->file()) << url.toStdString();
    }
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(recorded.isEmpty());
    // Asked directly, the cache reports the refusal as an exception; the view above merely ended
    // its stream without a file.
    EXPECT_THROW(runTask(cache.downloadFile("file:///etc/passwd")), HttpError);
}

TEST_F(IconCacheTest, ChangingTheAddressMidDownloadIgnoresTheOldDelivery) {
    server.setHandler([&](const test::SeenRequest& seen) {
        // Only the first address is slow, so the second one can deliver while the first is still
        // on its way.
        return CannedReply{.body = pngOf(Qt::red), .delayMs = seen.target == "/slow.png" ? 300 : 0};
    });
    auto view = icon(server.url("/slow.png"));
    ImageCacheWidget* cached = cacheView(*view);
    // Waits until the server has seen the request, so the address really changes during a download
    // and not before it.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    cached->setUrl(server.url("/other.svg"));
    EXPECT_FALSE(cached->file());
    ASSERT_TRUE(waitUntil([&] { return cached->stream()->isFinished(); }));
    // The other address delivered a file that is no SVG: the default icon stands in.
    ASSERT_TRUE(cached->file());
    const QString other = *cached->file();
    EXPECT_EQ(QFileInfo(other).fileName(), FileCache::fileNameFor(server.url("/other.svg")));
    // The slow download completes into the cache, and the view does not take it.
    ASSERT_TRUE(
        waitUntil([&] { return cache.downloadCount() == 2 && server.requests().size() == 2; }));
    // The slow file is now in the cache, so its delivery has taken place; only then does the
    // unchanged file below show that the view ignored it.
    ASSERT_TRUE(waitUntil(
        [&] { return runTask(cache.getFileFromCache(server.url("/slow.png"))).has_value(); }));
    EXPECT_EQ(cached->file(), other);
}

TEST_F(IconCacheTest, ImagesDeclaringHugeDimensionsAreRefused) {
    // The header declares 40000 by 40000 pixels but only 64 bytes follow, so the declared size
    // alone is what matters here.
    QByteArray huge = "P6\n40000 40000\n255\n";
    huge.append(QByteArray(64, '\x7f'));
    EXPECT_TRUE(decodeBoundedImage(huge).isNull());
    // Two by two pixels at three bytes each need exactly the 12 bytes appended, which makes this a
    // complete image that must decode.
    QByteArray small = "P6\n2 2\n255\n";
    small.append(QByteArray(12, '\x7f'));
    EXPECT_FALSE(decodeBoundedImage(small).isNull());

    server.answer({.body = huge});
    auto view = icon(server.url("/huge.png"));
    ASSERT_TRUE(waitUntil([&] { return streamDone(*view); }));
    // The download itself succeeds, because the cache stores the bytes as a file; the refusal
    // comes later, when the image widget tries to decode them.
    ASSERT_TRUE(cacheView(*view)->file());
    auto* image = cacheView(*view)->findChild<CommonImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasError());
}

}  // namespace
}  // namespace ostrune
