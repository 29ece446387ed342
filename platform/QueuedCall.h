#pragma once

#include "platform/TsanHandOver.h"

#include <QMetaObject>
#include <QObject>
#include <memory>
#include <utility>

// Runs fn later on the thread of target, from any thread; dropped when target is gone
// first. The call passes through Qt's event list under Qt's own lock, which the thread
// checker cannot see, so the hand-over is marked here: what the caller wrote before is
// released to fn, and Qt's own work inside the post is not the caller's.
template<typename F>
void QueueCall(QObject *target, F fn)
{
    auto handOver = std::make_shared<char>(0);
    auto call = [handOver, fn = std::move(fn)]() mutable {
        TsanAcquire(handOver.get());
        fn();
    };
    TsanRelease(handOver.get());
    TsanQtInternals postedList;
    QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
}
