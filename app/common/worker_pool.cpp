#include "common/worker_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace ostrune {

QThreadPool& workerPool() {
    static QThreadPool* pool = nullptr;
    if (!pool) {
        pool = new QThreadPool();
        pool->setObjectName(QStringLiteral("ostrune workers"));
        // At least two, so a slow job does not queue every other one behind it on one core.
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        // Jobs still running when the application object goes end first, as on Qt's own pool:
        // later, what they use of Qt is gone.
        qAddPostRoutine([] { pool->waitForDone(); });
    }
    return *pool;
}

}  // namespace ostrune
