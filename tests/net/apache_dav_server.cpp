/*
 * Runs apache2 as a child process on a loopback port, with its configuration, password files, logs
 * and served folder in one temporary folder. A start makes up to three attempts; each creates a
 * new folder, picks a port, writes the files, launches the program and polls the port until it
 * accepts a connection. A failed attempt is torn down by stop before the next one. The URL depends
 * on the port of the latest attempt, and the disk path and access log need the folder, so they may
 * be used only between a successful start and stop.
 */
#include "apache_dav_server.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace ostrune::test {

namespace {

// The LoadModule lines are built from this folder, so every module named in startOnce must lie
// there.
const char* const kModules = "/usr/lib/apache2/modules";

// The byte count is compared with the text's size, so a partial write counts as a failure too.
bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Port 0 lets the system choose. The probe closes on return, so the port is merely known to have
// been free a moment ago. Returns 0 when listening fails.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Collects root and everything below it, hidden entries included, and then changes the owner.
// lchown acts on a symbolic link itself and not on its target.
bool chownTree(const QString& root, uid_t uid, gid_t gid) {
    QStringList paths{root};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    bool ok = true;
    // The call stands before "&& ok" so that it still runs for the remaining paths after one has
    // failed.
    for (const QString& path : paths)
        ok = ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0 && ok;
    return ok;
}

}  // namespace

