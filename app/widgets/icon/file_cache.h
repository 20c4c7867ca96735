#pragma once

// The shared cache of icon files: each address is downloaded once and then read from disk until
// its copy expires. The files sit in one folder, named by a hash of their address; an index in a
// small database of its own says which file holds which address and until when it is fresh.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/async.h"
#include "common/scheduler.h"

namespace ostrune {

class Connection;
class HttpClient;

// Icons are small; an address from a profile must not hold a slot or the memory for long.
inline constexpr Duration kIconDownloadTimeout = std::chrono::seconds(30);
inline constexpr qint64 kIconMaxBytes = 2 * 1024 * 1024;
// How long a copy stays fresh when the server does not say (Cache-Control: max-age).
inline constexpr Duration kIconDefaultValidity = std::chrono::hours(24 * 30);

struct CachedFile {
    QString path;
    QDateTime validTill;
};

class FileCache {
public:
    // folder holds the files and the index; client outlives the cache.
    FileCache(QString folder, HttpClient& client, Duration timeout = kIconDownloadTimeout,
              qint64 maxBytes = kIconMaxBytes);
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // The copy the index knows for the address and whose file is still there, or none.
    QCoro::Task<std::optional<CachedFile>> getFileFromCache(QString url);
    // Downloads the address into the cache and indexes it. Only http and https addresses are
    // fetched; fails with HttpError. A download of an address already running is joined, not
    // repeated.
    QCoro::Task<CachedFile> downloadFile(QString url);

    QString folder() const { return _folder; }
    // The file name of an address: a hash, so the address text never becomes a path.
    static QString fileNameFor(const QString& url);
    // How many downloads ran (joined ones count once).
    int downloadCount() const { return _downloads; }

private:
    QCoro::Task<CachedFile> fetch(QString url);

    QString _folder;
    HttpClient& _client;
    Duration _timeout;
    qint64 _maxBytes;
    std::shared_ptr<Connection> _index;
    QHash<QString, Completer<CachedFile>> _running;
    int _downloads = 0;
};

// The shared cache every icon view uses, which start-up installs; using it before fails.
FileCache& cacheManager();
// Installs the shared cache (nullptr removes it). The caller keeps ownership.
void setCacheManager(FileCache* cache);

// A running file stream; cancelling (or dropping the last handle) stops its deliveries.
class FileStream {
public:
    struct State {
        bool cancelled = false;
        bool finished = false;
    };
    void cancel() { _state->cancelled = true; }
    bool isCancelled() const { return _state->cancelled; }
    // The stream has closed: everything it had to deliver was delivered.
    bool isFinished() const { return _state->finished; }
    ~FileStream() { cancel(); }

private:
    friend class FileStreamAccess;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

namespace CacheManagerExt {

// The files of an address: first the cached copy when there is one; then, when there is none or
// it has expired, the downloaded copy, after which onRecorded runs if there had been no cached
// copy. A failure to read or download delivers nothing.
std::unique_ptr<FileStream> getFileStreamV2(FileCache& cache, const QString& url,
                                            std::function<void()> onRecorded,
                                            std::function<void(const QString& path)> onFile);

}  // namespace CacheManagerExt

}  // namespace ostrune
