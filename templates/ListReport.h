#pragma once

#include "platform/DaoValue.h"

#include <QDate>
#include <QFont>
#include <QLine>
#include <QList>
#include <QRect>
#include <QStringList>
#include <vector>

class Database;
class QPaintDevice;
class QPainter;
class QPrinter;

// The day and month list reports: one line a record, the operator's columns, the
// whole-blood viscosity split into a column a reference shear rate.

inline constexpr int ID_REPORT_DAY = 32878;      // "日报表(&D)"
inline constexpr int ID_REPORT_MONTH = 32879;    // "月报表(&M)"
inline constexpr int ID_REPORT_DESIGN = 32880;   // "自定义报表(&C)"

inline const QString kReportColumnFile = QStringLiteral("日月报表.r");
inline const QString kWholeBloodColumn = QStringLiteral("全血粘度");

QStringList DefaultReportColumns();

// Store: writes the column file of the folder (through a temporary file; a failure is
// reported and leaves the old file). Load: appends the stored columns, or the defaults
// when the file is missing or invalid ("不是有效的报表文件!" for a wrong signature).
bool SerializeReportColumns(const QString &folder, QStringList &columns, bool store);

// One record as the report shows it.
struct ReportRecord
{
    QString date;             // "日期" as text, the group
    QStringList values;       // one a column entry ("全血粘度" entries hold nothing)
    QStringList viscs;        // one a reference shear rate, "" when not found
};

// The report's data: the records of the query, the reference rates and the texts.
struct ReportData
{
    QString company;
    QString title;
    QStringList columns;      // as in the column file
    QStringList rateTexts;    // "%g" of each ShearRate row, in table order
    std::vector<ReportRecord> records;
};

// Reads the records of a query (ordered by "日期" and "序号") with their Visc values.
// Raises DaoException.
ReportData ReadReportData(Database &db, const QString &sql, const QList<DaoValue> &params,
                          const QStringList &columns);

// What a page draws, in device pixels.
struct ReportText
{
    QRect rect;
    int flags = 0;
    QString text;
    bool big = false;         // the company's 14-point font
};
struct ReportPage
{
    std::vector<ReportText> texts;
    std::vector<QLine> lines;
};

// The report laid out on pages of the given size with the two fonts measured on device.
std::vector<ReportPage> LayoutListReport(const ReportData &data, QPaintDevice *device, QSize page,
                                         const QFont &big, const QFont &normal);

// Draws a laid-out page on a painter in device pixels.
void DrawReportPage(QPainter &painter, const ReportPage &page, const QFont &big, const QFont &normal);

// Commands 32878 and 32879: the report of the query's records between from and to
// (the month report adds the range to its title). printer null: the default printer.
// Returns the pages printed.
int PrintListReport(int command, Database &db, const QString &sql, const QList<DaoValue> &params,
                    QDate from, QDate to, const QStringList &columns, const QString &company,
                    QPrinter *printer = nullptr);
