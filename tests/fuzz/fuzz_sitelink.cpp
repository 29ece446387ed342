// Arbitrary bytes as Harnet's ".Config" and as an archived set of site-link bindings.
#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CClassRegistry.h"
#include "plugins/harnet/CHarnetApp.h"
#include "plugins/sitelink/CBindItem.h"

#include <QByteArray>
#include <cstdlib>

// Tries the same input on both readers in turn. Settings go into one application object that lives
// across inputs, and their outcome is ignored; a refused archive or a failed allocation is
// accepted, but a set that reads must hold no null item and survive cloning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harnet::CHarnetApp harnet;
    static CClassRegistry registry;
    // The comma expression registers the classes once, on the first call, and yields true.
    static const bool registered = (SiteLink::RegisterClasses(registry), true);
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    harnet.ReadSettings(bytes);
    try {
        CArchive ar(bytes, &registry);
        const auto set = ar.ReadNewObject<SiteLink::CBindItems>();
        if (set) {
            for (const auto &item : set->m_items)
                if (!item)
                    std::abort();
            set->Clone();
        }
    } catch (const CArchiveException &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
