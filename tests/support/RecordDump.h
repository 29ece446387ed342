#pragma once

#include <QString>

class Database;

// The whole stored state of one TestData record, found by its sample number: every column
// but the key, the number, the date and the time of creation, then its Visc rows by shear
// rate, each value written exactly. "none" when there is no such record. Two records hold
// the same result exactly when their texts are equal.
namespace RecordDump {

QString Of(Database &db, int serial);

} // namespace RecordDump
