#pragma once

#include "platform/DaoValue.h"

#include <QString>

// What Jet does with a value written into a column of another type: numbers become text
// in the C locale ("%.7g" for a single, "%.15g" for a double), texts that hold numbers,
// dates or True/False become those, integers are range-checked and whole numbers rounded
// half to even. A value that cannot be converted raises DaoException naming the column.
namespace DaoConvert {

DaoValue toColumn(const DaoValue &value, DaoType type, int size, const QString &column);

} // namespace DaoConvert
