#pragma once

#include "analyser/CCmd.h"
#include "analyser/CHole.h"
#include "analyser/CQueue.h"
#include "analyser/ICmdDocument.h"
#include "calibration/CCaliTesmar.h"
#include "model/CHemraRecordset.h"
#include "platform/DaoException.h"
#include "platform/DaoValue.h"
#include "platform/ICommandTarget.h"

#include <QList>
#include <QObject>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CCmd485;
class CCmdPimbra;
class CDevicePump;
class CDeviceTest;
class CMailbox;
class CSettingsStore;
class IDocumentDialogs;
class IDocumentHost;
class IDocumentView;
class IPaneView;
class IPageDialogs;
class IScreenServices;
class IWaitDialog;
struct QCSelection;

// The one test document of the workstation: the 90 sample positions and the run queue,
// the analyser command object and the calibration, the current record and the query
// recordset of the search screens, the sample numbers per day and kind; every change
// reaches the views through UpdateAllViews.
//
// Lives on the UI thread, and everything here is used there, except what the header
// marks as atomic (written or read by worker threads) and the positions' curves, which
// their own lock guards.
class CHemraDoc : public QObject, public ICmdDocument, public ICommandTarget
{
    Q_OBJECT

public:
    // Update hints (payload in brackets).
    static constexpr int HINT_POSITION_STATE = 1;     // [position index]
    static constexpr int HINT_RECORD_CLOSING = 2;
    static constexpr int HINT_CURRENT_RECORD = 3;
    static constexpr int HINT_SERIAL_CHANGED = 4;     // [position index], sender the editing view
    static constexpr int HINT_LIVE_POINT = 5;         // [CPointF *] (shear rate, viscosity)
    static constexpr int HINT_QUERY_REPLACED = 7;
    static constexpr int HINT_SHOW_QUERY = 9;
    static constexpr int HINT_RESULT_STORED = 10;     // [sample number]
    static constexpr int HINT_IS_LIVE_VIEW = 11;      // [int *], question
    static constexpr int HINT_RECORD_STEP = 12;       // [-1 or +1 as an index payload], previous or next
    static constexpr int HINT_LIVE_READING = 13;      // [CPointF *] (time, shear rate)
    static constexpr int HINT_BEFORE_AUTOCLEAN = 14;  // [int *], question
    // Quality control (QCSelection.h): the pane, the chart and the control dialogs.
    static constexpr int HINT_SHOW_QC = 15;
    static constexpr int HINT_QC_CHANGED = 16;         // null: recompute the range; else redraw
    static constexpr int HINT_QC_DATA_ADDED = 17;
    static constexpr int HINT_QC_RANGE = 18;           // [QCRange *]
    static constexpr int HINT_QC_POINT_DELETED = 19;   // [index in the selection's points]
    static constexpr int HINT_QC_POINT_CHANGED = 20;   // [index in the selection's points]
    static constexpr int HINT_QC_BATCH_ADDED = 21;     // [const QString *] the batch number

    static constexpr int kHoleCount = 90;

    explicit CHemraDoc(IDocumentHost &host, QObject *parent = nullptr);
    ~CHemraDoc() override;
    CHemraDoc(const CHemraDoc &) = delete;
    CHemraDoc &operator=(const CHemraDoc &) = delete;

    // The document of the run (null before it is made and after it is gone).
    static CHemraDoc *instance();

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    // Sample numbers, the calibration, the connection; on single-position models position
    // 0 is current and queued for the whole run. False: the calibration could not be made.
    virtual bool OnNewDocument();
    // False keeps the workstation open (the operator declined to stop a running test).
    // True: the command object has closed its line, every thread using it has ended and it
    // is gone.
    virtual bool CanCloseFrame();

    // Views.
    void AddView(IDocumentView *view);
    void RemoveView(IDocumentView *view);
    void UpdateAllViews(IDocumentView *sender, int hint, void *payload = nullptr);
    int HintInt(int hint);   // asks a question hint (11, 14); the answer

