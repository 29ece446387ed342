#pragma once

#include <QString>

// What the bus connection needs of the workstation's switches and folders. The
// application fills it from its command line and settings before the command object is
// made; the fields carry the application's names.
struct BusOptions
{
    bool bSim = false;            // "/Sim": the analyser is simulated, nothing is sent
    bool bFixedPort = false;      // "/COM<n>" was given ...
    QString strPort;              // ... naming this port ("COM3" or a device path)
    bool bOpenTestOnly = false;   // "/OpenTestOnly": silent units other than the test unit are tolerated
    bool bOpenPortOnly = false;   // "/OpenPortOnly": opening a port is enough
    QString strSaveFolder;        // the save folder, ending in "/": "Cmd485.setting" lies there
};
