// Built into the test programs of the ThreadSanitizer tree only.
//
// Qt's raster engine, image conversions and smooth scaling split large jobs over the
// global thread pool and wait for them. The pool passes the jobs and their results
// through Qt's own futex-based locks, which the checker cannot see in Debian's Qt, so every
// painted widget gave reports. The same code paints on the calling thread when that thread
// belongs to the pool (Qt's own path for nested jobs, with the same pixels). Defined here,
// this function takes the place of Qt's for Qt's GUI library, its only caller: nothing of
// ours uses a thread pool.
#include <QThreadPool>

bool QThreadPool::contains(const QThread *) const
{
    return true;
}
