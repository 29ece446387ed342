#pragma once

#include "analyser/CHole.h"
#include "analyser/LockRanks.h"
#include "analyser/CmdMessages.h"
#include "platform/HemraWindow.h"
#include "platform/RankedMutex.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class CCmdWnd;
class CException;
class CMailbox;
class CPointArray;
class CSendTest;
class ICmdDocument;

// The analyser command object: the document makes exactly one, of the command set of the
// current model, and reaches the analyser only through these operations. Besides them it
// runs the positions it has taken from the document's run queue (at most two, the run
// deque) from mixing through sampling, testing and cleaning. Its workers report to the
// hidden command window, so every state change happens on the UI thread.
//
// Threads: every worker (test worker, asynchronous cleanings, sequences) is a jthread of
// the one list here. The owner calls Shutdown() before deleting the object; the destructor
// is too late, since workers call virtual operations.
class CCmd
{
public:
    // Made on the UI thread (the command window lives there).
    explicit CCmd(bool demo);
    virtual ~CCmd();
    CCmd(const CCmd &) = delete;
    CCmd &operator=(const CCmd &) = delete;

    virtual void ServiceSettings() {}
    virtual void AdjustSamplingWizard() {}
    virtual void Connect(int unused = 0) = 0;
    virtual void Mix(int position) = 0;
    virtual void AddSample(int position) = 0;
    virtual void CleanNeedle(int kind) = 0;
    // position -1: the cell of a single-position model.
    virtual void Clean(int position, bool capillary, bool async) = 0;
    virtual void Drain(int) {}
    // Starts the test worker for the position.
    virtual void StartTest(SampleCode code, int position);
    // One measurement; see CCmd485::RunTest.
    virtual bool RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error) = 0;
    // Offers a position of the document's run queue; UI thread, like every handler below.
    virtual void Enqueue(int position);
    virtual void OnMixed(int position);
    virtual void OnSampleAdded(int position);
    virtual void OnTestDone(int position);
    virtual void OnCleaned(int position, LPARAM capillary);
    virtual void OnLivePoint(WPARAM wParam, LPARAM lParam);
    virtual void OnClearCurve(WPARAM wParam, LPARAM lParam);
    virtual bool SaveSettings(const QString &) { return false; }
    virtual bool LoadSettings(const QString &) { return false; }
    virtual bool WriteParamsToInstrument() = 0;
    virtual bool LoadParamsFromInstrument() = 0;
    virtual int Reserved(int, int, int) { return 0; }
    virtual bool SetCuttingDisc(bool, int = 0) { return true; }
    // Above 1: the document may keep the calibration in the analyser.
    virtual int GetStorageLevel() const { return 0; }
    // "该机型无演示程序!" on models without a demonstration.
    virtual void Demo();
    virtual void ShowVersions(QStringList &) const {}
    virtual void CollectLocks(std::vector<RankedMutex *> &locks) { locks.push_back(&lockTest); }
    // True: the position's test is finished (no further measurement).
    virtual bool CompleteTest(int position);
    // Ends every exchange and wait on the line at once. Nothing to close here.
    virtual void Close() {}
    // The line to the analyser went away and is not back yet: every exchange fails at once.
    virtual bool LineLost() const { return false; }
    // Any thread, holding no lock of this object: brings a lost line back (reopens the
    // port and initialises the units); false while it cannot. Raises nothing.
    virtual bool RecoverLine() { return true; }
    // UI thread: the line was lost (its message, once) or is back.
    virtual void OnLineState(bool up);
    // Boxes of what the owner runs on the units (the initialisation, also on its own
    // thread): through the same queue as every other box of this layer, so that none
    // stacks on another and no thread waits for an answer while it holds the unit locks.
    // Any thread; on the UI thread the box is shown before this returns. The lost line's
    // message is not queued again while one waits.
    void ReportLineLost();
    void ReportFailure(const CException &error);

    // The message shown once when the line to the analyser is lost.
    static const char *const kLineLostText;
    // Its text, naming the positions the lost line stopped in the run. UI thread.
    QString LineLostMessage() const;

    // The document the handlers work on; set on the UI thread before any run.
    void SetDocument(ICmdDocument *document) { m_document = document; }
    ICmdDocument *Document() const { return m_document; }

    // Stops every worker, closes the command window's mailbox and the line, and joins the
    // workers; afterwards no worker runs, none starts, and nothing reaches a handler. The
    // owner calls it on the UI thread before deleting the object.
    void Shutdown();
    // Shutdown has begun: every exchange fails, and a frame that got the object before
    // stops using it.
    bool ShuttingDown() const { return m_shuttingDown; }

    // A frame that runs an event loop of its own while it uses the object (a box, a sheet,
    // a dialog) holds a Ref: the shut-down may run inside that loop, and the owner deletes
    // the object only once the last Ref has gone. Back from each nested loop the holder
    // checks ShuttingDown(). UI thread only.
    class Ref
    {
    public:
        Ref(CCmd *cmd = nullptr);
        ~Ref();
        Ref(const Ref &) = delete;
        Ref &operator=(const Ref &) = delete;
        CCmd *get() const { return m_cmd; }
        CCmd *operator->() const { return m_cmd; }
        operator CCmd *() const { return m_cmd; }

    private:
        CCmd *const m_cmd;
    };
    bool Referenced() const { return m_refs > 0; }
    // Calls done on the UI thread when the last Ref goes (the owner posts the deletion
    // from there); UI thread.
    void WhenUnreferenced(std::function<void()> done) { m_unreferenced = std::move(done); }
    // A measuring dialog's worker joins the list, so that Shutdown stops and joins it
    // before the object goes; false once Shutdown has begun.
    bool StartMeasuringWorker(std::function<void(std::stop_token)> body) { return StartWorker(std::move(body)); }

    // Clean (the position, capillary, async), capillary when the model has a capillary
    // unit and the code is on the capillary channel.
    void CleanPosition(const CHole *hole, bool async);
    bool IsQueued(int position) const;
    // Drops the first occurrence of the position from the run deque.
    void RemoveFromQueue(int position);
    // After a position left the run deque: the first mixed one waiting there is sampled,
    // and while there is room the next waiting position is offered. UI thread.
    void GoOn();
    int GetRunCount() const { return int(runDeque.size()); }

    // The test worker: up to five tries, then the Abort/Retry/Ignore question; the sink
    // (the position, looked up on the UI thread) gets the points.
    void TestThread(std::stop_token stop, int position, SampleCode code, CHole *sink);

    // UI thread: the waiting error reports are shown and the waiting Abort/Retry/Ignore
    // questions asked, one box after the other: called while a box of these is open (from
    // its event loop), they leave the rest to it, so boxes never stack.
    void AnswerTestQuestion();
    void ShowErrorReports();

    // The test unit and cell.
    RankedMutex lockTest{LockRankTest, "lockTest"};
    std::unique_ptr<CCmdWnd> pWnd;   // the hidden window; UI thread
    // Positions taken from the run queue, the front the older; UI thread only.
    std::deque<int> runDeque;
    // The needle syringe still holds the air cushion of a mixing run dropped while paused.
    std::atomic<bool> bAirCushionHeld{false};
    const bool bDemo;   // "/Sim"
    // Automatic multiple cleaning; UI thread only.
    int nAutoCleanLeft = 0;
    bool bAutoCleanPending = false;
    int nSamplesInRow = 0;
    quint32 dwLastTestTick = 0;
    int nAutoCleanHole = -1;

    // How often the test worker tries before it asks.
    static constexpr int kTestTries = 5;

