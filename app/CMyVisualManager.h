#pragma once

#include <QPalette>
#include <QtGlobal>

// The workstation's look: the Fusion style with a palette built from the appearance
// colour ("/color", 0x00BBGGRR).
class CMyVisualManager
{
public:
    static QPalette PaletteFor(quint32 clrAppearance);
    // Makes it the look of the whole program.
    static void Apply(quint32 clrAppearance);
};
