/*
 * Pings a WebDAV server, uploads a local archive to it or downloads the remote one, each as a
 * coroutine that holds the shared State and so keeps it alive. Backup and restore check the
 * address and file name, fetch a missing password, create the remote folder and then transfer the
 * file. Requests go through exchange(), where one timer is rearmed for the connecting, sending and
 * receiving phases and network failures become DAVError. HTTP refusals come back as an Answer, and
 * the caller decides which status codes it accepts.
 */
#include "net/dav_client.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include "common/app_path.h"
#include "common/async.h"

namespace ostrune {

namespace {

// More than any archive the backup reader would accept.
constexpr qint64 maxDownloadBytes = (qint64(1) << 31) + (qint64(256) << 20);

// Set on a reply once it has been given the credentials, so a second challenge on the same reply
// gets none.
const char* const authTriedProperty = "ostruneAuthTried";

// Default ports are filled in before comparing, so an https address without a port matches the
// same host on port 443.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// One plain path segment: no separators, no "." or "..", no control characters.
bool isPlainSegment(const QString& name) {
    // The name is joined to the remote folder: "../x.zip" would lead out of it, and "a/b.zip" into
    // a subfolder that nothing here creates.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

struct DAVClient::State {
    QNetworkAccessManager nam;
    QUrl base;  // empty when the address is not an http or https URL
    QString user;
    QString password;
    PasswordSource storedPassword;
    QString fileName;

    State(const DAVAccount& account, PasswordSource stored)
        : user(account.user),
          password(account.password),
          storedPassword(std::move(stored)),
          fileName(account.fileName) {
        // base stays empty unless the address parses strictly, has a host and uses http or https.
        // The constructor does not throw for a bad address; ping() then answers false, while
        // backup and restore throw from checkAddress().
        QUrl url(account.uri.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            !url.host().isEmpty()) {
            // Credentials travel only through the authentication below, never in the address.
            url.setUserInfo(QString());
            // urlFor() extends only the path, so a query or fragment kept here would end up on
            // each request.
            url.setQuery(QString());
            url.setFragment(QString());
            base = url;
        }
        nam.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        // The handler captures this, which holds because nam is a member of State and its
        // connections end with it.
        QObject::connect(
            &nam, &QNetworkAccessManager::authenticationRequired, &nam,
            [this](QNetworkReply* reply, QAuthenticator* auth) {
                // One try per request, and only for our own server: leaving the
                // authenticator empty ends the request with the server's 401.
                if (reply->property(authTriedProperty).toBool() || !sameOrigin(reply->url(), base))
                    return;
                reply->setProperty(authTriedProperty, true);
                auth->setUser(user);
                auth->setPassword(password);
            });
    }

    // Set after the source has answered, even with an empty password. If reading throws, it stays
    // false and the next operation asks again.
    bool passwordAsked = false;

    QString backupFile() const { return QLatin1String(remoteDir) + u'/' + fileName; }

    // Drops one trailing slash so that the join does not double it: base path "/dav/" with
    // "/Ostrune/backup.zip" gives "/dav/Ostrune/backup.zip". The path is set in decoded mode, so a
    // "%" in the file name is taken literally and encoded for sending.
    QUrl urlFor(const QString& remotePath) const {
        QUrl url = base;
        QString path = base.path(QUrl::FullyDecoded);
        if (path.endsWith(u'/'))
            path.chop(1);
        url.setPath(path + remotePath, QUrl::DecodedMode);
        return url;
    }

    void checkAddress() const {
        if (base.isEmpty())
            throw DAVError("The WebDAV address must be an http or https URL");
    }

    void checkFileName() const {
        if (!isPlainSegment(fileName))
            throw DAVError("The backup file name must be a plain file name");
    }
};

namespace {

using State = DAVClient::State;

// Also carries refusals: MKCOL's 405, for instance, has to reach makeRemoteDir() as a status, not
// as an exception.
struct Answer {
    int status = 0;
    QString reason;
};

// One request in flight: its phase watchdog on the scheduler and, for a download, its sink.
struct Exchange {
    QPointer<QNetworkReply> reply;
    Scheduler::TimerId timer = 0;
    enum class Phase { connecting, sending, receiving } phase = Phase::connecting;
    QString timedOut;
    // Not owned: it lives in the frame of restoreWith(), which waits for the exchange to end.
    QSaveFile* sink = nullptr;
    qint64 received = 0;
    QString sinkError;
    Completer<Unit> finished;

    ~Exchange() { disarm(); }

    void disarm() {
        if (timer) {
            scheduler().cancel(timer);
            timer = 0;
        }
    }
};

// Restarts the watchdog with the limit of the given phase. Calling it again in the same phase
// grants the full limit anew, so a long transfer may go on as long as no single pause exceeds it.
void arm(const std::shared_ptr<Exchange>& ex, Exchange::Phase phase) {
    ex->disarm();
    ex->phase = phase;
    Duration limit = DAVClient::connectTimeout;
    QString what = QStringLiteral("connection timed out");
    if (phase == Exchange::Phase::sending) {
        limit = DAVClient::sendTimeout;
        what = QStringLiteral("sending timed out");
    } else if (phase == Exchange::Phase::receiving) {
        limit = DAVClient::receiveTimeout;
        what = QStringLiteral("receiving timed out");
    }
    // The timer holds only a weak reference, so a pending timeout does not keep a finished
    // exchange alive.
    std::weak_ptr<Exchange> weak = ex;
    ex->timer = scheduler().schedule(limit, [weak, what] {
        if (auto ex = weak.lock()) {
            // The timer has fired, so its id is cleared before disarm() could cancel it. The
            // reason is stored before abort(), because aborting emits finished() and the waiting
            // coroutine reads it afterwards.
            ex->timer = 0;
            ex->timedOut = what;
            if (ex->reply)
                ex->reply->abort();
        }
    });
}

void takeBody(const std::shared_ptr<Exchange>& ex) {
    QNetworkReply* reply = ex->reply;
    // Reads the data even when it is not wanted, which empties the reply's buffer. Only the body
    // of a 200 reaches the sink, so a server's error page is never written into the archive.
    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!ex->sink || status != 200 || !ex->sinkError.isEmpty())
        return;
    // Counted before writing, so the chunk that crosses the limit is not written. As with a
    // timeout, the error is recorded before abort().
    ex->received += data.size();
    if (ex->received > maxDownloadBytes) {
        ex->sinkError = QStringLiteral("the archive is too large");
        reply->abort();
    } else if (ex->sink->write(data) != data.size()) {
        ex->sinkError = ex->sink->errorString();
        reply->abort();
    }
}

// Sends one request and waits for the server's answer. The connection must come up within the
// connect limit; while sending and while receiving, each pause may last up to its own limit.
QCoro::Task<Answer> exchange(std::shared_ptr<State> d, QByteArray verb, QString remotePath,
                             QIODevice* body = nullptr, QSaveFile* sink = nullptr) {
    QNetworkRequest request(d->urlFor(remotePath));
    request.setRawHeader("accept-charset", "utf-8");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml"));

    auto ex = std::make_shared<Exchange>();
    ex->sink = sink;
    QNetworkReply* reply = nullptr;
    // The network manager does not take ownership of body; the caller's device must stay open
    // until the reply has finished.
    if (verb == "GET")
        reply = d->nam.get(request);
    else if (verb == "PUT")
        reply = d->nam.put(request, body);
    else
        reply = d->nam.sendCustomRequest(request, verb, body);
    ex->reply = reply;
    using Phase = Exchange::Phase;

    // Emitted only for TLS connections. Over plain http the connect limit runs on until upload
    // progress, the sent request or an answer is reported.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [ex] {
        if (ex->phase == Phase::connecting)
            arm(ex, Phase::sending);
    });
    // A body is sent again after an authentication challenge: any progress counts as sending.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [ex](qint64 sent, qint64) {
        // Zero bytes sent does not show that a connection is up, so the connect limit stays in
        // force.
        if (sent > 0)
            arm(ex, Phase::sending);
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply,
                     [ex] { arm(ex, Phase::receiving); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [ex] { arm(ex, Phase::receiving); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [ex] {
        arm(ex, Phase::receiving);
        takeBody(ex);
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [ex] {
        ex->disarm();
        if (!ex->finished.isCompleted())
            ex->finished.complete(Unit{});
    });
    arm(ex, Phase::connecting);
    // Covers a reply that was already finished before the handlers were connected; without this
    // the wait below would never end.
    if (reply->isFinished() && !ex->finished.isCompleted())
        ex->finished.complete(Unit{});

    auto finished = ex->finished.future();
    co_await std::move(finished);
    ex->disarm();
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read up to the return.
    reply->deleteLater();
    // Bytes still buffered at the end would otherwise be missing from the archive.
    if (reply->bytesAvailable() > 0)
        takeBody(ex);

    const QString what = QString::fromLatin1(verb) + u' ' + remotePath;
    if (!ex->timedOut.isEmpty())
        throw DAVError((what + QStringLiteral(": ") + ex->timedOut).toStdString());
    if (!ex->sinkError.isEmpty())
        throw DAVError((what + QStringLiteral(": ") + ex->sinkError).toStdString());
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.reason = QString::fromUtf8(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    // Qt reports an error for statuses such as 401 or 404 too, but those are complete answers and
    // are returned. Status 0 means no answer arrived, and an error with a 2xx status means the
    // transfer broke off, so both throw.
    const bool brokeOff = reply->error() != QNetworkReply::NoError &&
                          (answer.status == 0 || (answer.status >= 200 && answer.status < 300));
    if (brokeOff) {
        // Qt's text may carry the whole address; the path is enough to tell what failed.
        QString error = reply->errorString();
        error.replace(reply->url().toString(), remotePath);
        throw DAVError((what + QStringLiteral(": ") + error).toStdString());
    }
    co_return answer;
}

// Settings restored from a backup carry no password: it comes from the credential store.
QCoro::Task<> ensurePassword(std::shared_ptr<State> d) {
    // A password in the account wins, and without a source the request goes on with an empty one.
    if (!d->password.isEmpty() || !d->storedPassword || d->passwordAsked)
        co_return;
    auto reading = d->storedPassword();
    d->password = co_await std::move(reading);
    d->passwordAsked = true;
}

// Trimming removes the space left when the server gives no reason phrase.
[[noreturn]] void unexpected(const char* verb, const QString& path, const Answer& answer) {
    throw DAVError((QString::fromLatin1(verb) + u' ' + path + QStringLiteral(": ") +
                    QString::number(answer.status) + u' ' + answer.reason)
                       .trimmed()
                       .toStdString());
}

// 201 creates the folder; 405 says it exists already.
QCoro::Task<> makeRemoteDir(std::shared_ptr<State> d) {
    const QString path = QLatin1String(DAVClient::remoteDir);
    auto creating = exchange(d, "MKCOL", path);
    const Answer answer = co_await std::move(creating);
    if (answer.status != 201 && answer.status != 405)
        unexpected("MKCOL", path, answer);
}

// A bad address, a failing password source and a network error all end as false, as does any
// status other than 200.
QCoro::Task<bool> pingWith(std::shared_ptr<State> d) {
    if (d->base.isEmpty())
        co_return false;
    try {
        auto asking = ensurePassword(d);
        co_await std::move(asking);
        auto options = exchange(d, "OPTIONS", QStringLiteral("/"));
        const Answer answer = co_await std::move(options);
        co_return answer.status == 200;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> backupWith(std::shared_ptr<State> d, QString localPath) {
    d->checkAddress();
    d->checkFileName();
    // Opened before any request, so an unreadable archive fails without touching the server. The
    // file lives in this coroutine's frame and so outlasts the upload that reads from it.
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DAVError(
            (QStringLiteral("Cannot read ") + localPath + QStringLiteral(": ") + file.errorString())
                .toStdString());
    }
    auto asking = ensurePassword(d);
    co_await std::move(asking);
    auto creating = makeRemoteDir(d);
    co_await std::move(creating);
    const QString remote = d->backupFile();
    auto uploading = exchange(d, "PUT", remote, &file);
    const Answer answer = co_await std::move(uploading);
    if (answer.status != 200 && answer.status != 201 && answer.status != 204)
        unexpected("PUT", remote, answer);
    co_return true;
}

QCoro::Task<bool> restoreWith(std::shared_ptr<State> d) {
    d->checkAddress();
    d->checkFileName();
    const QString target = appPath().backupFilePath();
    auto asking = ensurePassword(d);
    co_await std::move(asking);
    auto creating = makeRemoteDir(d);
    co_await std::move(creating);

    QDir().mkpath(QFileInfo(target).absolutePath());
    const bool existed = QFileInfo::exists(target);
    // Writes go to a temporary file that replaces the target only on commit(). An exception from
    // the download destroys it uncommitted, and the earlier backup stays.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        throw DAVError(
            (QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + file.errorString())
                .toStdString());
    }
    // Only a newly created archive is limited to its owner here.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString remote = d->backupFile();
    auto downloading = exchange(d, "GET", remote, nullptr, &file);
    const Answer answer = co_await std::move(downloading);
    if (answer.status != 200) {
        file.cancelWriting();
        unexpected("GET", remote, answer);
    }
    if (!file.commit()) {
        throw DAVError(
            (QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + file.errorString())
                .toStdString());
    }
    co_return true;
}

}  // namespace

DAVClient::DAVClient(const DAVAccount& account, PasswordSource storedPassword)
    : _d(std::make_shared<State>(account, std::move(storedPassword))) {}

DAVClient::~DAVClient() = default;

QCoro::Task<bool> DAVClient::ping() {
    return pingWith(_d);
}

// The path is moved into the coroutine's own parameter, so it does not depend on the caller's
// string.
QCoro::Task<bool> DAVClient::backup(QString localPath) {
    return backupWith(_d, std::move(localPath));
}

QCoro::Task<bool> DAVClient::restore() {
    return restoreWith(_d);
}

QString DAVClient::backupFile() const {
    return _d->backupFile();
}

QString DAVClient::fileName() const {
    return _d->fileName;
}

}  // namespace ostrune
