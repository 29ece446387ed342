/*
 * Prints the daily or monthly list of test records as a table, and loads and stores the choice of
 * its columns. PrintListReport drives a job: ReadReportData turns the query into plain texts,
 * LayoutListReport places those texts and the rules on pages, and DrawReportPage paints one page
 * at a time. Layout is finished before the first page is drawn, so it has to measure with the
 * printer and fonts used for drawing. The whole-blood column stands for one printed column per
 * shear rate, and headings, cells and column count all expand it in the same rate order.
 */
#include "templates/ListReport.h"

#include "brontil/SongFont.h"
#include "model/NormalRange.h"
#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "templates/ArchiveFile.h"
#include "templates/CPrintingDialog.h"
#include "templates/RecordPrinting.h"
#include "templates/TemplateHost.h"

#include <QFile>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace {

const QString kSignature = QStringLiteral("日月报表");
constexpr qint32 kColumnFileVersion = 1;

// With 3 rates the 9 default columns become 9 + 2 = 11; with no rates the whole-blood column
// vanishes and 8 remain.
int ColumnCount(const QStringList &columns, int rates)
{
    int count = int(columns.size());
    if (columns.contains(kWholeBloodColumn))
        count += rates - 1;
    return count;
}

} // namespace

QStringList DefaultReportColumns()
{
    return {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("性别"),
            QStringLiteral("年龄"), kWholeBloodColumn,     QStringLiteral("血浆粘度"),
            QStringLiteral("血沉"), QStringLiteral("压积"), QStringLiteral("临床诊断")};
}

// Loading appends to columns rather than replacing them, so pass an empty list to get just the
// file's names. False from a load still leaves usable columns: the defaults are appended when the
// file cannot be opened or read or lacks the signature.
bool SerializeReportColumns(const QString &folder, QStringList &columns, bool store)
{
    const QString path = folder + kReportColumnFile;
    if (store) {
        QString error;
        const bool stored = StoreArchiveFile(path, [&columns](CArchive &ar) {
            ar.WriteString(kSignature);
            ar << kColumnFileVersion;
            ar.WriteStringArray(columns);
        }, &error);
        if (!stored)
            AfxMessageBox(error, MB_ICONSTOP);
        return stored;
    }

    QFile file(path);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw CArchiveException(CArchiveException::deviceError, file.errorString());
        CArchive ar(&file, CArchive::load);
        if (ar.ReadString() != kSignature) {
            AfxMessageBox(QStringLiteral("不是有效的报表文件!"));
            throw CArchiveException(CArchiveException::badFormat, QString());
        }
        qint32 version = 0;
        // The archive is sequential, so the version has to be taken out before the array can be
        // reached.
        ar >> version;
        // Read into a local list first, so an exception halfway leaves columns untouched for the
        // defaults.
        const QStringList stored = ar.ReadStringArray();
        columns += stored;
        return true;
    } catch (const CArchiveException &) {
        columns += DefaultReportColumns();
        return false;
    }
}

// Reads the rates first, then the records, and for each record its viscosities if that column is
// chosen. A DaoException is not caught here; PrintListReport turns it into a message.
ReportData ReadReportData(Database &db, const QString &sql, const QList<DaoValue> &params,
                          const QStringList &columns)
{
    ReportData data;
    data.columns = columns;
    std::vector<float> rates;
    {
        Recordset shear(&db);
        shear.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT [ShearRate] FROM [ShearRate]"));
        for (; !shear.IsEOF(); shear.MoveNext()) {
            const float rate = float(shear.GetFieldValue(0).toDouble());
            // rates and rateTexts grow together, so one index serves both and later viscs too.
            // With %g a float 2.2 prints as 2.2, without the digits its conversion to double adds.
            rates.push_back(rate);
            data.rateTexts.append(QString::asprintf("%g", double(rate)));
        }
    }
    Recordset records(&db);
    records.Open(Recordset::dbOpenSnapshot, sql, params);
    Recordset visc(&db);
    for (; !records.IsEOF(); records.MoveNext()) {
        ReportRecord record;
        record.date = VariantToText(records.GetFieldValue(QStringLiteral("日期")));
        for (const QString &column : columns) {
            // Only the record's own columns are read; a name it lacks prints empty.
            record.values.append(column != kWholeBloodColumn && records.HasField(column)
                                     ? VariantToText(records.GetFieldValue(column))
                                     : QString());
        }
        if (columns.contains(kWholeBloodColumn)) {
            // One slot per rate, empty until a row matches, so a missing measurement leaves a
            // blank cell instead of shifting its neighbours.
            record.viscs = QStringList(qsizetype(rates.size()), QString());
            visc.Open(Recordset::dbOpenSnapshot,
                      QStringLiteral("SELECT [ShearRate], [Visc] FROM [Visc] WHERE [TestDataID] = ?"),
                      {records.GetFieldValue(QStringLiteral("TestDataID"))});
            for (; !visc.IsEOF(); visc.MoveNext()) {
                // Floats compared as floats: a rate of 2.2 finds its row.
                const float rate = float(visc.GetFieldValue(0).toDouble());
                for (size_t i = 0; i < rates.size(); ++i) {
                    // The first row for a rate wins: a filled slot is padded on the left to six
                    // characters, so it is no longer empty even if its value was.
                    if (rates[i] == rate && record.viscs[qsizetype(i)].isEmpty())
                        record.viscs[qsizetype(i)] = QStringLiteral("%1").arg(VariantToText(visc.GetFieldValue(1)), 6);
                }
            }
            visc.Close();
        }
        data.records.push_back(record);
    }
    return data;
}

