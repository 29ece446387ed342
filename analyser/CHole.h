#pragma once

#include "analyser/CSendTest.h"
#include "model/CPointArray.h"

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <utility>

// The test code of a position: low 16 bits the kind (0 whole blood, 1 plasma), high 16
// bits the channel (0 the cone-plate cell, 0x10000 the capillary unit).
using SampleCode = quint32;
inline constexpr SampleCode kCapillaryChannel = 0x10000;
inline constexpr int SampleKind(SampleCode code) { return int(code & 0xFFFF); }
inline constexpr int kSampleWholeBlood = 0;
inline constexpr int kSamplePlasma = 1;
inline constexpr SampleCode SampleChannel(SampleCode code) { return code & 0xFFFF0000u; }

// One sample position while it waits, is mixed, sampled, tested and stored; the live-point
// sink of its position. The document owns 90 of them for its whole life; never copied.
//
// Everything but raw, converted and the live fit is used on the UI thread only. `lock`
// guards raw, converted, bFitted and fParams: the test worker appends in AddPoint, and
// the UI thread takes it to copy the curves or to set the live fit.
class CHole : public CSendTest
{
public:
    // Converted live points are drawn up to this shear rate (1/s).
    static constexpr float kMaxLiveShearRate = 210.0f;

    CHole();
    CHole(const CHole &) = delete;
    CHole &operator=(const CHole &) = delete;

    // Clears the flags, both curves and the counters; keeps index, code, state and number.
    void Reset();
    // Worker thread: the point goes to raw unless a live fit is shown; with a live fit
    // shown, points up to 210 1/s go to converted as (shear rate, Casson viscosity).
    void AddPoint(float x, float y) override;
    void Clear(int) override {}

    // The document's "ShowPoints" copy that AddPoint reads; unset means on.
    void SetShowPointsSource(const std::atomic<bool> *showPoints) { m_showPoints = showPoints; }
    bool ShowPoints() const { return !m_showPoints || m_showPoints->load(); }

    // The live fit, set or cleared under the lock.
    void SetLiveFit(float c0, float c1);
    void ClearLiveFit();
    // Sizes of both curves, and dropping what came after them (a failed try's points),
    // under the lock.
    std::pair<int, int> CurveSizes() const;
    void TruncateCurves(std::pair<int, int> sizes);
    // Copies under the lock.
    CPointArray CopyRaw() const;
    CPointArray CopyConverted() const;

    int nIndex = 0;
    SampleCode nCode = 0;
    int nState = 0;       // 0 idle, 1 waiting, 2 taken, 3 mixed, 4 sampling, 5 testing, 6 done
    int nSerial = 0;
    bool bOverLimit = false;
    CPointArray raw;          // (time s, shear rate 1/s); guarded by lock
    CPointArray converted;    // (shear rate 1/s, viscosity mPa·s); guarded by lock
    bool bFitted = false;     // written under lock
    int nRetry = 0;
    float fParams[2] = {0.0f, 0.0f};   // written under lock
    int nAlarmRetry = 0;
    bool bRepeatAfterClean = false;
    // Its sequence ended without the completion message (failure, Abort): the document
    // may cancel it although it is in a run.
    bool bStopped = false;
    mutable std::mutex lock;

private:
    const std::atomic<bool> *m_showPoints = nullptr;
};
