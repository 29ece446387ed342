#pragma once

#include "analyser/CCmdPimbra.h"

// The command set of the autosampler models with a capillary unit (with or without the
// cone-plate cell): the autosampler set plus the capillary channel. A plasma position on
// the capillary channel is sampled into the capillary instead of the cell, measured there
// and followed by a capillary rinse instead of the cell wash, so the command layer tests
// a capillary and a cone-plate position side by side.
//
// Locks: lockArm first, then lockSyringe (and lockWash for the rinse), lockCapillary last.
// The rinse gives back arm, syringe and wash before it waits for the capillary unit, so
// the next position's mixing or sampling goes on meanwhile.
class CCmdQuenvaPlus : public CCmdPimbra
{
public:
    using CCmdPimbra::CCmdPimbra;

    // Refuses every position while the newest one taken into the run is capillary
    // plasma; otherwise the command layer's offer.
    void Enqueue(int position) override;
    // A capillary-channel position: the capillary sampling on a worker, which posts
    // WM_CMD_SAMPLE_ADDED, or WM_CMD_STOPPED after a failure; otherwise the cone-plate
    // sampling.
    void AddSample(int position) override;
    // The needle rinse on models with the cone-plate cell; otherwise nothing.
    void CleanNeedle(int kind) override;
    // capillary: the capillary rinse, on a worker posting WM_CMD_CLEANED (position, 1)
    // when async is set, else on the calling thread posting nothing. Otherwise the cell
    // wash.
    void Clean(int position, bool capillary, bool async) override;
    // The capillary rinse: the needle at the capillary inlet pushes the rinse fillings
    // through it, the arm goes back to the wash station, then the capillary unit is
    // awaited. post: WM_CMD_CLEANED (position, lParam) once the arm is back; posted tells
    // whether it went. False after a caught failure.
    virtual bool CleanCapillary(bool post, int position, LPARAM lParam, bool *posted = nullptr);

    // The capillary sampling's body on the calling thread (the worker runs it); exposed
    // for tests.
    void CapillarySampleSequence(int position, SampleCode code);
};
