// Sample numbers, queueing and the run queue.

#include "document/CHemraDoc.h"

#include "document/IDocumentHost.h"
#include "document/IDocumentView.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"

#include <QDate>
#include <algorithm>

namespace {

// The nNextSerial entry of a kind: whole blood, or plasma for every other kind.
int KindSlot(int kind)
{
    return (kind & 0xFFFF) != 0 ? 1 : 0;
}

} // namespace

CHole *CHemraDoc::GetHole(int position)
{
    if (position < 0 || position >= GetPositionCount() || position >= kHoleCount)
        return nullptr;
    return &holes[size_t(position)];
}

int CHemraDoc::GetNextSerial(int kind, bool advance)
{
    int &next = nNextSerial[KindSlot(kind)];
    return advance ? next++ : next;
}

void CHemraDoc::SetNextSerial(int kind, int value)
{
    if (kind == 0 || kind == 1)
        nNextSerial[kind] = value;
}

bool CHemraDoc::QueueTest(int position, SampleCode code, int serial, bool openRecord, bool advanceSerial)
{
    if (!EnsureReady(true))
        return false;
    if (!m_host.IsSimulated() && !(pCalibration && pCalibration->IsCalibrated())) {
        AfxMessageBox(QStringLiteral("仪器还没有标定!"), MB_OK);
        return false;
    }
    CHole *hole = GetHole(position);
    if (!hole)
        return false;

    const CModelInfo *model = GetCurrentModel();
    const int kind = SampleKind(code);
    SampleCode channel = 0;
    if (kind != 0) {
        channel = SampleChannel(code);
        if (!model->bConePlate && model->bCapillary)
            channel = kCapillaryChannel;
    }
    code = channel | SampleCode(kind);

    // A retest frees a position whose sequence stopped: it waits again, for its record.
    const bool retest = IsStopped(*hole);
    if (retest) {
        hole->bStopped = false;
        hole->nState = 1;
        if (pCmd)
            pCmd->RemoveFromQueue(position);
    }
    // A position already waiting or in a run keeps the number its result goes to.
    if (serial == -1) {
        if (hole->nState >= 1 && hole->nState <= 5)
            serial = hole->nSerial;
        else
            serial = GetNextSerial(kind, true);
    } else if (advanceSerial) {
        nNextSerial[KindSlot(kind)] = serial + 1;
    }
    hole->nSerial = serial;
    if (hole->nState < 2 || hole->nState == 6)
        hole->nCode = code;
    if (hole->nState == 0 || hole->nState == 6)
        hole->nState = 1;

    int index = queue.Find(quint32(position));
    if (index < 0)
        index = InsertIntoQueue(position);
    UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));

    if (openRecord) {
        std::unique_ptr<CHemraRecordset> record = m_host.GetTestRecord(serial, QDate::currentDate(), false);
        if (pCurrent)
            DropCurrentRecord();
        nCurrentHole = position;
        pCurrent = std::move(record);
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
    }

    if (model->bAutoSampler && queue.GetSize() == 1 && !bInitRunning && !bInitDone) {
        StartInitThread();
        return true;
    }
    if (retest && pCmd)
        pCmd->GoOn();   // a mixed position may have waited behind it
    else if (index == 0 || index == 1)
        KickQueue();
    return true;
}

bool CHemraDoc::StartSingleTest(SampleCode code)
{
    if (!EnsureReady(true))
        return false;
    CHole &hole = holes[0];
    if (!pCurrent) {
        pCurrent = m_host.GetTestRecord(hole.nSerial, QDate::currentDate(), true);
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
    }
    if (!pCurrent)
        return false;
    hole.nSerial = pCurrent->GetFieldInt(QStringLiteral("序号"));
    nNextSerial[KindSlot(SampleKind(code))] = hole.nSerial + 1;
    hole.nCode = code;
    hole.nState = 5;
    pCmd->StartTest(code, 0);
    return true;
}

int CHemraDoc::InsertIntoQueue(int position)
{
    const CModelInfo *model = GetCurrentModel();
    if (model->bAutoSampler && model->bCapillary && bParallel) {
        // Alternate the channels, so that one entry of each can run at the same time, and
        // never go ahead of a started entry.
        const SampleCode channel = SampleChannel(holes[size_t(position)].nCode);
        int last = -1;
        for (int i = 0; i < queue.GetSize(); ++i) {
            if (SampleChannel(holes[queue[i]].nCode) == channel)
                last = i;
        }
        int i = last + 2;
        while (i < queue.GetSize() && holes[queue[i]].nState > 1)
            ++i;
        if (i < queue.GetSize()) {
            queue.InsertAt(i, quint32(position));
            return i;
        }
    }
    queue.Add(quint32(position));
    return queue.GetSize() - 1;
}

