#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>

class CCaliBox;
class CCmd;
class CPointArray;
class CSendTest;
class CWaitDlg;

// One measurement of the measuring dialogs: a worker calls CCmd::RunTest until a call
// succeeds or Stop clears the flag, while the UI thread waits in 100 ms steps and keeps
// its windows alive. The points array is the worker's until the run has ended.
//
// The worker is one of the command object's own, so the shut-down stops and joins it
// before the object is released; the line closed under it ends the run as stopped.
class MeasureRun
{
public:
    MeasureRun(CCmd *cmd, CPointArray *points, quint32 code, CSendTest *sink);
    // Stops and awaits the worker.
    ~MeasureRun();
    MeasureRun(const MeasureRun &) = delete;
    MeasureRun &operator=(const MeasureRun &) = delete;

    void Start();
    // Clears the flag; the worker ends after its current call.
    void Stop();
    // Awaits the worker; true when a call succeeded.
    bool Join();
    // Stops the run and keeps processing events in 100 ms steps until it has ended, so
    // the windows stay alive while the call in progress finishes.
    void StopPumping();
    bool Finished() const { return m_finished.load(); }
    // Waits at most 100 ms for the worker to finish; true when it has.
    bool WaitStep();

    // The whole run behind a wait dialog: the progress is the time since the start over
    // msPerPercent, clamped at 100. False when Cancel ended it (the run is stopped and
    // awaited) or no call succeeded.
    bool RunBehind(CWaitDlg &wait, int msPerPercent);

private:
    void Work(std::stop_token stop);
    void Finish();

    CCmd *m_cmd;
    CPointArray *m_points;
    quint32 m_code;
    CSendTest *m_sink;
    std::atomic<bool> m_measuring{false};
    std::atomic<bool> m_finished{true};   // until Start
    std::atomic<bool> m_succeeded{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
};

// False once the command object a dialog was given has been shut down or released by the
// document: the shut-down may run inside the dialog's own event processing, and the
// object (kept by the dialog's CCmd::Ref) must not be used after it.
bool CommandHeld(const CCmd *cmd);

// The decay rates of the raw curve measured so far, worked out on a copy because the
// worker keeps filling the curve; empty without a calibration or before two points.
CPointArray DecaySoFar(const CPointArray &raw, const CCaliBox *cali);
