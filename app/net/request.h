#pragma once

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

#include "common/async.h"
#include "models/ip_info.h"
#include "models/json_fwd.h"
#include "models/ostrune_release.h"
#include "models/result.h"
#include "net/http_client.h"

namespace ostrune {

// An IP-information service of the exit check and the reader of its reply shape.
struct IpInfoService {
    QUrl url;
    IpInfo (*read)(const Json& json) = nullptr;
};

// The browser client's user agent, a common desktop browser's.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// A stalled service must not hold the check, nor a huge reply fill the memory.
inline constexpr Duration kIpCheckTimeout = std::chrono::seconds(10);
inline constexpr qint64 kIpCheckMaxBytes = 256 * 1024;
inline constexpr Duration kUpdateCheckTimeout = std::chrono::seconds(30);
inline constexpr qint64 kUpdateCheckMaxBytes = 1024 * 1024;

// Where the service's requests go and how long and large they may be. Tests put loopback
// addresses and shorter limits in.
struct RequestSettings {
    // The application client: file and text downloads.
    Duration downloadTimeout = kDownloadTimeout;
    qint64 downloadMaxBytes = kDownloadMaxBytes;
    // The browser client: the exit-IP check (each service limited on its own) and the update
    // check.
    QList<IpInfoService> ipInfoServices = defaultIpInfoServices();
    Duration ipCheckTimeout = kIpCheckTimeout;
    qint64 ipCheckMaxBytes = kIpCheckMaxBytes;
    QUrl manifest = OstruneRelease::manifest();
    Duration updateCheckTimeout = kUpdateCheckTimeout;
    qint64 updateCheckMaxBytes = kUpdateCheckMaxBytes;

    // The seven services of the check, in order (addresses in "models/service_addresses.h").
    static QList<IpInfoService> defaultIpInfoServices();
};

// The application's HTTP service. Two sets of options over one client: the application client
// (the user agent of the moment) for downloads, the browser client (a fixed browser user agent)
// for the exit-IP and update checks. Both take their proxy from the process-wide choice.
class Request {
public:
    // The user agent of every download, read afresh for each request: the user's own when set,
    // else the product's (PackageInfoExtension::ua).
    using UserAgent = std::function<QString()>;

    // client outlives the service.
    Request(HttpClient& client, UserAgent userAgent, Duration timeout = kDownloadTimeout,
            qint64 maxBytes = kDownloadMaxBytes);
    Request(HttpClient& client, UserAgent userAgent, RequestSettings settings);

    // GET of the URL with the body as bytes. Failures are logged ("getFileResponseForUrl error
    // <error>") and thrown as HttpError: an error status with the localised text
    // networkException, an unclassified failure with unknownNetworkError, the rest (time-out,
    // size cap, refused address, connection, certificate) as the client gave them.
    QCoro::Task<HttpResponse> getFileResponseForUrl(QString url);

    // GET of the URL with the body read as UTF-8 text. Failures pass through as HttpError.
    QCoro::Task<QString> getTextResponseForUrl(QString url);

    // Asks every IP-information service at once; the first good reply is the answer and the
    // requests still running are cancelled through token. All failing gives success without
    // data; the token cancelled before any good reply gives the error "cancelled".
    QCoro::Task<Result<IpInfo>> checkIp(CancelToken token);

    // The release of the manifest when it is newer than "<version>+<buildNumber>", else none.
    // Fails with ReleaseFormatError for an answer other than 200 or a rejected manifest, with
    // HttpError when the request fails.
    QCoro::Task<std::optional<OstruneRelease>> checkForUpdate(QString version, QString buildNumber);

private:
    HttpRequestOptions applicationOptions() const;

    HttpClient& _client;
    UserAgent _userAgent;
    RequestSettings _settings;
};

// The process's HTTP service, which start-up installs; using it before fails.
Request& request();
// Installs the process's HTTP service (nullptr removes it). The caller keeps ownership.
void setRequest(Request* service);

}  // namespace ostrune
