#include "net/request.h"

#include "common/common_print.h"
#include "l10n/app_localizations.h"

namespace ostrune {

namespace {

void logFailure(const QString& error) {
    commonPrint().log(QStringLiteral("getFileResponseForUrl error ") + error);
}

}  // namespace

Request::Request(HttpClient& client, UserAgent userAgent, Duration timeout, qint64 maxBytes)
    : _client(client), _userAgent(std::move(userAgent)), _timeout(timeout), _maxBytes(maxBytes) {}

QCoro::Task<HttpResponse> Request::getFileResponseForUrl(QString url) {
    try {
        const QUrl parsed = HttpUrl::parseDownloadUrl(url);
        const HttpRequestOptions options{_userAgent(), _timeout, _maxBytes};
        // Named, not a temporary of the co_await: GCC 12 destroys those twice.
        QCoro::Task<HttpResponse> download = _client.get(parsed, options);
        co_return co_await std::move(download);
    } catch (const HttpError& error) {
        logFailure(QString::fromUtf8(error.what()));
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

}  // namespace ostrune
