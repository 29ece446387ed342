#pragma once

#include "model/CModelInfo.h"

#include <QString>
#include <array>

// The fixed table of the analyser models one installation can drive. Constant data:
// nothing writes it after start-up.

inline constexpr int kModelCount = 19;

// The row the application starts with before the settings name a model.
inline constexpr int kInitialModel = 4;

inline constexpr std::array<CModelInfo, kModelCount> ModelTable{{
    // name         command set                   pos  rings       A      L      C      P
    {"Avrel",     CmdSetClass::CCmdOstrel,      1, 2, 0, 0,   false, false, false, true},
    {"Avreli",    CmdSetClass::CCmdOstrel,      1, 2, 0, 0,   false, false, false, true},
    {"AvrelPlus", CmdSetClass::CCmdOstrel,      1, 2, 0, 0,   false, false, true, true},
    {"AvrelC",    CmdSetClass::CCmdOstrel,      1, 2, 0, 0,   false, false, true, true},
    // Bexan alone among the autosampler models has no liquid sensors.
    {"Bexan",     CmdSetClass::CCmdPimbra,     45, 30, 15, 0, true, false, false, true},
    {"Bexani",    CmdSetClass::CCmdPimbra,     45, 30, 15, 0, true, true, false, true},
    {"BexanPlus", CmdSetClass::CCmdQuenvaPlus, 45, 30, 15, 0, true, true, true, true},
    {"BexanC",    CmdSetClass::CCmdQuenvaPlus, 45, 30, 15, 0, true, true, true, true},
    {"BexanM",    CmdSetClass::CCmdQuenvaPlus, 45, 30, 15, 0, true, true, true, false},
    {"Corin",     CmdSetClass::CCmdPimbra,     60, 30, 30, 0, true, true, false, true},
    {"Corini",    CmdSetClass::CCmdPimbra,     60, 30, 30, 0, true, true, false, true},
    {"CorinPlus", CmdSetClass::CCmdQuenvaPlus, 60, 30, 30, 0, true, true, true, true},
    {"CorinC",    CmdSetClass::CCmdQuenvaPlus, 60, 30, 30, 0, true, true, true, true},
    {"CorinM",    CmdSetClass::CCmdQuenvaPlus, 60, 30, 30, 0, true, true, true, false},
    {"Delmo",     CmdSetClass::CCmdPimbra,     90, 30, 30, 30, true, true, false, true},
    {"Delmoi",    CmdSetClass::CCmdPimbra,     90, 30, 30, 30, true, true, false, true},
    {"DelmoPlus", CmdSetClass::CCmdQuenvaPlus, 90, 30, 30, 30, true, true, true, true},
    {"DelmoC",    CmdSetClass::CCmdQuenvaPlus, 90, 30, 30, 30, true, true, true, true},
    {"DelmoM",    CmdSetClass::CCmdQuenvaPlus, 90, 30, 30, 30, true, true, true, false},
}};

// The row whose name equals `name` without regard to case, or -1.
int FindModel(const QString &name);

// The index of the current row. Set once during start-up (from "/Type", "Setting.INI" or
// the model dialog) before any worker starts; kInitialModel until then.
int CurrentModelIndex();
// An index outside the table is refused (false) and the current row stays.
bool SetCurrentModelIndex(int index);

// The current row and its number of sample positions.
const CModelInfo *GetCurrentModel();
int GetPositionCount();
