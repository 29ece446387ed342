// The version reader's ELF section lookup over arbitrary bytes.
#include "brontil/base/ElfSection.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView image(data, qsizetype(size));
    ElfSection::find(image, ".hemra_version");
    ElfSection::find(image, "");
    return 0;
}
