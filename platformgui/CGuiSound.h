#pragma once

#include "platform/Sound.h"

// The desktop's bell for every beep: rung on the UI thread; the caller then waits the
// tone's duration in real time, as it would for the speaker. The bell has no pitch.
class CGuiSound : public Sound
{
public:
    void beep(int frequency, int ms) override;
};

// Makes the desktop's bell the program's sound. Call once, after the QApplication.
void InstallGuiSound();
