/*
 * Carries out the application's downloads, the exit-IP check and the update check over one shared
 * HttpClient. Downloads take their options from applicationOptions, while the two checks build
 * their own with the fixed browser user agent and tighter limits. The exit-IP check starts one
 * unawaited coroutine per service; these meet in a shared IpCheck, whose first settled result is
 * what checkIp returns. JSON replies pass through parseReply, which bounds their nesting. At the
 * end stands the process-wide pointer that setRequest must fill before request() is used.
 */
#include "net/request.h"

#include <stdexcept>

#include "common/common_print.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "models/record_json.h"
#include "models/service_addresses.h"

namespace ostrune {

namespace {

// Replies of the checks are small flat objects; deeper nesting is no reply of theirs.
constexpr int kMaxReplyDepth = 64;

void logFailure(const QString& error) {
    commonPrint().log(QStringLiteral("getFileResponseForUrl error ") + error);
}

// Throws on malformed JSON as well as on deep nesting, so callers need a handler for both. The
// callback runs during the parse, which lets its exception stop a deep reply before the rest is
// built.
Json parseReply(const QByteArray& body) {
    return Json::parse(body.constBegin(), body.constEnd(),
                       [](int depth, Json::parse_event_t, Json&) {
                           if (depth > kMaxReplyDepth)
                               throw std::runtime_error("The reply is nested too deeply");
                           // Keeps the value just parsed; false would drop it from the result
                           // without an error.
                           return true;
                       });
}

QString failureText(const std::exception& error) {
    return HttpUrl::redact(QString::fromUtf8(error.what()));
}

// One exit-IP check: the first service result to complete is the answer.
struct IpCheck {
    // Completed at most once, and only through settle.
    Completer<Result<IpInfo>> answer;
    qsizetype failures = 0;
    qsizetype services = 0;

    // Several services may finish, but only the first result counts; later ones are dropped here.
    void settle(Result<IpInfo> result) {
        if (!answer.isCompleted())
            answer.complete(std::move(result));
    }
    // With seven services, the seventh failure settles the check, while six failures leave it
    // waiting for the last reply. services must be set before the first request starts, since a
    // request that fails at once may already count here.
    void countFailure() {
        failures++;
        if (failures == services)
            settle(Result<IpInfo>{});  // success without data
    }
};

// Asks one service. Runs unawaited: it reaches the check only through its shared state, and
// touches the client only before its first suspension.
QCoro::Task<> askIpInfoService(HttpClient* client, IpInfoService service,
                               HttpRequestOptions options, std::shared_ptr<IpCheck> check) {
    try {
        QCoro::Task<HttpResponse> fetch = client->get(service.url, options);
        const HttpResponse response = co_await std::move(fetch);
        // Any other status or an empty body falls through to countFailure, as do a reply that
        // cannot be parsed and a failed request. Every path must either settle or count, or
        // checkIp could wait forever.
        if (response.status == 200 && !response.body.isEmpty()) {
            const IpInfo info = service.read(parseReply(response.body));
            check->settle(Result<IpInfo>::success(info));
            co_return;
        }
        commonPrint().log(QStringLiteral("checkIp data empty"));
    } catch (const HttpError& error) {
        // Both conditions matter: a request cancelled for another reason, such as the client going
        // away, counts as an ordinary failure. Requests that lose the race also end here once
        // checkIp cancels the token, and settle then ignores them.
        if (error.kind() == HttpError::Kind::cancelled && options.cancelToken.isCancelled()) {
            check->settle(Result<IpInfo>::error(QStringLiteral("cancelled")));
            co_return;
        }
        commonPrint().log(QStringLiteral("checkIp error ") + failureText(error), LogLevel::warning);
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("checkIp error ") + failureText(error), LogLevel::warning);
    }
    check->countFailure();
}

}  // namespace

QList<IpInfoService> RequestSettings::defaultIpInfoServices() {
    using Reader = IpInfo (*)(const Json&);
    // The reply shape of each address of ServiceAddresses::kIpInfoServices, in the same order.
    static constexpr Reader readers[] = {
        &IpInfo::fromCountryCodeJson, &IpInfo::fromCcJson,    &IpInfo::fromCountryCodeJson,
        &IpInfo::fromCcJson,          &IpInfo::fromQueryJson, &IpInfo::fromCountryCodeJson,
        &IpInfo::fromCountryJson,
    };
    // Catches an address added without a reader, or the reverse. It compares only the lengths, so
    // the order has to be kept by hand.
    static_assert(std::size(readers) == std::size(ServiceAddresses::kIpInfoServices));
    QList<IpInfoService> services;
    for (size_t i = 0; i < std::size(readers); ++i)
        services.append(
            {QUrl(QString::fromLatin1(ServiceAddresses::kIpInfoServices[i])), readers[i]});
    return services;
}

Request::Request(HttpClient& client, UserAgent userAgent, Duration timeout, qint64 maxBytes)
    : Request(client, std::move(userAgent),
              RequestSettings{.downloadTimeout = timeout, .downloadMaxBytes = maxBytes}) {}

