// Arbitrary bytes as "Ferrow.config": read into a fresh application each time, its binding
// sets then cloned as the configuration sheet does.
#include "plugins/ferrow/CFerrowApp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Ferrow::CFerrowApp app;
    const bool whole = app.ReadSettings(bytes);
    for (const auto *sets : {&app.m_hisSets, &app.m_lisSets}) {
        for (const auto &set : *sets) {
            if (!set)
                std::abort();
            const auto clone = set->Clone();
            for (const auto &item : clone->m_items)
                if (!item)
                    std::abort();
        }
    }
    // A file that failed keeps no HIS set.
    if (!whole && !app.m_hisSets.empty())
        std::abort();
    return 0;
}
