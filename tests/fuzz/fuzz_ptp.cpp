// Reads arbitrary bytes as a print template. Whatever reads must write again and read
// back to the same bytes, and open in the designer's view and draw there at its zooms;
// nothing else may happen (no other class, no leak, no crash, no endless drawing).
#include "platform/CArchive.h"
#include "templates/CPTDoc.h"
#include "templates/CPTView.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>

namespace {

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_ptp";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// The designer's path: the view opens the template on the whole page, then the zooms an
// operator picks, each drawn in full.
void OpenInDesigner(CPTDoc &doc)
{
    constexpr float kMm96 = 0.2646f;
    CPTView view(&doc, nullptr, kMm96);
    view.resize(400, 300);
    view.OnInitialUpdate();
    for (const char *zoom : {"页宽", "100", "500", "1"}) {
        view.SetZoomText(QString::fromUtf8(zoom));
        view.Redraw();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureApplication();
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
    OpenInDesigner(doc);
    return 0;
}
