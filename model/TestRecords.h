#pragma once

#include "model/CHemraRecordset.h"

#include <QDate>
#include <QString>
#include <memory>

class CViscSet;
class DaoException;
class Database;

// The TestData records of a day and sample number, shared by the application and the
// document.
namespace TestRecords {

// The highest "序号" stored for the day plus 1; 1 when the day has none.
int GetNextSerialOfDay(Database *db, QDate date);
// The TestData recordset on the record of that sample number and day (serial -1: the next
// number of the day); with create, a missing record is made with the tester's name in
// "检验医生", and a record without Visc rows gets one a reference shear rate. A name the
// column cannot hold leaves it empty; the recordset keeps why (TakeNotStored). Null when
// there is none and create is false. Database errors raise DaoException.
std::unique_ptr<CHemraRecordset> GetTestRecord(Database *db, int serial, QDate date, bool create,
                                               const QString &tester);

// Adds a Visc row (value 0) to the open Visc set of one record for every reference shear
// rate it lacks, in ascending order; rates are compared as the single-precision values
// both tables hold.
void AddMissingViscRows(CViscSet &visc, int testDataId);

// The characters a TestData column holds when it is a sized text column, else 0 (no limit,
// or no such column).
int TextColumnSize(Database *db, const QString &column);
// The characters an operator's name may have: the records keep it in "检验医生" and
// "核对医生"; 0 when neither limits it.
int OperatorNameSize(Database *db);

// What the operator is told when a value was not stored: its fields (or "part of the
// result") and why; the same for a value of the sample's result; and when nothing of the
// sample's result was stored.
QString NotStoredText(const DaoException &e);
QString NotStoredText(int serial, const DaoException &e);
QString ResultNotStoredText(int serial, const DaoException &e);

} // namespace TestRecords
