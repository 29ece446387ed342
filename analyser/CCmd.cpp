#include "analyser/CCmd.h"

#include "analyser/CHole.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"

#include <algorithm>

CCmd::~CCmd() = default;

void CCmd::StartTest(quint32, int) {}
void CCmd::Enqueue(int) {}
void CCmd::OnMixed(int) {}
void CCmd::OnSampleAdded(int) {}
void CCmd::OnTestDone(int) {}
void CCmd::OnCleaned(int, LPARAM) {}
void CCmd::OnLivePoint(WPARAM, LPARAM) {}
void CCmd::OnClearCurve(WPARAM, LPARAM) {}

bool CCmd::CompleteTest(int)
{
    return true;
}

void CCmd::Demo()
{
    AfxMessageBox(QStringLiteral("该机型无演示程序!"), MB_OK);
}

void CCmd::CleanPosition(const CHole *hole, bool async)
{
    const bool capillary = GetCurrentModel()->bCapillary && (hole->nCode >> 16) == 1;
    Clean(hole->nIndex, capillary, async);
}

bool CCmd::IsQueued(int position) const
{
    return std::find(runDeque.begin(), runDeque.end(), position) != runDeque.end();
}

void CCmd::RemoveFromQueue(int position)
{
    const auto it = std::find(runDeque.begin(), runDeque.end(), position);
    if (it != runDeque.end())
        runDeque.erase(it);
}
