#pragma once

// The live-point sink of a running test: sample positions, the live chart and the
// measuring dialogs receive each measured point as the test worker reads it. Called on
// the worker's thread; implementers guard what they touch.
class CSendTest
{
public:
    // The shear rate that marks a point as a capillary reading.
    static constexpr float kCapillaryMark = 9999.0f;

    virtual ~CSendTest() = default;
    // One measured point: time in s and shear rate in 1/s (a capillary reading: the
    // reading and 9999).
    virtual void AddPoint(float x, float y) = 0;
    // The running curve is to be discarded; flag as the test worker sends it.
    virtual void Clear(int flag) = 0;
};
