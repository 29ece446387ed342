// Reads arbitrary bytes as a print template. Whatever reads must write again and read
// back to the same bytes; nothing else may happen (no other class, no leak, no crash).
#include "platform/CArchive.h"
#include "templates/CPTDoc.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CPTDoc doc;
    try {
        CArchive ar(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &TemplateClassRegistry());
        doc.Serialize(ar);
    } catch (const CArchiveException &) {
        return 0;
    } catch (const CPTDoc::Refused &) {
        return 0;
    }
    QByteArray stored;
    {
        CArchive out(&stored, &TemplateClassRegistry());
        doc.Serialize(out);
    }
    CPTDoc again;
    CArchive back(stored, &TemplateClassRegistry());
    again.Serialize(back);
    QByteArray storedAgain;
    {
        CArchive out(&storedAgain, &TemplateClassRegistry());
        again.Serialize(out);
    }
    if (storedAgain != stored || again.m_objects.size() != doc.m_objects.size()
        || again.m_selection.size() != doc.m_selection.size())
        std::abort();
    return 0;
}
