#pragma once

#include <QThreadPool>

#include "common/worker_pool.h"

namespace ostrune::test {

// Puts both the global pool (Qt's painting waits on it) and the workers' pool at a size, as on a
// machine with that many cores, for the life of the object.
class SmallPools {
public:
    explicit SmallPools(int threads)
        : _global(QThreadPool::globalInstance()->maxThreadCount()),
          _workers(workerPool().maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        workerPool().setMaxThreadCount(threads);
    }
    ~SmallPools() {
        QThreadPool::globalInstance()->setMaxThreadCount(_global);
        workerPool().setMaxThreadCount(_workers);
    }
    SmallPools(const SmallPools&) = delete;
    SmallPools& operator=(const SmallPools&) = delete;

private:
    int _global;
    int _workers;
};

}  // namespace ostrune::test
