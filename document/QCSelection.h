#pragma once

#include <QList>
#include <QString>

// One stored control result: the day (whole days of its date as an OLE date, day 0 being
// 1899-12-30), the value in mPa·s and its Data.ID.
struct QCPoint
{
    qint32 day = 0;
    float value = 0.0f;
    qint32 id = 0;
};

// The quality-control pane's current selection, which the document publishes through
// pQCSelection (null while no item and batch are selected) and the chart reads at every
// drawing. Owned by the pane; UI thread only.
struct QCSelection
{
    qint32 itemId = -1;       // -1 forces a reload at the next selection change
    qint32 batchId = 0;
    float average = 0.0f;     // target mean, 0 when there is none
    float sd = 0.0f;          // target SD, 0 when there is none
    QList<QCPoint> points;    // the batch's results of the item, by date
    QString title;
    bool specify = false;
};

// The display range {from, to} carried by hint 18, as OLE days.
struct QCRange
{
    qint32 from = 0;
    qint32 to = 0;
};
