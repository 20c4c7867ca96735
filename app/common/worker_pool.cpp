#include "common/worker_pool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace ostrune {

QThreadPool& workerPool() {
    static QThreadPool* pool = [] {
        // Never destroyed: jobs still running at exit must not be waited for by a static
        // destructor.
        auto* p = new QThreadPool();
        p->setObjectName(QStringLiteral("ostrune workers"));
        // At least two, so a slow job does not queue every other one behind it on one core.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}

}  // namespace ostrune
