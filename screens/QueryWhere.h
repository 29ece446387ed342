#pragma once

#include "platform/DaoValue.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the search form holds: each criterion with its enabling box.
struct QueryCriteria
{
    enum DateMode { Months = 0, Days = 1, Between = 2, Today = 3 };
    enum AgeMode { Less = 0, Greater = 1, AgeBetween = 2 };

    bool byDate = true;
    int dateMode = Today;
    int months = 1;
    int days = 1;
    QDate from;
    QDate to;
    bool bySerial = false;
    QString serial;
    bool byCase = false;
    QString caseNumber;
    bool byName = false;
    QString name;
    bool bySex = false;
    int sex = 1;              // list index: 0 "女", 1 "男"
    bool byAge = false;
    int ageMode = AgeBetween;
    int ageLess = 30;
    int ageGreater = 30;
    int ageFrom = 20;
    int ageTo = 50;
    // Rows of the extra grid (field, value) while it is shown; rows without a field are
    // left out by the builder.
    QList<QPair<QString, QString>> extra;
};

// A condition on TestData with a '?' for each value, and the values in order. Nothing
// the operator typed enters the text: values are bound, field names are checked columns.
struct QueryWhere
{
    QString where;
    QList<DaoValue> values;
    QString error;            // not empty: the search must not run
};

// The first day of the search "N months back" from today: N div 12 years and N mod 12
// months back, on today's day of the month counted from the 1st (running over into the
// next month when the earlier month is shorter).
QDate MonthsBack(QDate today, int months);

// An operator's LIKE text with Jet's wildcards ('*', '?') as SQLite's, and a typed '%',
// '_' or '\' escaped (for ESCAPE '\').
QString LikePattern(const QString &typed);

// The where-clause of the criteria on the day today; columns: TestData's column names.
QueryWhere BuildQueryWhere(const QueryCriteria &criteria, QDate today, const QStringList &columns);
