/*
 * Passes the frame's calls straight to the test document and keeps no state beyond the reference
 * to it, so the document must outlive this object. A few methods read document members directly
 * and turn them into plain values. Return values come back unchanged, which leaves queue and
 * command rules to the document.
 */
#include "app/CFrameDocumentLink.h"

#include "document/CHemraDoc.h"

bool CFrameDocumentLink::QueueTest(int position, quint32 code, int serial, bool openRecord, bool advanceSerial)
{
    // The frame's plain number is wrapped in SampleCode here.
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
    // Until the flag is set, nLiquid holds no reading; nullopt keeps that distinct from a real 0.
    if (!m_doc.bLiquidRead)
        return std::nullopt;
    return m_doc.nLiquid.load();
}

void CFrameDocumentLink::ShowVersions(QStringList &lines) const
{
    // With no command object the list stays as it was.
    if (m_doc.pCmd)
        m_doc.pCmd->ShowVersions(lines);
}

QString CFrameDocumentLink::TakeStatusLine()
{
    return m_doc.TakeStatusLine();
}

bool CFrameDocumentLink::OnCommand(int id)
{
    return m_doc.OnCommand(id);
}

bool CFrameDocumentLink::OnUpdateCommand(int id, CommandState &state)
{
    return m_doc.OnUpdateCommand(id, state);
}
