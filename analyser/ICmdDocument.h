#pragma once

#include "platform/HemraWindow.h"

#include <QtGlobal>

class CHole;
class CQueue;

// What the command layer needs of the test document; the document implements it. UI
// thread only, except SetPaused (true) and IsPaused, which the sequences call on their
// workers after a cell overflow.
class ICmdDocument
{
public:
    virtual ~ICmdDocument() = default;

    virtual CHole *GetHole(int position) = 0;
    // Tells the views that a position's state changed.
    virtual void OnPositionState(int position) = 0;
    // False: no further measurement of the position.
    virtual bool CheckResult(int position) = 0;
    virtual void OnTestFinished(int position) = 0;
    virtual void OnCleanFinished() = 0;
    virtual void OnLivePoint(float x, float y, bool clear) = 0;
    // The first waiting position of the run queue from an index on, or -1.
    virtual int FindNextWaiting(int fromIndex) const = 0;
    virtual const CQueue &RunQueue() const = 0;
    virtual bool SetPaused(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetAlarmSound(bool on) = 0;
    virtual void OnDrainFault() = 0;
    // The liquid sensors' word: bits 0 and 1 a cleaning solution is low, bit 2 clear the
    // waste container is full.
    virtual quint32 LiquidWord() const = 0;
    virtual int AutoCleanAfter() const = 0;
    virtual int AutoCleanTimes() const = 0;
    // The operator screens' liquid-level alarm popup.
    virtual void ShowLiquidAlarm() = 0;
    // The operation pane's progress bar: the range 0 to upper, or the position.
    virtual void ShowCleanProgress(bool range, int value) = 0;
    // The line to the analyser was lost (the units need initialising once it is back), or
    // is back and initialised.
    virtual void OnLineState(bool up) { (void)up; }
};
