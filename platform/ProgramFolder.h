#pragma once

#include <QString>

// The program folder: HEMRA_HOME when set, else the executable's folder; always with a
// trailing "/".
QString ProgramFolder();
