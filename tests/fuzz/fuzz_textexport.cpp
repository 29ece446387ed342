// Arbitrary bytes as a Jastel or Ivren settings file (the first byte picks which) and as
// a line of a patient import file.
#include "platform/Gbk.h"
#include "plugins/ivren/CIvrenApp.h"
#include "plugins/jastel/CJastelApp.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Jastel::CJastelApp jastel;
    static Ivren::CIvrenApp ivren;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TextExport::CTextExportApp &app = (size > 0 && (data[0] & 1)) ? static_cast<TextExport::CTextExportApp &>(ivren)
                                                                    : static_cast<TextExport::CTextExportApp &>(jastel);
    if (app.ReadSettings(bytes)) {
        // What was read is written back as it is read again.
        const QByteArray written = app.SettingsBytes();
        if (!app.ReadSettings(written) || app.SettingsBytes() != written)
            std::abort();
        for (const auto &item : app.m_pBindItems->m_items) {
            if (!item)
                std::abort();
            item->FormatLine(app.flavour());
        }
    }
    const QStringList fields = TextExport::CTextExportApp::SplitImportLine(Gbk::decode(bytes));
    if (fields.isEmpty())
        std::abort();
    return 0;
}
