// Reads arbitrary bytes as the calibration file ("CaliBox.setting": a length and the blob)
// and as a bare blob from the unit memory. A calibration that loads must store again in at
// most 512 bytes, and what it stores must load back to the same bytes.
#include "calibration/CCaliTesmar.h"
#include "platform/CArchive.h"

#include <cstdint>
#include <cstdlib>

namespace {

void checkStoresAgain(const CCaliTesmar &cali)
{
    const QByteArray stored = cali.saveBlob();
    if (stored.isEmpty() || stored.size() > CCaliBox::kMaxBlob)
        std::abort();
    CCaliTesmar again;
    if (!again.loadBlob(stored) || again.saveBlob() != stored)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        CCaliTesmar cali;
        try {
            CArchive ar(bytes);
            cali.Serialize(ar);
            checkStoresAgain(cali);
        } catch (const CArchiveException &) {
        }
    }
    CCaliTesmar cali;
    if (cali.loadBlob(bytes))
        checkStoresAgain(cali);
    return 0;
}
