#include "model/ModelTable.h"

#include <atomic>

namespace {

// Read from worker threads (the command layer asks the current row), written at start-up.
std::atomic<int> g_nModel{kInitialModel};

} // namespace

int FindModel(const QString &name)
{
    for (int i = 0; i < kModelCount; ++i) {
        if (name.compare(QString::fromLatin1(ModelTable[i].name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int CurrentModelIndex()
{
    return g_nModel.load(std::memory_order_acquire);
}

bool SetCurrentModelIndex(int index)
{
    if (index < 0 || index >= kModelCount)
        return false;
    g_nModel.store(index, std::memory_order_release);
    return true;
}

const CModelInfo *GetCurrentModel()
{
    return &ModelTable[CurrentModelIndex()];
}

int GetPositionCount()
{
    return GetCurrentModel()->nPositions;
}
