#pragma once

// Background jobs: work that can take long on large inputs runs on a worker thread with a copy
// of its input and hands back a copy of its result, or its failure. A job body touches no state
// of the interface side.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "models/compute_groups_state.h"
#include "models/group.h"
#include "models/json_fwd.h"
#include "models/log.h"

namespace ostrune {

// Texts from this many characters on (core replies, downloaded JSON) are decoded on a worker.
inline constexpr qsizetype kLargeMessageChars = 51200;

// The kind of JSON value a decoding job must produce.
enum class JsonKind { any, object, array, string };

// The proxy groups of the core's proxy list, in the core's order (GLOBAL and hidden groups
// included), each with its members looked up and ordered by the state's sort type.
QCoro::Task<QList<Group>> toGroupsTask(ComputeGroupsState state);
// Decodes the text; fails with the decoder's error, or when the value is not of that kind.
QCoro::Task<Json> decodeJSONTask(QString text, JsonKind expected = JsonKind::any);
// The YAML text of a configuration value.
QCoro::Task<QString> encodeYamlTask(Json value);
// The text forms of the lines joined by "\n".
QCoro::Task<QString> encodeLogsTask(QList<Log> logs);
// Files in the profiles folder, its providers folder and the scripts folder whose name (without
// its last extension) is no id of the given ones, by full path. Files modified at or after
// startedAt are left out: they may belong to a profile or script being saved right now.
QCoro::Task<QStringList> shakingProfileTask(QSet<qint64> profileIds, QSet<qint64> scriptIds,
                                            QDateTime startedAt);
// Of the orphans found earlier, those that still belong to no id: a profile or script stored
// since the scan keeps its file.
QStringList stillOrphaned(const QStringList& orphans, const QSet<qint64>& profileIds,
                          const QSet<qint64>& scriptIds);

// The bodies, run in place (tests and other jobs).
QList<Group> _toGroupsTask(const ComputeGroupsState& state);
QString _encodeLogsTask(const QList<Log>& logs);
QStringList _shakingProfileTask(const QString& profilesPath, const QString& providersPath,
                                const QString& scriptsPath, const QSet<qint64>& profileIds,
                                const QSet<qint64>& scriptIds, const QDateTime& startedAt);
QStringList _stillOrphaned(const QStringList& orphans, const QString& scriptsPath,
                           const QSet<qint64>& profileIds, const QSet<qint64>& scriptIds);

namespace StringExtension {
// Decodes JSON in place, or on a worker from kLargeMessageChars on.
QCoro::Task<Json> commonToJSON(QString text, JsonKind expected = JsonKind::any);
}  // namespace StringExtension

}  // namespace ostrune