    // Positions and the queue.
    CHole *GetHole(int position) override;
    int GetNextSerial(int kind, bool advance);
    void SetNextSerial(int kind, int value);
    bool QueueTest(int position, SampleCode code, int serial, bool openRecord, bool advanceSerial);
    bool StartSingleTest(SampleCode code);
    // Also frees a position whose sequence stopped (see ReleaseStoppedPositions).
    void CancelTest(int position);
    // Its sequence ended without completing while it was in a run: it waits for 取消测试 or
    // a retest.
    static bool IsStopped(const CHole &hole);
    int MoveInQueue(int position, int newIndex);
    int InsertIntoQueue(int position);
    void KickQueue();
    int FindNextWaiting(int fromIndex) const override;
    bool EnsureReady(bool ask);
    bool SetPaused(bool paused) override;
    // Starts or stops the alarm sound; the sound's thread comes with the document threads.
    void SetAlarmSound(bool on) override;
    void OnDrainFault() override;

    // The current and query records.
    void SelectHole(int position);
    // Takes ownership of the recordset unless it already is pCurrent (then only refreshes).
    void SetCurrentRecord(CHemraRecordset *recordset);
    void OnCurrentRecordEdited(IDocumentView *view, CHemraRecordset *recordset);
    void RefreshRecord(int testDataId);
    // A new query over TestData with the filter (an SQL condition with '?' for each value)
    // and its values, by "日期, 序号". The new recordset replaces pQuery only once open: a
    // database error leaves pQuery as it was and reaches the caller (DaoException).
    void OpenQuery(const QString &filter, const QList<DaoValue> &values = {});
    bool LoadDeviceParams(bool save);

    // Result checking and storing.
    bool CheckResult(int position) override;
    void StoreResult(int position, int serial);
    void StoreViscRows(CHemraRecordset &record);
    bool IsCurveValid(int position);
    void OnTestFinished(int position) override;
    void OnCleanFinished() override;
    void OnLivePoint(float x, float y, bool clear) override;

    // The command layer's view of the document.
    void OnPositionState(int position) override;
    const CQueue &RunQueue() const override { return queue; }
    bool IsPaused() const override { return bPaused; }
    // Before the first reading, the word that raises no alarm.
    quint32 LiquidWord() const override { return bLiquidRead ? nLiquid.load() : kLiquidAllClear; }
    int AutoCleanAfter() const override { return nAutoCleanAfter; }
    int AutoCleanTimes() const override { return nAutoCleanTimes; }
    void ShowLiquidAlarm() override;
    void ShowCleanProgress(bool range, int value) override;
    // A lost line clears bInitialised; a line back sets it and leaves a status line.
    void OnLineState(bool up) override;
    // The status line the frame shows next (once), or nothing. UI thread.
    QString TakeStatusLine();
    static constexpr const char *kLineBackText = "与分析仪的通讯已恢复, 仪器已重新初始化.";

    // Takes the command object and hands it this document.
    void SetCommand(std::unique_ptr<CCmd> cmd);

    // The operator screens' services (null until the screens exist); not owned.
    void SetScreenServices(IScreenServices *screens) { pScreens = screens; }
    // The application's records (the manual test stores through it).
    IDocumentHost &Host() const { return m_host; }
    // The pages' dialogs (null until the pages exist); not owned.
    void SetPageDialogs(IPageDialogs *pages) { pPages = pages; }
    // The application's dialogs (null until the application sets them); not owned.
    void SetDocumentDialogs(IDocumentDialogs *dialogs) { pDialogs = dialogs; }
    // The main window's mailbox, which the threads post 0x363 and 0x510 to.
    void SetMainWindow(std::shared_ptr<CMailbox> window);

