/*
 * Serves web files from a folder on disk, with an SQL index beside them that gives each address
 * its hashed file name and expiry. A stream looks in the index first and hands over the copy it
 * finds; when there is none or it has expired, a download writes the file, then the index row, and
 * the stream delivers again. Callers asking for an address already being downloaded share that
 * request. The stream's coroutine and its handle share a small state object, through which the
 * handle silences deliveries.
 */
#include "widgets/icon/file_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

#include "database/connection.h"
#include "database/session.h"
#include "net/http_client.h"

namespace ostrune {

// Hands the coroutine the stream's private state as a shared pointer, so the state outlives a
// handle dropped while a download is still running.
class FileStreamAccess {
public:
    static std::shared_ptr<FileStream::State> state(FileStream& stream) { return stream._state; }
};

namespace {

FileCache* gIconFileCache = nullptr;

constexpr std::string_view kCreateIndex =
    "CREATE TABLE IF NOT EXISTS cache_objects (url TEXT PRIMARY KEY NOT NULL, "
    "file TEXT NOT NULL, fetched_at INTEGER NOT NULL, valid_till INTEGER NOT NULL)";

// The max-age of a Cache-Control header, when it gives one.
std::optional<qint64> maxAgeSeconds(const HttpResponse& response) {
    std::optional<QString> header;
    try {
        header = response.header("cache-control");
    } catch (const HttpError&) {
        return std::nullopt;
    }
    if (!header)
        return std::nullopt;
    // At most ten digits are captured, so the number fits a qint64: "public, max-age=600" gives
    // 600.
    static const QRegularExpression maxAge(
        QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*(\\d{1,10})"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = maxAge.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

// The arguments are taken by value because the coroutine must own them across its waits. The cache
// is a bare pointer, so it has to outlive the running stream.
QCoro::Task<> runFileStream(FileCache* cache, QString url, std::function<void()> onRecorded,
                            std::function<void(const QString&)> onFile,
                            std::shared_ptr<FileStream::State> state) {
    // Marks the stream closed however the coroutine leaves.
    struct Finish {
        FileStream::State* s;
        ~Finish() { s->finished = true; }
    } finish{state.get()};
    std::optional<CachedFile> cached;
    try {
        auto lookup = cache->getFileFromCache(url);
        cached = co_await std::move(lookup);
    } catch (const std::exception&) {
        cached.reset();
    }
    // The handle may have been dropped during the wait, so the flag is read again after each one,
    // before a callback runs.
    if (state->cancelled)
        co_return;
    // An expired copy is delivered too: it can be shown while the download runs, and it remains
    // the last delivery if that fails.
    if (cached)
        onFile(cached->path);
    if (cached && cached->validTill > scheduler().now())
        co_return;
    std::optional<CachedFile> fresh;
    try {
        auto download = cache->downloadFile(url);
        fresh = co_await std::move(download);
    } catch (const std::exception&) {
        fresh.reset();
    }
    if (state->cancelled || !fresh)
        co_return;
    onFile(fresh->path);
    if (!cached && onRecorded)
        onRecorded();
}

}  // namespace

FileCache::FileCache(QString folder, HttpClient& client, Duration timeout, qint64 maxBytes)
    : _folder(std::move(folder)), _client(client), _timeout(timeout), _maxBytes(maxBytes) {
    QDir().mkpath(_folder);
    const QString indexPath = QDir(_folder).filePath(QStringLiteral("index.db"));
    _index = Connection::create([indexPath] { return indexPath; });
}

FileCache::~FileCache() = default;

QString FileCache::fileNameFor(const QString& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<CachedFile>> FileCache::getFileFromCache(QString url) {
    struct Row {
        QString file;
        qint64 validTill = 0;
    };
    auto lookup = _index->run([url](Session& session) -> std::optional<Row> {
        // Creating the table on each use spares a set-up step: a lookup in a new index finds no
        // row instead of failing.
        session.execute(kCreateIndex);
        std::optional<Row> found;
        const SqlValue args[] = {url};
        session.query(
            "SELECT file, valid_till FROM cache_objects WHERE url = ?", args,
            [&](const RowReader& row) {
                const SqlValue file = row.value(0);
                const SqlValue till = row.value(1);
                if (std::holds_alternative<QString>(file) && std::holds_alternative<qint64>(till))
                    found = Row{std::get<QString>(file), std::get<qint64>(till)};
            });
        return found;
    });
    const std::optional<Row> row = co_await std::move(lookup);
    // Only our own hashed names are trusted: an index entry must not point outside the folder.
    if (!row || row->file != fileNameFor(url))
        co_return std::nullopt;
    const QString path = QDir(_folder).filePath(row->file);
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    co_return CachedFile{path, QDateTime::fromMSecsSinceEpoch(row->validTill)};
}

QCoro::Task<CachedFile> FileCache::downloadFile(QString url) {
    if (auto running = _running.constFind(url); running != _running.cend()) {
        auto joined = running->future();
        co_return co_await std::move(joined);
    }
    Completer<CachedFile> done;
    // Entered before the fetch first waits, so a caller arriving meanwhile finds it and joins.
    _running.insert(url, done);
    try {
        auto fetching = fetch(url);
        CachedFile file = co_await std::move(fetching);
        // The entry goes before the waiters are told, so one that asks again at once starts a new
        // download instead of joining the finished one.
        _running.remove(url);
        done.complete(file);
        co_return file;
    } catch (...) {
        _running.remove(url);
        done.completeError(std::current_exception());
        throw;
    }
}

QCoro::Task<CachedFile> FileCache::fetch(QString url) {
    const QUrl address(url, QUrl::StrictMode);
    HttpUrl::checkDownloadUrl(address);
    ++_downloads;
    HttpRequestOptions options;
    options.timeout = _timeout;
    options.maxBytes = _maxBytes;
    auto request = _client.get(address, options);
    const HttpResponse response = co_await std::move(request);

    const QString name = fileNameFor(url);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an earlier copy intact.
    QSaveFile out(QDir(_folder).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() ||
        !out.commit())
        throw std::runtime_error("The icon file could not be written");

    const QDateTime fetchedAt = scheduler().now();
    // A max-age of 0 is kept, not replaced by the default: the copy expires at the moment of its
    // fetch, so the next stream delivers it and downloads again.
    const qint64 validSeconds = maxAgeSeconds(response).value_or(
        std::chrono::duration_cast<std::chrono::seconds>(kIconDefaultValidity).count());
    const QDateTime validTill = fetchedAt.addSecs(validSeconds);
    // The row is stored after the file is in place; the other way round, a failed write would
    // leave a fresh expiry on a missing or old file.
    auto store = _index->run([url, name, fetchedAt, validTill](Session& session) {
        session.execute(kCreateIndex);
        const SqlValue args[] = {url, name, fetchedAt.toMSecsSinceEpoch(),
                                 validTill.toMSecsSinceEpoch()};
        session.execute(
            "INSERT OR REPLACE INTO cache_objects (url, file, fetched_at, valid_till) "
            "VALUES (?, ?, ?, ?)",
            args);
    });
    co_await std::move(store);
    co_return CachedFile{out.fileName(), validTill};
}

FileCache& cacheManager() {
    if (!gIconFileCache)
        throw std::logic_error("The icon file cache is not installed");
    return *gIconFileCache;
}

void setCacheManager(FileCache* cache) {
    gIconFileCache = cache;
}

std::unique_ptr<FileStream> CacheManagerExt::getFileStreamV2(
    FileCache& cache, const QString& url, std::function<void()> onRecorded,
    std::function<void(const QString& path)> onFile) {
    auto stream = std::make_unique<FileStream>();
    // The coroutine runs detached, and dropping the returned handle only sets a flag: the
    // callbacks stop, but a download already under way still finishes and fills the cache.
    detach(runFileStream(&cache, url, std::move(onRecorded), std::move(onFile),
                         FileStreamAccess::state(*stream)),
           QStringLiteral("icon file stream"));
    return stream;
}

}  // namespace ostrune
