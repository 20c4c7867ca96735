#include <QFile>

#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/utils.h"
#include "core/tasks.h"
#include "platform/picker.h"
#include "providers/runtime.h"

namespace ostrune {

QCoro::Task<bool> Logs::exportLogs() {
    auto encoding = encodeLogsTask(state().list());
    const QString text = co_await std::move(encoding);
    const QString path = appPath().tempFilePath();
    std::optional<QString> chosen;
    std::exception_ptr error;
    try {
        FileExt::safeWriteAsString(path, text);
        auto saving = picker().saveFileWithPath(utils().logFile(), path);
        chosen = co_await std::move(saving);
    } catch (...) {
        error = std::current_exception();
    }
    // The picker removes it too; a failure before it got the file must not leave it behind.
    if (QFile::exists(path) && chosen != path)
        QFile::remove(path);
    if (error)
        std::rethrow_exception(error);
    co_return chosen.has_value();
}

}  // namespace ostrune
