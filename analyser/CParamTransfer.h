#pragma once

#include <QList>
#include <QStringList>

class CDeviceDesc;

// Moves the units' parameter blocks between the working copies and the units' memories.
// Units are given in the order test, motor, pump (null entries are skipped); the capillary
// unit keeps no block and is not passed.
class CParamTransfer
{
public:
    // Saves each block into its unit's memory from address 0, then reads it back and
    // compares it from byte 11 with what the save produces. False at the first unit whose
    // save, read-back or comparison fails; *messages names that unit.
    static bool WriteParamsToInstrument(const QList<CDeviceDesc *> &units,
                                        QStringList *messages = nullptr);
    // Loads each block from its unit's memory. A block that fails its CRC leaves the working
    // copy as it was (the unit is named, the result false); an unreadable one ends the load.
    static bool LoadParamsFromInstrument(const QList<CDeviceDesc *> &units,
                                         QStringList *messages = nullptr);
};