protected:
    // Starts a worker of the list; false once Shutdown has begun. The body's exceptions
    // are caught at its outermost frame.
    bool StartWorker(std::function<void(std::stop_token)> body);
    // Posts to the command window; dropped once it is closed. Any thread.
    bool PostToWindow(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    std::shared_ptr<CMailbox> Mailbox() const { return m_mailbox; }
    // A worker's error report, shown on the UI thread; the worker goes on at once.
    void PostErrorReport(const CException &error);
    void PostErrorReport(const QString &text, UINT type);
    // The failure handling of every sequence: an overflow pauses the document and posts
    // the drain fault; any other failure of ours is reported through the posted error
    // box; the user exception is silent. False after a caught failure.
    bool Guarded(const std::function<void()> &sequence);
    // The position's sequence ended without its completion message.
    void PostStopped(int position) { PostToWindow(WM_CMD_STOPPED, WPARAM(position)); }
    // The cleaning's progress for the operation pane.
    void PostProgressRange(int upper);
    void PostProgressPos(int position);

private:
    struct Worker
    {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    struct Question;
    // Asks the Abort/Retry/Ignore question on the UI thread; a stop counts as Abort.
    int AskTestFailed(std::stop_token stop, const QString &text);
    void ShowPendingBoxes();
    bool m_boxOpen = false;   // UI thread: a report or question box is open
    int m_refs = 0;                          // UI thread: Refs held
    std::function<void()> m_unreferenced;    // UI thread

    ICmdDocument *m_document = nullptr;
    std::shared_ptr<CMailbox> m_mailbox;
    std::atomic<bool> m_shuttingDown{false};
    mutable std::mutex m_workersMutex;   // guards m_workers
    std::list<Worker> m_workers;
    mutable std::mutex m_pendingMutex;   // guards m_questions and m_reports
    struct Report
    {
        QString text;
        UINT type = 0;   // MB_*
        bool lineLost = false;   // the text is made when the box is shown
    };
    void QueueReport(Report report);
    // On the UI thread: what waits is shown now.
    void ShowNowOnUiThread();
    std::deque<std::shared_ptr<Question>> m_questions;
    std::deque<Report> m_reports;
};