    // The document's menu and tool-bar commands and their enabling rules
    // (CHemraDocCommands.cpp).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    // Threads (CHemraDocThreads.cpp). Maintenance operations: 0 needle cleaning, 1 cell
    // cleaning, 2 drain, 3 normal maintenance, 4 capillary cleaning. False when one runs.
    bool StartMaintenance(int operation);
    bool IsMaintenanceRunning() const { return bMaintRunning; }
    bool IsAlarmSounding() const { return bAlarmRunning; }
    // The intensive maintenance on the UI thread, and its soak time (CHemraDocMaintenance.cpp).
    void OnMaintainIntensive();
    void OnSoakTime();
    // The soak minutes of a setting: above 60 and below 0 count as 60.
    static int SoakMinutes(int setting);
    // The soak status for the remaining whole seconds.
    static QString SoakText(int remainingSeconds);

    int nMode = 0;
    std::unique_ptr<CHemraRecordset> pCurrent;
    std::unique_ptr<CHemraRecordset> pQuery;
    // While set, the record editor shows pQuery and ignores hint 3.
    bool bQueryView = false;
    std::array<CHole, kHoleCount> holes;
    CQueue queue;
    int nNextSerial[2] = {1, 1};
    int nCurrentHole = -1;
    std::unique_ptr<CCmd> pCmd;
    std::atomic<bool> bInitialised{true};   // also the initialisation thread
    std::unique_ptr<CCaliTesmar> pCalibration;
    bool bParallel = true;
    std::atomic<bool> bPaused{false};        // also set by sequences on a cell overflow
    std::atomic<bool> bShowPoints{true};     // read by the positions' AddPoint
    int nAutoCleanAfter = 0;
    int nAutoCleanTimes = 3;
    IPaneView *pPane = nullptr;
    std::atomic<float> fTemperature{0.0f};   // monitor thread
    std::atomic<quint32> nLiquid{0};         // monitor thread
    std::atomic<bool> bLiquidRead{false};    // nLiquid holds a reading; not under "/Sim"
    static constexpr quint32 kLiquidAllClear = 4;
    float fViscLowMin = 0, fViscLowMax = 40, fViscHighMin = 0, fViscHighMax = 6.5f;
    float fPlasmMin = 0, fPlasmMax = 3;
    int nHandleStyle = 0;
    int nMaxRetryTimes = 2;
    // Reads the six limits, the handling style and the retry count from section "Alarm".
    void ReadAlarmSettings();
    // The quality-control pane's selection (it owns it; the chart edits a point in place).
    QCSelection *pQCSelection = nullptr;
    // Threads that use the command object; each one's stop token is its stop event. The
    // shut-down closes the command object's line, then stops and joins them.
    std::jthread hMonitor;
    std::jthread pMaintThread;
    std::jthread pInitThread;
    std::jthread pAlarmThread;
    std::atomic<bool> bInitDone{false};      // the initialisation thread
    // The threads' running flags, cleared by each thread as it ends.
    std::atomic<bool> bMaintRunning{false};
    std::atomic<bool> bInitRunning{false};
    std::atomic<bool> bAlarmRunning{false};
    // The monitor's pause between two readings (tests shorten it).
    std::chrono::milliseconds monitorInterval{1000};
    // The monitor tries to bring a lost line back at most this often.
    std::chrono::milliseconds lineRetryInterval{3000};
    // How long the intensive maintenance waits for the needle pump before it gives up.
    static constexpr quint32 kPumpIdleLimitMs = 60000;
    // How long the intensive maintenance tries for each lock before it pumps the dialog.
    static constexpr int kLockStepMs = 50;
    IScreenServices *pScreens = nullptr;
    IPageDialogs *pPages = nullptr;
    IDocumentDialogs *pDialogs = nullptr;

protected:
    // Makes the command set of the current model, connects it, reads the analyser's
    // parameter block, initialises the analyser and starts the monitor. False: no
    // command object.
    virtual bool Connect();
    // The analyser's initialisation; sets or clears bInitialised.
    virtual void OnInitInstrument();
    // The command set of the current model (tests give a simulated transport).
    virtual std::unique_ptr<CCmd> NewCommandSet();
    // Starts the initialisation thread that resumes the queue when done.
    virtual void StartInitThread();
    // Makes the calibration object and loads the calibration file. False: none.
    virtual bool CreateCalibration();

