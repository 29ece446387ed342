// Reads arbitrary bytes as the calibration file ("CaliBox.setting": a length and the blob)
// and as a bare blob from the unit memory. A calibration that loads must store again in at
// most 512 bytes, and what it stores must load back to the same bytes. It must also be one
// a lookup can use: finite parameters and map, nominals rising by more than the tolerance,
// and every standard's decay rate finite from 1 to 240 1/s, so that a lookup between the
// standards gives a finite viscosity there.
#include "calibration/CCaliTesmar.h"
#include "platform/CArchive.h"

#include <QLoggingCategory>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkUsable(const CCaliTesmar &cali)
{
    for (int i = 0; i < 3; ++i)
        check(std::isfinite(cali.GetParam(i)));
    for (int i = 0; i < 2; ++i)
        check(std::isfinite(cali.GetMapNominal(i)) && std::isfinite(cali.GetMapMeasured(i)));
    const int n = cali.GetStandardCount();
    for (int i = 1; i < n; ++i)
        check(double(cali.GetStandard(i).GetNominal()) - cali.GetStandard(i - 1).GetNominal()
              > CCaliBox::kNominalTolerance);
    for (float x = CCaliBox::kLowestShear; x <= CCaliBox::kHighestShear; x += 0.5f) {
        std::vector<float> rates;
        for (int i = 0; i < n; ++i) {
            rates.push_back(cali.GetStandard(i).Evaluate(x));
            check(std::isfinite(rates.back()));
        }
        for (int i = 0; i < n; ++i) {
            check(std::isfinite(cali.Lookup({x, rates[size_t(i)]})));
            if (i > 0)
                check(std::isfinite(cali.Lookup({x, rates[size_t(i)] / 2 + rates[size_t(i) - 1] / 2})));
        }
    }
}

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
    // Every refused input would log a line.
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("hemra.calibration.warning=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        CCaliTesmar cali;
        try {
            CArchive ar(bytes);
            cali.Serialize(ar);
            checkUsable(cali);
            checkStoresAgain(cali);
        } catch (const CArchiveException &) {
        }
    }
    CCaliTesmar cali;
    if (cali.loadBlob(bytes)) {
        checkUsable(cali);
        checkStoresAgain(cali);
    }
    return 0;
}