// Searches just the listed folders, not PATH, which often lacks the sbin folders for ordinary
// users.
QString ApacheDavServer::program() {
    return QStandardPaths::findExecutable("apache2",
                                          {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/sbin"});
}

// Members are destroyed after this body, so the server has been told to end before its folder
// goes.
ApacheDavServer::~ApacheDavServer() {
    stop();
}

QString ApacheDavServer::url(const QString& path) const {
    // The port is filled in before path is appended, so a percent sign in path is not taken for a
    // placeholder. The base ends in a slash: pass "basic/", not "/basic/".
    return QStringLiteral("http://127.0.0.1:%1/").arg(_port) + path;
}

QString ApacheDavServer::servedPath(const QString& relative) const {
    return _dir->path() + QStringLiteral("/dav/") + relative;
}

QStringList ApacheDavServer::accessLog() const {
    QFile log(_dir->path() + QStringLiteral("/access.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The log ends with a line break; skipping empty parts keeps that from adding an empty last
    // entry.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ApacheDavServer::start(QString* error) {
    // Another program may take the probed port before the server binds it: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(error))
            return true;
        // Ends a process that may still run and removes the folder, so the next attempt starts
        // afresh. After the last failure, error holds that attempt's reason.
        stop();
    }
    return false;
}

bool ApacheDavServer::startOnce(QString* error) {
    _dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/ostrune-dav-XXXXXX");
    const QString root = _dir->path();
    // The workers may run as another user: they must reach the configuration and the files.
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const char* sub : {"dav/basic", "dav/digest", "dav/open", "run"})
        QDir().mkpath(root + "/" + sub);

    const QByteArray user(ApacheDavServer::user);
    const QByteArray pass(ApacheDavServer::password);
    // The password file's {SHA} form takes the raw SHA-1 digest in Base64, not its hexadecimal
    // text.
    const QByteArray basic = user + ":{SHA}" +
                             QCryptographicHash::hash(pass, QCryptographicHash::Sha1).toBase64() +
                             "\n";
    // The realm is part of the digest hash and must match the AuthName in the configuration, so
    // both take it from this variable. With two different texts, no login would succeed.
    const QByteArray realm = "ostrune digest";
    const QByteArray digest =
        user + ":" + realm + ":" +
        QCryptographicHash::hash(user + ":" + realm + ":" + pass, QCryptographicHash::Md5).toHex() +
        "\n";

    _port = freePort();
    const QByteArray r = QFile::encodeName(root);
    QByteArray conf;
    // Each name is used twice: "dav" becomes "dav_module" and the file "mod_dav.so".
    for (const char* module : {"mpm_prefork", "authn_core", "authz_core", "authn_file",
                               "authz_user", "auth_basic", "auth_digest", "dav", "dav_fs"}) {
        conf +=
            QByteArray("LoadModule ") + module + "_module " + kModules + "/mod_" + module + ".so\n";
    }
    // "Dav On" for the served folder also applies below it. The basic and digest sections replace
    // its access rule with their own, while "open" has no section and stays open to all. Logs and
    // password files lie beside the document root, not in it, so they are not served.
    conf += "ServerRoot " + r +
            "\nServerName 127.0.0.1\nListen 127.0.0.1:" + QByteArray::number(_port) + "\nPidFile " +
            r + "/run/httpd.pid\nDefaultRuntimeDir " + r + "/run\nErrorLog " + r +
            "/error.log\nLogLevel warn\nStartServers 2\n"
            "LogFormat \"%m %U %>s\" plain\nCustomLog " +
            r +
            "/access.log plain\n"
            "DavLockDB " +
            r + "/run/davlock\nDocumentRoot " + r +
            "/dav\n"
            "<Directory " +
            r +
            "/dav>\n  Dav On\n  Options None\n  AllowOverride None\n"
            "  Require all granted\n</Directory>\n"
            "<Directory " +
            r +
            "/dav/basic>\n  AuthType Basic\n  AuthName \"ostrune basic\"\n"
            "  AuthBasicProvider file\n  AuthUserFile " +
            r +
            "/basic.passwd\n"
            "  Require valid-user\n</Directory>\n"
            "<Directory " +
            r + "/dav/digest>\n  AuthType Digest\n  AuthName \"" + realm +
            "\"\n"
            "  AuthDigestProvider file\n  AuthUserFile " +
            r +
            "/digest.passwd\n"
            "  Require valid-user\n</Directory>\n";
    // A server started as root switches its workers to the configured user. They must write to the
    // served folder and to the lock database in run, so those two trees change owner.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            *error = "running as root, and there is no user nobody for the server's workers";
            return false;
        }
        const group* g = ::getgrgid(nobody->pw_gid);
        conf += "User nobody\nGroup " + QByteArray(g ? g->gr_name : "nogroup") + "\n";
        if (!chownTree(root + "/dav", nobody->pw_uid, nobody->pw_gid) ||
            !chownTree(root + "/run", nobody->pw_uid, nobody->pw_gid)) {
            *error = "cannot hand the served folder to nobody";
            return false;
        }
    }
    // The configuration is written only now because the root case above may still add the User and
    // Group lines.
    if (!writeText(root + "/httpd.conf", conf) || !writeText(root + "/basic.passwd", basic) ||
        !writeText(root + "/digest.passwd", digest)) {
        *error = "cannot write the server configuration";
        return false;
    }

    _process.setProcessChannelMode(QProcess::MergedChannels);
    // The server signals its whole process group when it stops: give it a group of its own.
    _process.setChildProcessModifier([] { ::setsid(); });
    // FOREGROUND keeps the server as our direct child; otherwise it would detach, and the process
    // state and terminate would no longer refer to it.
    _process.start(program(), {"-f", root + "/httpd.conf", "-DFOREGROUND"});
    if (!_process.waitForStarted(5000)) {
        *error = "apache2 did not start: " + _process.errorString();
        return false;
    }
    // A refused connection returns at once, so 200 rounds take about 10 s from the 50 ms pauses
    // alone, and at most about 30 s if each connection attempt uses its full 100 ms.
    for (int i = 0; i < 200; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(_port));
        if (probe.waitForConnected(100))
            return true;
        // A server that has already exited, for instance because its port was taken, will not come
        // up, so waiting on is pointless.
        if (_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    QFile log(root + "/error.log");
    log.open(QIODevice::ReadOnly);
    *error = "apache2 did not come up: " + QString::fromUtf8(_process.readAll()) +
             QString::fromUtf8(log.readAll());
    return false;
}

// Asks the server to end and kills it if it has not done so within 10 s. Without a running process
// or a folder this does nothing, so repeated calls are allowed.
void ApacheDavServer::stop() {
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate();
        if (!_process.waitForFinished(10000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
    // Comes last, because the running server keeps its logs and lock files in this folder.
    _dir.reset();
}

}  // namespace ostrune::test
