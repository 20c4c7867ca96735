/*
 * Ties a script's record to the text file named by its id. The path is worked out first, then the
 * reading or writing runs on a worker. Saving hands back a newly stamped copy and leaves the
 * caller's script as it was, so the caller must keep the result.
 */
#include "models/script.h"

#include <QFile>

#include "common/app_path.h"
#include "common/async.h"
#include "common/file_ext.h"
#include "common/scheduler.h"
#include "common/snowflake.h"
#include "common/worker_task.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

std::optional<QString> readText(const QString& filePath) {
    QFile file(filePath);
    if (!file.exists())
        return std::nullopt;
    // A file that vanishes after the check above fails here and throws, instead of reading as
    // none.
    if (!file.open(QIODevice::ReadOnly))
        throw FileError((QStringLiteral("Reading failed: ") + filePath + QStringLiteral(": ") +
                         file.errorString())
                            .toStdString());
    return QString::fromUtf8(file.readAll());
}

}  // namespace

Json Script::toJson() const {
    return recordToJson(*this);
}

Script Script::create(const QString& label) {
    return Script{snowflake().id(), label, scheduler().now()};
}

QString ScriptExt::path(const Script& script) {
    return appPath().getScriptPath(script.id);
}

QCoro::Task<std::optional<QString>> ScriptExt::content(const Script& script) {
    const QString filePath = path(script);
    // The lambda owns its copy of the path, since script is only a reference and may be gone when
    // the worker runs.
    return runOnWorker([filePath]() { return readText(filePath); });
}

QCoro::Task<Script> ScriptExt::save(Script script, QString content) {
    const QString filePath = path(script);
    auto written = runOnWorker([filePath, content = std::move(content)]() {
        FileExt::safeWriteAsString(filePath, content);
    });
    co_await std::move(written);
    // Reached only after the write succeeded, because co_await rethrows its failure; the time is
    // that of the finished write.
    script.lastUpdateTime = scheduler().now();
    co_return script;
}

std::optional<Script> ScriptsExt::get(const QList<Script>& scripts, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    for (const Script& script : scripts) {
        if (script.id == *id)
            return script;
    }
    return std::nullopt;
}

}  // namespace ostrune
