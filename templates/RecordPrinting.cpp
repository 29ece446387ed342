/*
 * Draws records through the default template, either onto a printer, one record a page, or into an
 * SVG file. Both ways load the template document, draw it with DrawAll under millimetre units and
 * then empty it with DeleteContents. Printing prepares the printer before the painter starts, then
 * loops over draw, abort check and move, the recordset's current row being what is drawn. Database
 * exceptions raised while drawing or moving are shown here and turn into 0 pages or false.
 */
#include "templates/RecordPrinting.h"

#include "model/CHemraRecordset.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/SaveFileWhole.h"
#include "templates/ArchiveFile.h"
#include "templates/CPTDoc.h"
#include "templates/CPTDocTemplate.h"
#include "templates/CPrintingDialog.h"
#include "templates/TemplateHost.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>
#include <algorithm>
#include <memory>

namespace {

// Ten units a millimetre: the page size in whole units is exact to a tenth of a millimetre.
constexpr int kSvgDpi = 254;

// BOF and EOF together mean an empty set; one alone still passes.
bool IsOpenWithRows(const CHemraRecordset *rs)
{
    return rs && rs->IsOpen() && !(rs->IsBOF() && rs->IsEOF());
}

// The union of the objects' boxes, normalised.
QRectF DrawnArea(const CPTDoc &doc)
{
    QRectF area;
    for (const auto &object : doc.m_objects) {
        const QRectF box = object->GetBounds().normalized();
        area = area.isNull() ? box : area.united(box);
    }
    return area;
}

} // namespace

PageNumbering PageNumbering::FromPrinter(const QPrinter &printer, unsigned minPage, unsigned maxPage)
{
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const unsigned from = range ? unsigned(printer.fromPage()) : minPage;
    const unsigned to = range ? unsigned(printer.toPage()) : maxPage;
    PageNumbering numbering;
    numbering.first = std::min(std::max(from, minPage), maxPage);
    // The direction is judged after the limits are applied. From 5 to 3 the pages are numbered 5,
    // 4, 3, 2, 1 and then stay at 1; the to-page sets the direction and does not end the job.
    numbering.step = to >= numbering.first ? 1 : -1;
    numbering.minPage = minPage;
    numbering.maxPage = maxPage;
    return numbering;
}

unsigned PageNumbering::Number(int printed) const
{
    // Signed 64-bit arithmetic lets the count fall below zero before it is clamped, where unsigned
    // would wrap to a huge number.
    const qint64 number = qint64(first) + qint64(step) * printed;
    return unsigned(std::clamp<qint64>(number, minPage, maxPage));
}

QString PrintDocumentName()
{
    return TemplateHost::instance().MainWindowTitle().left(31);
}

int PrintRecords(CPTDocTemplate &library, CHemraRecordset *recordset, bool currentOnly,
                 const PrintAdvance &advance, QPrinter *givenPrinter)
{
    if (!IsOpenWithRows(recordset))
        return 0;
    std::unique_ptr<CPTDoc> doc = library.LoadDefaultTemplate();
    if (!doc)
        return 0;
    QWidget *mainWindow = TemplateHost::instance().MainWindow();
    std::unique_ptr<QPrinter> ownPrinter;
    QPrinter *printer = JobPrinter(givenPrinter, ownPrinter);
    if (!doc->PreparePrinting(*printer, mainWindow))
        return 0;

    const QString docName = PrintDocumentName();
    printer->setDocName(docName);
    const QString port = printer->outputFileName().isEmpty() ? QStringLiteral("在 %1 上").arg(printer->printerName())
                                                             : QFileInfo(printer->outputFileName()).fileName();
    DisabledWindow disabled(mainWindow);
    CPrintingDialog progress(docName, printer->printerName(), port, mainWindow);
    QPainter painter;
    if (!painter.begin(printer)) {
        AfxMessageBox(QStringLiteral("未能启动打印作业。"), MB_ICONSTOP);
        return 0;
    }

    // Read after PreparePrinting, so that the page range chosen in the dialog counts.
    const PageNumbering numbering = PageNumbering::FromPrinter(*printer);
    int pages = 0;
    bool aborted = false;
    try {
        for (;;) {
            progress.SetPage(numbering.Number(pages));
            // Starting the painter already opened the first page, so a new one is asked for from
            // the second record on.
            if (pages > 0 && !printer->newPage()) {
                aborted = true;
                break;
            }
            // Each page needs the saved state back, or the millimetre scale would be applied on
            // top of the last page's.
            painter.save();
            SetMillimetreUnits(painter);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            doc->DrawAll({&painter, false, recordset});
            painter.restore();
            ++pages;
            if (!CPrintingDialog::AbortProc()) {
                aborted = true;
                break;
            }
            if (currentOnly)
                break;
            if (advance) {
                // The advance function gets the local pointer by reference and may replace or
                // clear it, so the pointer and its position are tested again before the next draw.
                if (advance(recordset) == 0 || !recordset || !recordset->IsOpen() || recordset->IsBOF()
                    || recordset->IsEOF())
                    break;
            } else {
                recordset->MoveNext();
                if (recordset->IsEOF())
                    break;
            }
        }
    } catch (const DaoException &e) {
        aborted = true;
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
    // Aborting comes before end(), which would otherwise complete the job. An aborted job returns
    // 0 even if pages were drawn.
    if (aborted)
        printer->abort();
    painter.end();
    doc->DeleteContents();
    return aborted ? 0 : pages;
}

bool ExportRecord(CPTDocTemplate &library, CHemraRecordset *record, const QString &path)
{
    std::unique_ptr<CPTDoc> doc = library.LoadDefaultTemplate();
    if (!doc) {
        AfxMessageBox(QStringLiteral("打印失败!"), MB_ICONSTOP);
        return false;
    }
    const QRectF page(0, 0, doc->m_pageWidth, doc->m_pageHeight);
    // With a page 210 mm wide and an object starting at -5, the view begins at -5 and is 215 wide:
    // 2150 units, the view box starting at -50. Without that offset the object's left part would
    // be cut off.
    const QRectF view = page.united(DrawnArea(*doc));
    constexpr qreal pxPerMm = kSvgDpi / 25.4;

    // Drawn into memory first, so a failure leaves no partial file.
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(kSvgDpi);
    generator.setSize(QSize(qRound(view.width() * pxPerMm), qRound(view.height() * pxPerMm)));
    generator.setViewBox(QRectF(view.topLeft() * pxPerMm, view.size() * pxPerMm));
    generator.setTitle(PrintDocumentName());
    try {
        QPainter painter(&generator);
        SetMillimetreUnits(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(page, Qt::white);
        doc->DrawAll({&painter, false, record});
        // The generator finishes its output when the painter ends, so this must happen before the
        // bytes are saved.
        painter.end();
    } catch (const DaoException &e) {
        doc->DeleteContents();
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return false;
    }
    doc->DeleteContents();

    if (QString reason; !SaveFileWhole(path, svg, &reason)) {
        AfxMessageBox(QStringLiteral("写文件 %1 失败: %2").arg(path, reason), MB_ICONSTOP);
        return false;
    }
    return true;
}