    IDocumentHost &m_host;

    // The threads' bodies.
    void MonitorThread(std::stop_token stop, CCmd485 *bus, CDeviceTest *test, CDevicePump *pump);
    // Starts the monitor thread on the command object (Connect does).
    void StartMonitor();
    void AlarmSoundThread(std::stop_token stop);
    void MaintenanceThread(std::stop_token stop, int operation);
    void InitThread(std::stop_token stop);
    // 0x363 (wParam 1), and 0x510, to the main window; any thread.
    void PostIdleUpdate();
    void PostResumeQueue();

private:
    void ReadSettings();
    QString m_statusLine;   // UI thread
    // The commands' bodies (CHemraDocCommands.cpp).
    void OnTestStart(int id);
    void BatchEntry(int kind);
    void OnCalibrate();
    void OnControlRun(int id);
    void OnCalibrateCapillary();
    void SaveCalibration();
    // Loads the calibration back from its backup; a failure is reported.
    void RestoreCalibration(const QString &backup);
    void OnExportOptions();
    void OnImportOptions();
    void OnAutoClean();
    // The pane when it exists and is enabled, else null.
    IPaneView *UsablePane() const;
    // A unit is really working: a position waits or is tested, a run is in the command
    // object's list, the operation pane runs an operation, or a maintenance or
    // initialisation thread drives the units. Hand-driven unit commands would collide.
    bool UnitsBusy() const;
    // Once the line is back, positions whose sequences the lost line stopped leave the run
    // and the queue, and the run goes on with the others.
    void ReleaseStoppedPositions();
    bool UpdateMaintenanceCommand(int id, CommandState &state) const;
    // Runs the maintenance operation's work on the calling thread.
    void RunMaintenance(int operation);
    void IntensiveMaintenanceBody(CCmdPimbra &cmd, IWaitDialog &wait);

    void ReadAlarmSettings(const CSettingsStore &store);
    // Closes the command object's line, joins every thread that uses it and releases it:
    // deleted at once, or once the last frame holding a CCmd::Ref has returned.
    void ShutDownCommand();
    // Deletes the released command objects no frame holds any more.
    void DropReleasedCommands();
    std::vector<std::unique_ptr<CCmd>> m_released;   // UI thread
    void StopThread(std::jthread &thread);
    bool IsCurrentSerial(int serial) const;
    void DropCurrentRecord();
    std::unique_ptr<CHemraRecordset> RecordForStore(CHole &hole, int serial);
    // A curve that is not a capillary reading analysed into the coefficients a record
    // keeps, clamped; false, with the operator told why, when the fit gives no viscosity
    // that may be stored.
    bool AnalyseForStore(CHole &hole, const CPointArray &raw, int serial, float c[2]);
    // Writes the raw curve and its analysed (clamped) coefficients c into the record.
    void StoreAnalysed(CHole &hole, CHemraRecordset &record, const CPointArray &raw, const float c[2],
                       bool capillary);
    // One part of a stored result: a database error that the transaction survives is kept
    // in errors and the result goes on; one that ended the transaction is raised.
    void StoreStep(CHemraRecordset &record, std::vector<DaoException> &errors, const std::function<void()> &step);
    void ApplyAlarmPolicy(CHole &hole, bool &again);

    bool m_modified = false;
    QList<IDocumentView *> m_views;
    std::shared_ptr<CMailbox> MainWindow() const;
    mutable std::mutex m_mainWindowMutex;   // guards m_mainWindow
    std::shared_ptr<CMailbox> m_mainWindow;
};
