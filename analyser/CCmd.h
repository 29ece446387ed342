#pragma once

#include "analyser/LockRanks.h"
#include "platform/HemraWindow.h"
#include "platform/RankedMutex.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class CHole;
class CPointArray;
class CSendTest;

// The analyser command object: the document makes exactly one, of the command set of the
// current model, and reaches the analyser only through these operations. Besides them it
// keeps the run deque, the (at most two) positions it has taken from the document's run
// queue; the run state machine that moves them works on it on the UI thread.
class CCmd
{
public:
    explicit CCmd(bool demo) : bDemo(demo) {}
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
    // Starts the test worker for the position; without the run machinery nothing starts.
    virtual void StartTest(quint32 code, int position);
    // One measurement; see CCmd485::RunTest.
    virtual bool RunTest(CPointArray *points, quint32 code, CSendTest *sink, QString *error) = 0;
    // Offers a position of the document's run queue; the run machinery decides.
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
    // Shut-down: ends every exchange and wait on the line at once, so that the threads
    // using this object can be joined before it is deleted. Nothing to close here.
    virtual void Close() {}

    // Clean (the position, capillary, async), capillary when the model has a capillary
    // unit and the code is on the capillary channel.
    void CleanPosition(const CHole *hole, bool async);
    bool IsQueued(int position) const;
    // Drops the first occurrence of the position from the run deque.
    void RemoveFromQueue(int position);
    int GetRunCount() const { return int(runDeque.size()); }

    // The test unit and cell.
    RankedMutex lockTest{LockRankTest, "lockTest"};
    // Positions taken from the run queue, the front the older; UI thread only.
    std::deque<int> runDeque;
    const bool bDemo;   // "/Sim"
};