Request::Request(HttpClient& client, UserAgent userAgent, RequestSettings settings)
    : _client(client), _userAgent(std::move(userAgent)), _settings(std::move(settings)) {}

// Calls the user agent function for each request, so a changed setting applies from the next
// download on. The token is a fresh default one that is not handed to the caller.
HttpRequestOptions Request::applicationOptions() const {
    return HttpRequestOptions{
        _userAgent(), _settings.downloadTimeout, _settings.downloadMaxBytes, {}};
}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QString url) {
    try {
        // Parsed inside the try, so a refused address is logged and reported the same way as a
        // failed transfer.
        const QUrl parsed = HttpUrl::parseDownloadUrl(url);
        // Named, not a temporary of the co_await: GCC 12 destroys those twice.
        QCoro::Task<HttpResponse> download = _client.get(parsed, applicationOptions());
        // Awaited here rather than handed on as a task, because a failure must surface inside this
        // try to reach the handlers below.
        co_return co_await std::move(download);
    } catch (const HttpError& error) {
        logFailure(QString::fromUtf8(error.what()));
        // Only the text is replaced: the kind, and for badResponse the status, are carried over so
        // that callers can still tell failures apart.
        switch (error.kind()) {
            case HttpError::Kind::badResponse:
                throw HttpError(error.kind(), AppLocalizations().networkException(),
                                error.status());
            case HttpError::Kind::unknown:
                throw HttpError(error.kind(), AppLocalizations().unknownNetworkError());
            default:
                throw;
        }
    } catch (const std::exception& error) {
        logFailure(HttpUrl::redact(QString::fromUtf8(error.what())));
        throw HttpError(HttpError::Kind::unknown, AppLocalizations().unknownNetworkError());
    } catch (...) {
        logFailure(QStringLiteral("unknown error"));
        throw HttpError(HttpError::Kind::unknown, AppLocalizations().unknownNetworkError());
    }
}

// Does not log, translate errors or look at the status; the caller gets the client's failures
// unchanged.
QCoro::Task<QString> Request::getTextResponseForUrl(QString url) {
    const QUrl parsed = HttpUrl::parseDownloadUrl(url);
    QCoro::Task<HttpResponse> download = _client.get(parsed, applicationOptions());
    const HttpResponse response = co_await std::move(download);
    // Bytes that are not valid UTF-8 become replacement characters instead of an error.
    co_return QString::fromUtf8(response.body);
}

QCoro::Task<Result<IpInfo>> Request::checkIp(CancelToken token) {
    auto check = std::make_shared<IpCheck>();
    check->services = _settings.ipInfoServices.size();
    // Without services nothing would ever settle the check, and the await below would not end.
    if (check->services == 0)
        co_return Result<IpInfo>{};
    // Every service gets the same token, so one cancel reaches all of them.
    const HttpRequestOptions options{QString::fromLatin1(kBrowserUserAgent),
                                     _settings.ipCheckTimeout, _settings.ipCheckMaxBytes, token};
    // QCoro tasks start when called and run on after their Task object is dropped, so this loop
    // sets all services going side by side.
    for (const IpInfoService& service : _settings.ipInfoServices)
        askIpInfoService(&_client, service, options, check);

    QCoro::Task<Result<IpInfo>> answered = check->answer.future();
    Result<IpInfo> answer = co_await std::move(answered);
    // Stops the requests still under way.
    token.cancel();
    co_return answer;
}

QCoro::Task<std::optional<OstruneRelease>> Request::checkForUpdate(QString version,
                                                                   QString buildNumber) {
    const HttpRequestOptions options{QString::fromLatin1(kBrowserUserAgent),
                                     _settings.updateCheckTimeout,
                                     _settings.updateCheckMaxBytes,
                                     {}};
    QCoro::Task<HttpResponse> fetch = _client.get(_settings.manifest, options);
    const HttpResponse response = co_await std::move(fetch);
    if (response.status != 200)
        throw ReleaseFormatError(QStringLiteral("Update manifest is unavailable"));
    // Declared outside the try so that only a parse failure becomes "not JSON"; an error from
    // fromJson keeps its own text.
    Json manifest;
    try {
        manifest = parseReply(response.body);
    } catch (const std::exception&) {
        throw ReleaseFormatError(QStringLiteral("Update manifest is not JSON"));
    }
    OstruneRelease release = OstruneRelease::fromJson(manifest);
    // Version "1.4.0" with build "12" gives "1.4.0+12". An equal or older release yields none.
    const QString running = version + u'+' + buildNumber;
    if (utils().compareVersions(release.version, running) > 0)
        co_return release;
    co_return std::nullopt;
}

namespace {
// Not owned: the installed service must stay alive until it is replaced or removed with nullptr.
Request* installedRequest = nullptr;
}  // namespace

Request& request() {
    if (!installedRequest)
        throw std::logic_error("The HTTP service is used before start-up installed it");
    return *installedRequest;
}

void setRequest(Request* service) {
    installedRequest = service;
}

}  // namespace ostrune
