#include "net/profile_file_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "common/app_path.h"
#include "common/async.h"
#include "common/common_print.h"
#include "common/file_ext.h"
#include "common/string_extension.h"
#include "common/utils.h"
#include "common/worker_task.h"
#include "net/request.h"

namespace ostrune {

namespace {

const QString kValidateSilence = QStringLiteral("Core did not acknowledge validateConfig");

// A header sent twice may reach us joined into one value with ", " (HTTP allows intermediaries to
// do so; two separate lines are refused by HttpResponse::header). Two usage headers so joined
// give one key twice, once on each side of a comma; read as one they would mix the figures.
bool joinedUserInfo(const QString& value) {
    QSet<QString> seen;
    for (const QString& header : value.split(u',')) {
        QSet<QString> keys;
        for (const QString& part : header.split(u';')) {
            const qsizetype equals = part.indexOf(u'=');
            if (equals > 0)
                keys.insert(part.left(equals).trimmed().toLower());
        }
        if (seen.intersects(keys))
            return true;
        seen.unite(keys);
    }
    return false;
}

void removeTemporary(const QString& path) {
    try {
        FileSystemEntityExt::safeDelete(path);
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("saveFile: ") + QString::fromUtf8(error.what()),
                          LogLevel::warning);
    }
}

// Renames the checked file over the stored one, which keeps its permissions when it exists.
void putInPlace(const QString& checked, const QString& target) {
    QFile stored(target);
    if (stored.exists() && !QFile(checked).setPermissions(stored.permissions()))
        throw FileError(
            ("Writing failed: " + target + ": cannot keep its permissions").toStdString());
    if (std::rename(QFile::encodeName(checked).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        throw FileError(
            ("Writing failed: " + target + ": " + QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString());
    }
}

}  // namespace

namespace ProfileExtension {

QString file(const Profile& profile) {
    const QString path = appPath().getProfilePath(profile.id);
    if (!QFileInfo::exists(path))
        FileExt::safeWriteAsBytes(path, QByteArray());
    return path;
}

QCoro::Task<Profile> update(Profile profile, Request& request, ConfigValidator validateConfig) {
    // Every task is awaited from a named local: GCC 12 destroys the temporaries of a co_await
    // expression twice.
    QCoro::Task<HttpResponse> download = request.getFileResponseForUrl(profile.url);
    const HttpResponse response = co_await std::move(download);
    const std::optional<QString> disposition = response.header("content-disposition");
    const std::optional<QString> userInfo = response.header("subscription-userinfo");
    if (userInfo && joinedUserInfo(*userInfo)) {
        throw HttpError(HttpError::Kind::badHeader,
                        QStringLiteral("The header \"subscription-userinfo\" came more than once"));
    }

    profile.label = StringNullExt::takeFirstValid(
        profile.label,
        {utils().getFileNameForDisposition(disposition), QString::number(profile.id)});
    profile.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
    QCoro::Task<Profile> save =
        saveFile(std::move(profile), response.body, std::move(validateConfig));
    co_return co_await std::move(save);
}

QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ConfigValidator validateConfig) {
    const QString temporary = appPath().profileSavePath(profile.id);
    const QString target = appPath().getProfilePath(profile.id);
    // Also when the core rejects the file or never answers.
    const auto cleanup = qScopeGuard([temporary] { removeTemporary(temporary); });

    // New files are private to the user (0600).
    QCoro::Task<Unit> write =
        runOnWorker([temporary, bytes] { FileExt::safeWriteAsBytes(temporary, bytes); });
    co_await std::move(write);

    QCoro::Task<std::optional<QString>> check = withTimeout(
        validateConfig(temporary), [] {}, [] { return std::optional<QString>(kValidateSilence); },
        kValidateConfigTimeout);
    const std::optional<QString> rejection = co_await std::move(check);
    if (rejection)
        throw std::runtime_error(rejection->toStdString());

    // The checked file replaces the stored one in one step: a reader never sees half a file,
    // and a failed rename leaves the old one.
    QCoro::Task<Unit> replace = runOnWorker([temporary, target] { putInPlace(temporary, target); });
    co_await std::move(replace);

    profile.lastUpdateDate = scheduler().now();
    co_return profile;
}

void removeUnfinishedSaves() {
    FileSystemEntityExt::safeDelete(appPath().profileSavesDirPath(), /*recursive=*/true);
}

QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, Request& request,
                                                          ConfigValidator validateConfig) {
    if (QFileInfo::exists(appPath().getProfilePath(profile.id)) || profile.url.isEmpty())
        co_return std::nullopt;
    QCoro::Task<Profile> updating = update(std::move(profile), request, std::move(validateConfig));
    co_return co_await std::move(updating);
}

}  // namespace ProfileExtension

}  // namespace ostrune
