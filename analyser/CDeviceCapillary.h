#pragma once

#include "analyser/CDeviceDesc.h"

// The capillary unit 'D': starts a plasma measurement and gives its reading; keeps no
// parameter block.
class CDeviceCapillary : public CDeviceDesc
{
public:
    explicit CDeviceCapillary(CDeviceDriver **driverSlot);
    ~CDeviceCapillary() override;

    // 'G': the reading, unsigned 16 bits.
    virtual CCommandResult ReadMeasurement(float *value);
    virtual CCommandResult CommandH();           // 'H': after the last rinse filling
    virtual CCommandResult CommandL();           // 'L': after every other filling
    virtual CCommandResult StartMeasurement();   // 'I'

    // No block: nothing is saved or read, and the load always counts as valid.
    bool SaveParams(IStream &stream, QString *error = nullptr) override;
    CParamBlock::LoadResult LoadParams(IStream &stream) override;
    void ResetParams() override {}

protected:
    // A reading of 0.
    QByteArray SimulatedReply(char command, const QByteArray &data) override;
};
