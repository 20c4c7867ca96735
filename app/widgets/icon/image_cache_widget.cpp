/*
 * Shows a fallback view until a file stream delivers a path, then an image of that file. A new
 * address brings the fallback back, drops the old stream and starts another, and every delivery
 * replaces the single child view through setFile. The recorder runs when an address was downloaded
 * without an earlier copy.
 */
#include "widgets/icon/image_cache_widget.h"

#include <QUrl>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/common_print.h"
#include "common/string_extension.h"
#include "database/database.h"
#include "net/http_client.h"
#include "widgets/icon/common_image.h"
#include "widgets/icon/file_cache.h"

namespace ostrune {

void recordIconAddress(const QString& url) {
    // Icon addresses may carry tokens: only the scheme and host reach the log.
    commonPrint().log(QStringLiteral("The icon has been recorded: ") +
                      HttpUrl::safeText(QUrl(url)));
    detach(database().iconRecordsDao.putIfAbsent(url), QStringLiteral("record icon"));
}

ImageCacheWidget::ImageCacheWidget(QString url, FallbackBuilder fallback, FileCache* cache,
                                   Recorder recorder, QWidget* parent)
    : QWidget(parent),
      _url(std::move(url)),
      _fallback(std::move(fallback)),
      _cache(cache),
      _recorder(recorder ? std::move(recorder) : Recorder(recordIconAddress)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFile(std::nullopt);
    getImageFormCache();
}

ImageCacheWidget::~ImageCacheWidget() = default;

void ImageCacheWidget::setUrl(const QString& url) {
    if (url == _url)
        return;
    _url = url;
    getImageFormCache();
}

void ImageCacheWidget::getImageFormCache() {
    setFile(std::nullopt);
    // Dropping the handle cancels the old stream, so a late file of the previous address cannot
    // replace the view of the new one.
    _stream.reset();
    if (_url.isEmpty())
        return;
    FileCache& cache = _cache ? *_cache : cacheManager();
    // The file and recorder callbacks can run back to back with no cancel check between them; if a
    // fileChanged listener deletes the widget, this pointer becomes null and the recorder call is
    // skipped.
    QPointer<ImageCacheWidget> self(this);
    const QString url = _url;
    _stream = CacheManagerExt::getFileStreamV2(
        cache, url,
        [self, url] {
            if (self)
                self->_recorder(url);
        },
        [self](const QString& path) {
            if (self)
                self->setFile(path);
        });
}

void ImageCacheWidget::setFile(std::optional<QString> file) {
    // A delivery of the same path is a fresher copy of the file: it is read again.
    _file = std::move(file);
    delete _shown;
    if (_file) {
        _shown = new CommonImage(*_file, StringExtension::isSvg(_url),
                                 [fallback = _fallback](QWidget*) { return fallback(); });
    } else {
        _shown = _fallback();
    }
    layout()->addWidget(_shown);
    emit fileChanged();
}

}  // namespace ostrune