void CHemraDoc::KickQueue()
{
    if (!pCmd)
        return;
    QList<int> offered;
    for (int i = 0; i < std::min(2, queue.GetSize()); ++i)
        offered << int(queue[i]);
    for (int position : offered)
        pCmd->Enqueue(position);
}

int CHemraDoc::FindNextWaiting(int fromIndex) const
{
    for (int i = std::max(0, fromIndex); i < queue.GetSize(); ++i) {
        if (holes[queue[i]].nState == 1)
            return int(queue[i]);
    }
    return -1;
}

void CHemraDoc::ReleaseStoppedPositions()
{
    if (!pCmd || !GetCurrentModel()->bAutoSampler)
        return;
    // Their sequences stopped without the line; they keep their state and show that they
    // stopped until 取消测试 or a retest, and no longer hold up the run.
    for (int i = queue.GetSize() - 1; i >= 0; --i) {
        const CHole &hole = holes[queue[i]];
        if (IsStopped(hole)) {
            pCmd->RemoveFromQueue(hole.nIndex);
            queue.RemoveAt(i);
        }
    }
    pCmd->GoOn();
}

bool CHemraDoc::IsStopped(const CHole &hole)
{
    return hole.bStopped && hole.nState >= 2 && hole.nState <= 5;
}

void CHemraDoc::CancelTest(int position)
{
    CHole *hole = GetHole(position);
    if (!hole)
        return;
    if (hole->nState == 6) {
        hole->nState = 0;
        UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));
        return;
    }
    // A position whose sequence stopped without completing would block the run for good:
    // it may be cancelled like a waiting one. Its worker has ended already.
    const bool stopped = IsStopped(*hole);
    if (hole->nState != 1 && !stopped)
        return;
    hole->bStopped = false;
    if (stopped && !GetCurrentModel()->bAutoSampler) {
        // Position 0 stays queued for the whole run on single-position models.
        hole->nState = 0;
        nMode = 0;
        UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));
        return;
    }
    // One the run let go after a lost line is no longer queued.
    const int index = queue.Find(quint32(position));
    if (index < 0 && !stopped)
        return;
    if (IsCurrentSerial(hole->nSerial)) {
        DropCurrentRecord();
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
    }
    hole->nState = 0;
    UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));
    if (index >= 0)
        queue.RemoveAt(index);
    if (pCmd) {
        pCmd->RemoveFromQueue(position);
        if (stopped) {
            pCmd->GoOn();   // a mixed position may be waiting behind it
        } else if (const int next = FindNextWaiting(0); next >= 0) {
            pCmd->Enqueue(next);
        }
    }
}

int CHemraDoc::MoveInQueue(int position, int newIndex)
{
    const int current = queue.Find(quint32(position));
    if (current < 0)
        return -1;
    if (holes[size_t(position)].nState > 1)
        return current;
    newIndex = std::max(0, newIndex);
    while (newIndex < queue.GetSize() && holes[queue[newIndex]].nState > 1)
        ++newIndex;
    newIndex = std::min(newIndex, queue.GetSize());
    if (newIndex == current || newIndex == current + 1)
        return current;

    queue.InsertAt(newIndex, quint32(position));
    queue.RemoveAt(current < newIndex ? current : current + 1);
    const int result = current < newIndex ? newIndex - 1 : newIndex;
    if (result < 2) {
        KickQueue();
        if (queue.GetSize() > 2)
            UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(int(queue[2])));
    }
    return result;
}

bool CHemraDoc::EnsureReady(bool ask)
{
    if (!pCmd) {
        if (ask && AfxMessageBox(QStringLiteral("还没有联机! 是否现在联机?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
            Connect();
        if (!pCmd)
            return false;
    }
    const bool simulated = m_host.IsSimulated();
    if (ask && !bInitialised && !simulated
        && AfxMessageBox(QStringLiteral("仪器初始化失败, 是否现在初始化?"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        OnInitInstrument();
    return pCmd && (bInitialised || simulated);
}

bool CHemraDoc::SetPaused(bool paused)
{
    const bool old = bPaused.exchange(paused);
    if (!paused)
        KickQueue();
    return old;
}

void CHemraDoc::OnDrainFault()
{
    SetAlarmSound(true);
    AfxMessageBox(QStringLiteral("仪器检测到机芯排水故障，请排除后继续！"), MB_ICONSTOP);
}
