#include "models/script.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>

#include "common/app_path.h"
#include "common/async.h"
#include "common/file_ext.h"
#include "common/scheduler.h"
#include "common/snowflake.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

// Runs fn on a worker; the task resumes its awaiter on this thread with the value or the
// error. Not a coroutine itself: GCC 12 destroys temporaries of a co_await expression twice, so
// fn must not be one.
template <class T, class F>
QCoro::Task<T> onWorker(F fn) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    using Shared = std::shared_ptr<Outcome>;
    Completer<T> done;
    auto* watcher = new QFutureWatcher<Shared>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, done]() mutable {
        watcher->deleteLater();
        const Shared outcome = watcher->result();
        if (outcome->error)
            done.completeError(outcome->error);
        else
            done.complete(std::move(*outcome->value));
    });
    watcher->setFuture(QtConcurrent::run([fn = std::move(fn)]() {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value = fn();
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    }));
    return done.future();
}

std::optional<QString> readText(const QString& filePath) {
    QFile file(filePath);
    if (!file.exists())
        return std::nullopt;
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
    return onWorker<std::optional<QString>>([filePath]() { return readText(filePath); });
}

QCoro::Task<Script> ScriptExt::save(Script script, QString content) {
    const QString filePath = path(script);
    auto written = onWorker<bool>([filePath, content = std::move(content)]() {
        FileExt::safeWriteAsString(filePath, content);
        return true;
    });
    co_await std::move(written);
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
