#pragma once

// The command set the document creates for a model. The enumerators keep the names of
// the command-set classes, so the document's factory reads like the table.
enum class CmdSetClass {
    CCmdOstrel,       // single position
    CCmdPimbra,       // autosampler
    CCmdQuenvaPlus,   // autosampler with capillary unit
};

// One row of the analyser model table: which command set drives the model, how the
// sample tray is laid out and which units the model has.
struct CModelInfo
{
    const char *name;        // compared without regard to case; stored in "Setting.INI"
    CmdSetClass pCmdClass;   // the command set's class (a class tag here, not a pointer)
    int nPositions;          // 1, 45, 60 or 90
    int nRing1;              // positions on tray ring 1 (2 on single-position models)
    int nRing2;
    int nRing3;
    bool bAutoSampler;       // sample tray with autosampler arm
    bool bLiquidSensors;     // cleaning-liquid and waste sensors
    bool bCapillary;         // capillary plasma unit
    bool bConePlate;         // rotational cone-plate test cell
};