// Works in device pixels from (0, 0) of the printable area, moving y down past each item placed.
// Each page repeats company and title, then takes records until y reaches the bottom limit.
// Records are grouped only with their neighbours, so the query's order decides how often a date
// heading appears.
std::vector<ReportPage> LayoutListReport(const ReportData &data, QPaintDevice *device, QSize pageSize,
                                         const QFont &big, const QFont &normal)
{
    const QFontMetrics bigMetrics(big, device);
    const QFontMetrics metrics(normal, device);
    const int cw = metrics.horizontalAdvance(QStringLiteral("报"));
    const int ch = metrics.height();
    const int pageWidth = pageSize.width();
    const int pageHeight = pageSize.height();
    const int columnCount = ColumnCount(data.columns, int(data.rateTexts.size()));
    // Leaves 4 characters free on either side. For a page 2000 wide, cw 40 and 11 columns, (2000 -
    // 320) / 11 gives 152; the 8 pixels left over stay at the right.
    const int w = columnCount > 0 ? (pageWidth - 8 * cw) / columnCount : 0;
    const int centred = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // Word-wrapped cells hang from their top, as wrapped GDI text does.
    const int cellFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

    // The texts of a row of cells from x = 4·cw; returns the tallest text (at least ch).
    const auto row = [&](ReportPage &page, int y, const QStringList &texts) {
        // Starting at ch gives a row of empty cells the height of one line.
        int tallest = ch;
        int x = 4 * cw;
        for (const QString &text : texts) {
            const QRect cell(x, y, w, 3 * ch);
            if (!text.isEmpty()) {
                page.texts.push_back({cell, cellFlags, text, false});
                tallest = std::max(tallest, metrics.boundingRect(QRect(0, 0, w, 100 * ch), cellFlags, text).height());
            }
            x += w;
        }
        return tallest;
    };
    QStringList headings;
    for (const QString &column : data.columns) {
        if (column == kWholeBloodColumn) {
            for (const QString &rate : data.rateTexts)
                headings.append(QStringLiteral("全血") + rate);
        } else {
            headings.append(column);
        }
    }

    std::vector<ReportPage> pages;
    size_t next = 0;
    do {
        ReportPage page;
        int y = 2 * ch;
        const QRect companyBox = bigMetrics.boundingRect(QRect(0, y, pageWidth, pageHeight), centred, data.company);
        page.texts.push_back({QRect(0, y, pageWidth, companyBox.height()), centred, data.company, true});
        y += companyBox.height();
        const QRect titleBox = metrics.boundingRect(QRect(0, y + ch / 10, pageWidth, pageHeight), centred, data.title);
        page.texts.push_back({QRect(0, y + ch / 10, pageWidth, titleBox.height()), centred, data.title, false});
        y += titleBox.height();
        // Tested before a record is placed, so one that starts above this limit is completed even
        // if it ends below. The page number begins two lines further down.
        const int bottom = pageHeight - 6 * ch;
        const int g = ch / 5;
        QString group;
        bool first = true;
        // Without columns there is no table: the headings alone. Every page takes at
        // least one record, so a heading taller than the page cannot print pages for ever.
        while (columnCount > 0 && next < data.records.size() && (y < bottom || first)) {
            first = false;
            const ReportRecord &record = data.records[next];
            // The empty lines list marks the page's first record. The date alone would not do: a
            // record with an empty date equals the fresh group and would get no headings.
            if (record.date != group || page.lines.empty()) {
                group = record.date;
                page.texts.push_back({QRect(4 * cw, y + ch / 2, pageWidth, ch), Qt::AlignLeft | Qt::AlignTop,
                                      QStringLiteral("日期:") + record.date, false});
                // With ch 20 the date occupies y + 10 to y + 30 and the rule falls at y + 34.
                y += ch / 2 + 12 * ch / 10;
                page.lines.push_back(QLine(4 * cw, y, pageWidth - 4 * cw, y));
                y += g;
                y += g + row(page, y, headings);
                page.lines.push_back(QLine(4 * cw, y, pageWidth - 4 * cw, y));
            }
            y += g;
            QStringList cells;
            for (qsizetype i = 0; i < data.columns.size(); ++i) {
                if (data.columns[i] == kWholeBloodColumn)
                    cells += record.viscs.isEmpty() ? QStringList(data.rateTexts.size(), QString()) : record.viscs;
                else
                    cells.append(record.values.value(i));
            }
            // The row is placed at the current y before y moves on. With ch 20 and g 4, a one-line
            // record takes 4 + 4 + 20 = 28 pixels up to its rule.
            y += g + row(page, y, cells);
            page.lines.push_back(QLine(4 * cw, y, pageWidth - 4 * cw, y));
            ++next;
        }
        // The page is not in the list yet, hence the 1 added.
        const QString number = QString::number(pages.size() + 1);
        const int numberWidth = metrics.horizontalAdvance(number);
        page.texts.push_back({QRect(pageWidth - 3 * cw - numberWidth, pageHeight - 3 * ch - ch, numberWidth, ch),
                              Qt::AlignRight | Qt::AlignBottom, number, false});
        pages.push_back(std::move(page));
    } while (columnCount > 0 && next < data.records.size());
    return pages;
}

