// The document's life, its views and its current and query records.

#include "document/CHemraDoc.h"

#include "analyser/AnalyserLog.h"
#include "analyser/CCmd485.h"
#include "document/DocumentSettings.h"
#include "document/IDocumentHost.h"
#include "document/IDocumentView.h"
#include "document/IPaneView.h"
#include "document/IScreenServices.h"
#include "model/AppSettings.h"
#include "model/ModelTable.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"

#include <QDate>
#include <cstdlib>

namespace {

// Set by the constructor; the destructor clears it only while it still points to the document
// being destroyed.
CHemraDoc *g_doc = nullptr;

// The alarm limits are texts, read as the C library reads numbers.
float ReadLimit(const CSettingsStore &store, const QString &key, const char *defaultText)
{
    // strtod stops at the first character that does not fit a number: "6.5x" reads as 6.5, and
    // text without a number as 0.
    const QByteArray text =
        store.GetProfileString(DocumentSettings::kAlarm, key, QString::fromLatin1(defaultText)).toLatin1();
    return float(std::strtod(text.constData(), nullptr));
}

} // namespace

CHemraDoc::CHemraDoc(IDocumentHost &host, QObject *parent) : QObject(parent), m_host(host)
{
    for (int i = 0; i < kHoleCount; ++i) {
        holes[size_t(i)].nIndex = i;
        // The position gets the address of the switch, not its value, so a later change of
        // bShowPoints needs no further call.
        holes[size_t(i)].SetShowPointsSource(&bShowPoints);
    }
    g_doc = this;
    ReadSettings();
}

CHemraDoc::~CHemraDoc()
{
    pCurrent.reset();
    pQuery.reset();
    // Joins the threads that use the command object while the calibration and the positions still
    // exist.
    ShutDownCommand();
    // Called directly because a queued call to this object is discarded once it is destroyed.
    DropReleasedCommands();
    for (std::unique_ptr<CCmd> &cmd : m_released) {
        // Still held by a frame that outlives the document: left to it rather than freed
        // under it.
        qCWarning(lcAnalyser) << "a released command object is still in use";
        // The callback from ShutDownCommand captures this document; left in place, the last
        // release would call into a destroyed object.
        cmd->WhenUnreferenced(nullptr);
        (void)cmd.release();
    }
    pCalibration.reset();
    StopThread(pAlarmThread);
    if (g_doc == this)
        g_doc = nullptr;
}

CHemraDoc *CHemraDoc::instance()
{
    return g_doc;
}

void CHemraDoc::ReadSettings()
{
    using namespace DocumentSettings;
    const CSettingsStore store(CSettingsStore::kWorkstation);
    const QString &settings = AppSettings::kSettings;
    bParallel = store.GetProfileInt(settings, kParallel, kParallelDefault) != 0;
    bShowPoints = store.GetProfileInt(settings, kShowPoints, kShowPointsDefault) != 0;
    nAutoCleanAfter = store.GetProfileInt(settings, kAutoCleanAfter, kAutoCleanAfterDefault);
    nAutoCleanTimes = store.GetProfileInt(settings, kAutoCleanTimes, kAutoCleanTimesDefault);
    ReadAlarmSettings(store);
}

void CHemraDoc::ReadAlarmSettings()
{
    ReadAlarmSettings(CSettingsStore(CSettingsStore::kWorkstation));
}

void CHemraDoc::ReadAlarmSettings(const CSettingsStore &store)
{
    using namespace DocumentSettings;
    fViscLowMin = ReadLimit(store, kViscLowMin, "0");
    fViscLowMax = ReadLimit(store, kViscLowMax, "40");
    fViscHighMin = ReadLimit(store, kViscHighMin, "0");
    fViscHighMax = ReadLimit(store, kViscHighMax, "6.5");
    fPlasmMin = ReadLimit(store, kPlasmMin, "0");
    fPlasmMax = ReadLimit(store, kPlasmMax, "3");
    nHandleStyle = store.GetProfileInt(kAlarm, kHandleStyle, kHandleStyleDefault);
    nMaxRetryTimes = store.GetProfileInt(kAlarm, kMaxRetryTimes, kMaxRetryTimesDefault);
}

bool CHemraDoc::OnNewDocument()
{
    // Both kinds of sample start from the same number of the day and are counted separately
    // afterwards.
    const int next = m_host.GetNextSerialOfDay(QDate::currentDate());
    nNextSerial[0] = next;
    nNextSerial[1] = next;
    if (!CreateCalibration())
        return false;
    // The result is not needed: without a command object pCmd is null, the calibration warning is
    // skipped and the document still opens.
    Connect();
    if (pCmd && !pCalibration->IsCalibrated())
        AfxMessageBox(QStringLiteral("仪器还没有标定!"), MB_ICONSTOP);
    if (!GetCurrentModel()->bAutoSampler) {
        nCurrentHole = 0;
        pCurrent.reset();
        holes[0].nSerial = nNextSerial[0];
        queue.Add(0);
    }
    return true;
}

