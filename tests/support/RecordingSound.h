#pragma once

#include "platform/Sound.h"

#include <QList>
#include <QPair>
#include <mutex>

// The speaker of the tests: keeps every beep (frequency, ms) it is given, in order.
struct RecordingSound : Sound
{
    std::mutex mutex;   // a standard one, so the thread checker sees it
    QList<QPair<int, int>> beeps;
    void beep(int frequency, int ms) override
    {
        std::lock_guard lock(mutex);
        beeps.append({frequency, ms});
    }
};
