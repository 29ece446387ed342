#pragma once

#include "drivers/CDriverApp.h"
#include "drivers/TransferSession.h"

#include <vector>

// Wixor fetches the instrument's stored results as one block in a transfer that runs
// inside OpenDevice on the UI thread; the port is open only meanwhile. Each record's
// value goes to the host as a plain value (WM_DEVICE_VALUE).
class CWixorApp : public CDriverApp
{
public:
    CWixorApp();

    int OpenDevice() override;   // always 0: never opened automatically
    int GetType() override { return 1; }
    const char *GetDevDesc() const override { return "Wixor血小板聚集测试仪"; }

private:
    void RunTransfer();
    // Receives the length and the block into m_buffer; false when the transfer ended.
    bool ReceiveBlock(TransferSession &session);

    std::vector<uint8_t> m_buffer;   // refilled from its start by every transfer
    int m_nReceived = 0;
};