void DrawReportPage(QPainter &painter, const ReportPage &page, const QFont &big, const QFont &normal)
{
    // Width 0 is a cosmetic pen: one device pixel at any printer resolution.
    painter.setPen(QPen(Qt::black, 0));
    for (const QLine &line : page.lines)
        painter.drawLine(line);
    for (const ReportText &text : page.texts) {
        painter.setFont(text.big ? big : normal);
        painter.drawText(text.rect, text.flags, text.text);
    }
}

// Returns the number of pages drawn, 0 if the job never started. The dates are used only in the
// monthly title; the records are chosen by sql and params alone.
int PrintListReport(int command, Database &db, const QString &sql, const QList<DaoValue> &params, QDate from,
                    QDate to, const QStringList &columns, const QString &company, QPrinter *givenPrinter)
{
    ReportData data;
    try {
        data = ReadReportData(db, sql, params, columns);
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        return 0;
    }
    // Checked before the print dialog, so an empty period never asks for a printer.
    if (data.records.empty()) {
        AfxMessageBox(QStringLiteral("没有记录!"));
        return 0;
    }
    data.company = company.isEmpty() ? DefaultCompanyName() : company;
    if (command == ID_REPORT_MONTH) {
        const QLocale locale;
        data.title = QStringLiteral("血液粘度月报表\n%1 - %2")
                         .arg(locale.toString(from, QLocale::ShortFormat), locale.toString(to, QLocale::ShortFormat));
    } else {
        data.title = QStringLiteral("血液粘度日报表");
    }

    QWidget *mainWindow = TemplateHost::instance().MainWindow();
    std::unique_ptr<QPrinter> ownPrinter;
    QPrinter *printer = JobPrinter(givenPrinter, ownPrinter);
    // Compared after the dialog, so an output file set by the caller is accepted and only one
    // newly chosen there is refused.
    const QString outputBefore = printer->outputFileName();
    if (!CPrompter::instance().printDialog(printer, mainWindow))
        return 0;
    if (printer->outputFileName() != outputBefore && !printer->outputFileName().isEmpty()) {
        // The operator chose to print to a file in the dialog.
        AfxMessageBox(QStringLiteral("不支持打印到文件!"));
        printer->setOutputFileName(outputBefore);
        return 0;
    }

    const QString docName = PrintDocumentName();
    printer->setDocName(docName);
    // AbortProc handles events during the job, so the main window must not take input meanwhile.
    // Every return below enables it again.
    DisabledWindow disabled(mainWindow);
    CPrintingDialog progress(docName, printer->printerName(), QStringLiteral("在 %1 上").arg(printer->printerName()),
                             mainWindow);
    QPainter painter;
    if (!painter.begin(printer)) {
        AfxMessageBox(QStringLiteral("未能启动打印作业。"), MB_ICONSTOP);
        return 0;
    }
    const QFont big = MakeSongFont(14);
    const QFont normal = MakeSongFont(10);
    const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
    const std::vector<ReportPage> pages = LayoutListReport(data, printer, area.size(), big, normal);
    int printed = 0;
    for (const ReportPage &page : pages) {
        progress.SetPage(unsigned(printed + 1));
        // painter.begin has already opened the first page; asking for another before it would put
        // a blank sheet in front.
        if (printed > 0 && !printer->newPage())
            break;
        DrawReportPage(painter, page, big, normal);
        ++printed;
        // Asked after the page is counted, so a cancelled job still returns the pages drawn so
        // far.
        if (!CPrintingDialog::AbortProc()) {
            printer->abort();
            break;
        }
    }
    painter.end();
    return printed;
}
