#pragma once

#include <QString>
#include <functional>

class CHemraRecordset;
class CPTDocTemplate;
class QPrinter;

// The page numbers of a record print job: the first is the larger of the print dialog's
// from-page and the minimum page, limited by the maximum page; they count down when the
// to-page lies below it. Without a page range the numbers start at the minimum page.
// The records printed do not depend on them.
struct PageNumbering
{
    unsigned first = 1;
    int step = 1;
    unsigned minPage = 1;
    unsigned maxPage = 0xFFFF;

    static PageNumbering FromPrinter(const QPrinter &printer, unsigned minPage = 1, unsigned maxPage = 0xFFFF);
    // The number of the page after that many printed, kept within the minimum and maximum.
    unsigned Number(int printed) const;
};

// Moves the recordset (or replaces it) to the next record to print; 0 stops.
using PrintAdvance = std::function<int(CHemraRecordset *&recordset)>;

// Prints records one page each through the default template: only the current record
// (currentOnly), every record from the current one to the end (no advance), or as the
// advance function moves. printer: the printer to use (null: the default printer); the
// print dialog goes through the prompter. A database error aborts the job with its
// message. Returns the number of pages printed.
int PrintRecords(CPTDocTemplate &library, CHemraRecordset *recordset, bool currentOnly,
                 const PrintAdvance &advance = {}, QPrinter *printer = nullptr);

// Writes the current record drawn through the default template as an SVG file: the page
// white at its size in millimetres, the view box the page united with what is drawn.
// No template: "打印失败!". A database error shows its message and writes nothing.
bool ExportRecord(CPTDocTemplate &library, CHemraRecordset *record, const QString &path);

// The filter the result list offers for ExportRecord, and the extension it adds to a
// name without it.
inline const QString kExportFilter = QStringLiteral("SVG 图形 (*.svg)");
inline const QString kExportSuffix = QStringLiteral(".svg");

// The document name of a print job: the main window's title cut to 31 characters.
QString PrintDocumentName();
