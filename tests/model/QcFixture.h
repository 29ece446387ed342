/*
 * Gives a test a working QC database and direct SQL access to it, so that expected rows are
 * written and read without the record sets under test. The constructor publishes the database and
 * the destructor withdraws it. The id returned by addBatch is what addData and addStatistic take
 * as their batch, and rows turns a query into strings that compare easily.
 */
#pragma once

#include "model/CQCDataSet.h"
#include "model/CQCReagentSet.h"
#include "model/CQCStatisticSet.h"
#include "model/DeliveredDatabases.h"
#include "model/QcDatabase.h"
#include "platform/Database.h"
#include "support/TestEnv.h"

#include <QDate>
#include <gtest/gtest.h>

// The delivered QC.mdb in the test's program folder, opened as the application's QC
// database, with helpers that write and read its rows directly.
class QcFixture
{
public:
    // Item IDs of the delivered rows.
    static constexpr int kViscLow = 1, kViscMiddle = 2, kViscHigh = 3, kPlasma = 4;

    // The order matters: the file must exist before it is opened, and it is open before other code
    // can reach it through QcDatabase.
    QcFixture()
    {
        DeliveredDatabases::CreateMissing(TestEnv::programFolder());
        qc.Open(TestEnv::programFolder() + "QC.mdb");
        QcDatabase::Set(&qc);
    }
    // This body runs before the member qc is destroyed, so QcDatabase is not left pointing at a
    // dead object.
    ~QcFixture() { QcDatabase::Set(nullptr); }

    int addBatch(const QString &batchNo, int type, QDate date = QDate(2026, 1, 5))
    {
        qc.Execute("INSERT INTO Reagent (BatchNo, Date, Type) VALUES (?, ?, ?)", {batchNo, date, type});
        return int(qc.LastInsertRowId());
    }
    int addData(int item, int batch, QDate date, float value)
    {
        qc.Execute("INSERT INTO Data (ItemID, ReagentID, Date, Value) VALUES (?, ?, ?, ?)",
                   {item, batch, date, value});
        return int(qc.LastInsertRowId());
    }
    // The SQL names the batch before the item, the reverse of the arguments.
    void addStatistic(int item, int batch, float average, float sd, bool specify)
    {
        qc.Execute("INSERT INTO Statistic (ReagentID, ItemID, Average, SD, Specify) VALUES (?, ?, ?, ?, ?)",
                   {batch, item, average, sd, specify});
    }
    // The rows of a query, each as its values joined by "|" (floats with %g).
    QStringList rows(const QString &sql, const QList<DaoValue> &params = {})
    {
        Recordset rs(&qc);
        rs.Open(Recordset::dbOpenSnapshot, sql, params);
        QStringList list;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs.GetFieldCount(); ++i) {
                const DaoValue v = rs.GetFieldValue(i);
                // Null is tested first, since a null value has nothing to convert.
                if (v.isNull())
                    values << "null";
                else if (v.type() == DaoType::Single || v.type() == DaoType::Double)
                    values << QString::asprintf("%g", v.toDouble());
                else if (v.type() == DaoType::Date)
                    values << v.dateTime().date().toString(Qt::ISODate);
                else if (v.type() == DaoType::Boolean)
                    values << (v.toBool() ? "1" : "0");
                else if (v.isText())
                    values << v.text();
                else
                    values << QString::number(v.toInt64());
            }
            list << values.join('|');
        }
        return list;
    }

    Database qc;
};
