#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace ostrune::test {

// A real WebDAV server for tests: Debian's apache2 with mod_dav, started as a child process on
// a free port of 127.0.0.1 with a configuration of its own in a temporary folder. Three
// locations below the served folder: "basic/" and "digest/" ask for user and password with that
// scheme, "open/" asks for nothing. When the test runs as root, the server's workers run as
// "nobody", which then owns the served folder.
class ApacheDavServer {
public:
    static constexpr const char* user = "alice";
    static constexpr const char* password = "s3cret pass";

    // The apache2 program, or "" when it is not installed.
    static QString program();

    ApacheDavServer() = default;
    ~ApacheDavServer();

    // Starts the server and waits until it accepts connections; the reason on failure.
    bool start(QString* error);
    void stop();

    int port() const { return _port; }
    // "http://127.0.0.1:<port>/" followed by path.
    QString url(const QString& path) const;
    // The folder on disk behind url("").
    QString servedPath(const QString& relative) const;
    // The requests served so far, one line each: method, path and status ("PUT /open/x 201").
    QStringList accessLog() const;

private:
    bool startOnce(QString* error);

    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _process;
    int _port = 0;
};

}  // namespace ostrune::test
