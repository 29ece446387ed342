#include "app/CFrameDocumentLink.h"

#include "app/FrameCommands.h"
#include "document/CHemraDoc.h"
#include "document/IGroupInputDlg.h"
#include "document/IPaneView.h"
#include "document/IScreenServices.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"

#include <cstdlib>

bool CFrameDocumentLink::QueueTest(int position, quint32 code, int serial, bool openRecord, bool advanceSerial)
{
    return m_doc.QueueTest(position, SampleCode(code), serial, openRecord, advanceSerial);
}

void CFrameDocumentLink::CancelTest(int position)
{
    m_doc.CancelTest(position);
}

void CFrameDocumentLink::KickQueue()
{
    m_doc.KickQueue();
}

bool CFrameDocumentLink::CanCloseFrame()
{
    return m_doc.CanCloseFrame();
}

void CFrameDocumentLink::UpdateAllViews(IDocumentView *sender, int hint, void *payload)
{
    m_doc.UpdateAllViews(sender, hint, payload);
}

void CFrameDocumentLink::RefreshRecord(int testDataId)
{
    m_doc.RefreshRecord(testDataId);
}

bool CFrameDocumentLink::HasCommand() const
{
    return m_doc.pCmd != nullptr;
}

bool CFrameDocumentLink::IsQueueEmpty() const
{
    return m_doc.queue.IsEmpty();
}

float CFrameDocumentLink::GetTemperature() const
{
    return m_doc.fTemperature.load();
}

void CFrameDocumentLink::SetTemperature(float celsius)
{
    m_doc.fTemperature = celsius;
}

std::optional<quint32> CFrameDocumentLink::GetLiquid() const
{
    // No liquid reading is taken until the document's monitor runs.
    return std::nullopt;
}

void CFrameDocumentLink::ShowVersions(QStringList &lines) const
{
    if (m_doc.pCmd)
        m_doc.pCmd->ShowVersions(lines);
}

IPaneView *CFrameDocumentLink::UsablePane() const
{
    return m_doc.pPane && m_doc.pPane->IsPaneEnabled() ? m_doc.pPane : nullptr;
}

void CFrameDocumentLink::BatchEntry(int kind)
{
    if (!m_doc.pScreens)
        return;
    std::unique_ptr<IGroupInputDlg> dlg = m_doc.pScreens->NewGroupInputDlg();
    dlg->nFirstHole = 1;
    dlg->nLastHole = GetPositionCount();
    dlg->nKind = kind;
    dlg->nFirstSerial = m_doc.GetNextSerial(kind, false);
    dlg->nLastSerial = dlg->nFirstSerial + std::abs(dlg->nLastHole - dlg->nFirstHole);
    if (dlg->DoModal() != IDOK)
        return;
    // From the first to the last as entered, counting down when the last is lower.
    const int step = dlg->nLastHole >= dlg->nFirstHole ? 1 : -1;
    int serial = dlg->nFirstSerial;
    for (int position = dlg->nFirstHole;; position += step, ++serial) {
        if (!m_doc.QueueTest(position - 1, SampleCode(dlg->nKind), serial, position == dlg->nFirstHole, true))
            break;
        if (position == dlg->nLastHole)
            break;
    }
}

bool CFrameDocumentLink::OnCommand(int id)
{
    const bool autoSampler = GetCurrentModel()->bAutoSampler;
    switch (id) {
    case ID_ALARM_ACK:
        m_doc.SetAlarmSound(false);
        return true;
    case ID_WHOLE_BLOOD_TEST:
    case ID_PLASMA_TEST:
    case ID_ASSISTED_SAMPLING:
    case ID_CAPILLARY_PLASMA_TEST:
        if (autoSampler) {
            if (id == ID_WHOLE_BLOOD_TEST || id == ID_PLASMA_TEST)
                BatchEntry(id == ID_WHOLE_BLOOD_TEST ? 0 : 1);
        } else if (IPaneView *pane = UsablePane()) {
            if (id == ID_WHOLE_BLOOD_TEST)
                pane->OnWholeBloodTest();
            else if (id == ID_PLASMA_TEST)
                pane->OnPlasmaTest();
            else if (id == ID_CAPILLARY_PLASMA_TEST)
                pane->OnCapillaryPlasmaTest();
            else
                pane->SetAssistedSampling(true);
        }
        return true;
    case ID_CLEAN_CELL:
    case ID_CLEAN_CAPILLARY:
        if (autoSampler)
            return false;
        if (IPaneView *pane = UsablePane())
            id == ID_CLEAN_CELL ? pane->OnClean() : pane->OnCleanCapillary();
        return true;
    default:
        return false;
    }
}

bool CFrameDocumentLink::OnUpdateCommand(int id, CommandState &state)
{
    const bool autoSampler = GetCurrentModel()->bAutoSampler;
    switch (id) {
    case ID_WHOLE_BLOOD_TEST:
    case ID_PLASMA_TEST:
    case ID_ASSISTED_SAMPLING:
    case ID_CAPILLARY_PLASMA_TEST:
        state.enabled = m_doc.pCmd && (autoSampler || UsablePane());
        return true;
    case ID_CLEAN_CELL:
    case ID_CLEAN_CAPILLARY:
        if (autoSampler)
            return false;
        state.enabled = m_doc.pCmd && UsablePane();
        return true;
    default:
        return false;
    }
}
