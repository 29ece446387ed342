#pragma once

#include "platform/DaoValue.h"

#include <QList>
#include <QString>
#include <utility>

class Database;

// One whole-blood result stored as the document stores it: its TestData row and one Visc
// row at each of the ten shear rates, in one transaction, through the record layer.
namespace ResultStore {

inline constexpr float kRates[10] = {1, 3, 5, 10, 30, 50, 100, 150, 200, 300};

// The TestData values go in as given; returns the new TestDataID.
int Store(Database &db, QDate day, int serial, const QList<std::pair<QString, DaoValue>> &values);

} // namespace ResultStore