bool CHemraDoc::CreateCalibration()
{
    pCalibration = std::make_unique<CCaliTesmar>();
    pCalibration->Load();
    return true;
}

void CHemraDoc::SetCommand(std::unique_ptr<CCmd> cmd)
{
    // The threads working on the old object must have ended before pCmd is replaced.
    ShutDownCommand();
    pCmd = std::move(cmd);
    if (pCmd)
        pCmd->SetDocument(this);
}

void CHemraDoc::OnPositionState(int position)
{
    UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));
}

void CHemraDoc::ShowLiquidAlarm()
{
    if (pScreens)
        pScreens->ShowLiquidAlarm();
}

void CHemraDoc::ShowCleanProgress(bool range, int value)
{
    // The pane is disabled while it cleans, which is when the progress is meant for it.
    if (!pPane)
        return;
    // PBM_SETRANGE takes the minimum in the low word and the maximum in the high word: a value of
    // 100 becomes 0x00640000, the range 0 to 100.
    if (range)
        PostMessage(pPane->ProgressBar(), PBM_SETRANGE, 0, LPARAM(value & 0xFFFF) << 16);
    else
        PostMessage(pPane->ProgressBar(), PBM_SETPOS, WPARAM(qint64(value)), 0);
}

bool CHemraDoc::CanCloseFrame()
{
    // Ending on a termination signal nobody is asked: the run stops as at any shut-down.
    for (int i = 0; i < queue.GetSize() && !CPrompter::quitting(); ++i) {
        const int state = holes[queue[i]].nState;
        // States 2 to 5 count as a running test. One such position is enough to ask, so a yes ends
        // the loop and a no leaves everything running.
        if (state >= 2 && state <= 5) {
            if (AfxMessageBox(QStringLiteral("正在测试, 确实要退出吗?"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                != IDYES)
                return false;
            break;
        }
    }
    ShutDownCommand();
    return true;
}

void CHemraDoc::ShutDownCommand()
{
    // The command object's shut-down joins its own workers and closes the line, which ends
    // every exchange and wait at once (a failure then is the silent user exception), so
    // the threads below finish promptly; the object goes only once nothing can use it
    // any more.
    if (pCmd)
        pCmd->Shutdown();
    StopThread(hMonitor);
    StopThread(pMaintThread);
    StopThread(pInitThread);
    // pCmd is emptied only after the joins, so a thread that is just finishing still finds the
    // object. A second shut-down finds null here and returns below.
    std::unique_ptr<CCmd> cmd = std::move(pCmd);
    // With no references left, cmd goes out of scope on this return and deletes the object at
    // once.
    if (!cmd || !cmd->Referenced())
        return;
    // A box, sheet or dialog further up the stack still uses it (this may run inside its
    // event loop): it goes from the event loop once the last of them has returned.
    cmd->WhenUnreferenced([this] {
        // Queued because a direct call would delete the object, and this callback with it, while
        // the callback is still running.
        QMetaObject::invokeMethod(this, &CHemraDoc::DropReleasedCommands, Qt::QueuedConnection);
    });
    m_released.push_back(std::move(cmd));
}

void CHemraDoc::DropReleasedCommands()
{
    std::erase_if(m_released, [](const std::unique_ptr<CCmd> &cmd) { return !cmd->Referenced(); });
}

void CHemraDoc::StopThread(std::jthread &thread)
{
    if (!thread.joinable())
        return;
    // The request has to come before the join, which would otherwise wait for a thread that was
    // never told to stop. Once joined, the thread is no longer joinable, so calling this again
    // does nothing.
    thread.request_stop();
    thread.join();
}

void CHemraDoc::AddView(IDocumentView *view)
{
    // A view is listed once at most, so adding it twice does not make it hear each hint twice.
    if (view && !m_views.contains(view))
        m_views.append(view);
}

void CHemraDoc::RemoveView(IDocumentView *view)
{
    m_views.removeAll(view);
}

void CHemraDoc::UpdateAllViews(IDocumentView *sender, int hint, void *payload)
{
    // A view may remove itself (or another) while it is told.
    const QList<IDocumentView *> views = m_views;
    for (IDocumentView *view : views) {
        // The second test skips a view that was removed since the copy was made and may already be
        // deleted. A view added meanwhile is not told until the next update.
        if (view != sender && m_views.contains(view))
            view->OnUpdate(sender, hint, payload);
    }
}

int CHemraDoc::HintInt(int hint)
{
    int answer = 0;
    // Views answer by writing through the payload pointer; if none does, the answer stays 0.
    UpdateAllViews(nullptr, hint, &answer);
    return answer;
}

bool CHemraDoc::IsCurrentSerial(int serial) const
{
    // EOF and BOF together mean an empty recordset, which has no row to read the number from.
    return pCurrent && pCurrent->IsOpen() && !(pCurrent->IsEOF() && pCurrent->IsBOF())
           && pCurrent->GetFieldInt(QStringLiteral("序号")) == serial;
}

void CHemraDoc::DropCurrentRecord()
{
    // Sent before the reset, so the views can let go of the recordset while it still exists.
    UpdateAllViews(nullptr, HINT_RECORD_CLOSING);
    pCurrent.reset();
}

void CHemraDoc::SelectHole(int position)
{
    CHole *hole = GetHole(position);
    if (!hole)
        return;
    nCurrentHole = position;
    // A position in state 0 has no record to show: pCurrent ends up null and the views are told to
    // refresh.
    if (hole->nState == 0) {
        if (pCurrent)
            DropCurrentRecord();
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
        return;
    }
    // Selecting the position whose record is already open neither reloads it nor tells the views.
    if (IsCurrentSerial(hole->nSerial))
        return;
    DropCurrentRecord();
    pCurrent = m_host.GetTestRecord(hole->nSerial, QDate::currentDate(), false);
    UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
}

void CHemraDoc::SetCurrentRecord(CHemraRecordset *recordset)
{
    if (recordset) {
        if (CHole *hole = GetHole(nCurrentHole))
            hole->nSerial = recordset->GetFieldInt(QStringLiteral("序号"));
    }
    // Resetting the pointer to the recordset it already holds would delete that recordset and keep
    // a dangling pointer. Null clears the current record.
    if (recordset != pCurrent.get())
        pCurrent.reset(recordset);
    UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
}

void CHemraDoc::OnCurrentRecordEdited(IDocumentView *view, CHemraRecordset *recordset)
{
    // Edits in any other recordset, such as pQuery, must not renumber the current position.
    if (!recordset || recordset != pCurrent.get() || !recordset->IsOpen()
        || (recordset->IsEOF() && recordset->IsBOF()))
        return;
    const bool autoSampler = GetCurrentModel()->bAutoSampler;
    CHole *hole = GetHole(nCurrentHole);
    // With an auto sampler the edit counts only for an existing position that is not in state 0;
    // other models go on even without a position.
    if (autoSampler && (!hole || hole->nState == 0))
        return;
    if (hole) {
        const int serial = recordset->GetFieldInt(QStringLiteral("序号"));
        if (serial != hole->nSerial) {
            hole->nSerial = serial;
            UpdateAllViews(view, HINT_SERIAL_CHANGED, IDocumentView::IndexPayload(hole->nIndex));
            // Numbering goes on from the edited number within the same kind: 12 typed here passes
            // 13 as the next one.
            if (autoSampler)
                SetNextSerial(SampleKind(hole->nCode) != 0 ? 1 : 0, serial + 1);
        }
    }
    UpdateAllViews(view, HINT_CURRENT_RECORD);
}

void CHemraDoc::RefreshRecord(int testDataId)
{
    if (pCurrent && pCurrent->IsOpen() && !(pCurrent->IsEOF() && pCurrent->IsBOF())
        && pCurrent->GetFieldInt(QStringLiteral("TestDataID")) == testDataId)
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
}

void CHemraDoc::OpenQuery(const QString &filter, const QList<DaoValue> &values)
{
    auto query = std::make_unique<CHemraRecordset>();
    query->SetFilter(filter, values);
    query->SetSort(QStringLiteral("日期, 序号"));
    query->Open(Recordset::dbOpenDynaset, QStringLiteral("SELECT * FROM TestData "));
    pQuery = std::move(query);
    UpdateAllViews(nullptr, HINT_QUERY_REPLACED);
}

bool CHemraDoc::LoadDeviceParams(bool save)
{
    // The cast also gives null when pCmd is null, so a missing command object and a command set of
    // another type both answer false.
    auto *bus = dynamic_cast<CCmd485 *>(pCmd.get());
    if (!bus)
        return false;
    return save ? bus->SaveParamsToStream(nullptr) : bus->LoadParamsFromStream(nullptr);
}
