#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "common/scheduler.h"

// Keeps backup archives in one folder of a WebDAV server.

namespace ostrune {

// A failed WebDAV request: the server's answer or the network's error, never a credential.
class DAVError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The WebDAV account of the settings.
struct DAVAccount {
    QString uri;  // the server address; counts as a folder
    QString user;
    QString password;  // empty: taken from the stored credential instead
    QString fileName = QStringLiteral("backup.zip");
};

class DAVClient {
public:
    // Gives the stored WebDAV password (the credential store's entry) when the account carries
    // none; asked once, before the first request.
    using PasswordSource = std::function<QCoro::Task<QString>()>;

    static constexpr const char* remoteDir = "/Ostrune";
    static constexpr Duration connectTimeout = std::chrono::seconds(8);
    static constexpr Duration sendTimeout = std::chrono::seconds(60);
    static constexpr Duration receiveTimeout = std::chrono::seconds(60);

    explicit DAVClient(const DAVAccount& account, PasswordSource storedPassword = {});
    // From the WebDAV settings record (DAVProps) or anything else with the same four fields.
    template <class Props>
        requires requires(const Props& p) {
            p.uri;
            p.user;
            p.password;
            p.fileName;
        }
    explicit DAVClient(const Props& props, PasswordSource storedPassword = {})
        : DAVClient(DAVAccount{props.uri, props.user, props.password, props.fileName},
                    std::move(storedPassword)) {}
    ~DAVClient();
    DAVClient(const DAVClient&) = delete;
    DAVClient& operator=(const DAVClient&) = delete;

    // Whether the server answers an options request on the account's folder with 200.
    // Never throws.
    QCoro::Task<bool> ping();
    // Creates the remote folder, then uploads the local archive over the remote one.
    QCoro::Task<bool> backup(QString localPath);
    // Creates the remote folder, then downloads the remote archive over the local backup file
    // (AppPath.backupFilePath); a failed download leaves that file as it was.
    QCoro::Task<bool> restore();

    // "/Ostrune/" followed by the file name.
    QString backupFile() const;
    QString fileName() const;

    // Shared with the requests in flight, so dropping the client does not cut them off.
    struct State;

private:
    std::shared_ptr<State> _d;
};

}  // namespace ostrune
