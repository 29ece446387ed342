// Arbitrary bytes as "Gallin.config": reading never crashes, and what it keeps can be
// written again.
#include "plugins/gallin/CGallinApp.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Gallin::CGallinApp app;
    app.ReadSettings(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const auto *sets : {&app.m_hisSets, &app.m_lisSets})
        for (const auto &set : *sets)
            if (!set || set->Clone()->m_items.size() != set->m_items.size())
                std::abort();
    // Only plain passwords would need the key; drop them so writing needs no key file.
    app.m_strHisConnect.clear();
    app.m_strLisConnect.clear();
    Gallin::CGallinApp again;
    if (!again.ReadSettings(app.SettingsBytes()) || again.m_lisSets.size() != app.m_lisSets.size())
        std::abort();
    return 0;
}
