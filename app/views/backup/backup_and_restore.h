#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "enum/enum.h"
#include "models/dav_props.h"

class QVBoxLayout;

namespace ostrune {

class CommonScaffoldState;
class DAVClient;
class FadeThroughBox;
class ListItem;

// Whether a file name stays a plain name in the remote folder: not empty, no separators, no
// parent reference, no control characters.
bool isPlainFileName(const QString& name);

// The backup and restore page: the WebDAV account and its server's status, backups and restores
// through WebDAV or a local file, and the restore strategy.
class BackupAndRestore final : public QWidget {
    Q_OBJECT
public:
    enum class Status { pending, reachable, unreachable };

    explicit BackupAndRestore(QWidget* parent = nullptr);
    ~BackupAndRestore() override;

    Status status() const { return _status; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    // The rows that start an operation, the file row among them, as built now.
    QList<ListItem*> operationRows() const;
    FadeThroughBox* statusMark() const { return _mark; }

    QCoro::Task<> _backupOnWebDAV();
    QCoro::Task<> _handleRestoreOnWebDAV();
    QCoro::Task<> _backupOnLocal();
    QCoro::Task<> _handleRestoreOnLocal();

private:
    void _updateDAVClient(const std::optional<DAVProps>& dav);
    void buildRemote(const std::optional<DAVProps>& dav);
    void setStatus(Status status);
    void applyBusy();
    bool busy() const;
    QCoro::Task<> _restoreOnWebDAV(RestoreOption option);
    QCoro::Task<> _restoreOnLocal(RestoreOption option, QString path);

    CommonScaffoldState* _scaffold = nullptr;
    QWidget* _remote = nullptr;
    QVBoxLayout* _remoteColumn = nullptr;
    FadeThroughBox* _mark = nullptr;
    QList<QPointer<ListItem>> _remoteRows;
    QList<ListItem*> _localRows;
    Status _status = Status::pending;
    std::optional<DAVProps> _lastSeen;
    std::shared_ptr<DAVClient> _client;
    // Only the answer of the latest ping counts.
    int _pingGeneration = 0;
};

}  // namespace ostrune
