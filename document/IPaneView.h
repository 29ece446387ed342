#pragma once

#include "platform/HemraWindow.h"

// Messages the single-position cleaning sequences post to the pane's progress bar.
inline constexpr UINT PBM_SETRANGE = 0x401;   // lParam: high word the upper bound
inline constexpr UINT PBM_SETPOS = 0x402;     // wParam: the position

// The operation pane of the single-position models as the document and the command layer
// use it. The pane sets the document's pPane when its window is made and clears it when the
// window goes; callers use it only while it is set and IsPaneEnabled().
class IPaneView
{
public:
    virtual ~IPaneView() = default;

    // Start the document's single test with code 0, 1 or 0x10001; on success nMode
    // becomes 1, 2 or 5 and the pane is disabled with its button blinking.
    virtual void OnWholeBloodTest() = 0;
    virtual void OnPlasmaTest() = 0;
    virtual void OnCapillaryPlasmaTest() = 0;
    // 0 when the document is not ready; otherwise runs the cutting disc (nMode 3 on,
    // 0 off).
    virtual int SetAssistedSampling(bool on) = 0;
    // 0 when the document is not ready; otherwise cleans the cell, or the capillary
    // (nMode 4 or 6).
    virtual int OnClean() = 0;
    virtual int OnCleanCapillary() = 0;

    // The pane's window exists and is enabled.
    virtual bool IsPaneEnabled() const = 0;
    // The progress bar (control 1116) that takes PBM_SETRANGE and PBM_SETPOS posts.
    virtual HWND ProgressBar() const = 0;
};
