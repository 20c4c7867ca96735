#pragma once

class QThreadPool;

namespace ostrune {

// The threads our heavy jobs run on. Qt's raster painting and image conversions wait on the
// global pool from the interface thread, so our work stays off it: a long job can then never
// hold back a frame. A job on this pool never waits for other work of a pool.
QThreadPool& workerPool();

}  // namespace ostrune
