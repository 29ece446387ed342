#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Database;

// The statistics over the stored records: the normal values per reference shear rate and
// sex, and the two HTML pages (sample count, disease). Every outside text goes into SQL
// as a bound value, and into the pages escaped.

// The records of a date interval, or all of them.
struct StaInterval
{
    bool all = false;
    QDate from;
    QDate to;
};

// One reference shear rate's figures; index 0 women ("性别" False), 1 men.
struct CNormalData
{
    float shearRate = 0;
    float mean[2] = {0, 0};
    float sd[2] = {0, 0};
    int count[2] = {0, 0};
};

struct NormalStatistics
{
    std::vector<CNormalData> rates;
    CNormalData plasma;       // shearRate unused
};

// The mean and standard deviation of the values inside the present normal ranges of the
// records without a clinical diagnosis. Returns the message that stopped it, or empty.
// Database errors inside a pass are shown (through the prompter) and end that pass only.
// betweenPasses runs after the women's pass (another program may change the rates then).
QString ComputeNormalValues(Database &db, const StaInterval &interval, NormalStatistics &out,
                            const std::function<void()> &betweenPasses = {});

// Writes the accepted ranges ("女", "男" text of each shear rate, then plasma's) into
// ShearRate and Items and derives the indices' ranges. Returns a database error, or empty.
QString WriteNormalRanges(Database &db, const NormalStatistics &stats, const QStringList &female,
                          const QStringList &male);

// The grouping fields of the sample count, in the list's (GBK) order.
QStringList GroupingFields();

// The two pages as UTF-8; timeText is the "统计时间" line's text. Raise DaoException.
QByteArray SampleCountPage(Database &db, const StaInterval &interval, const QString &field,
                           const QString &company, const QString &timeText);
QByteArray DiseasePage(Database &db, const StaInterval &interval, const QString &company,
                       const QString &timeText);

// Writes a page under its name into a folder only this user can read, and returns its
// path; empty (with the error) when it cannot.
QString SaveReportPage(const QString &fileName, const QByteArray &page, QString *error);
// That folder: $XDG_RUNTIME_DIR/hemra-reports, else a private folder of this run.
QString ReportFolder();
