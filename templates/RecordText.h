#pragma once

#include "templates/PTDrawContext.h"

#include <QString>

class CHemraRecordset;
class CItemSet;
class CViscSet;
class Database;

// What the record-bound template objects and the list reports share.
namespace RecordText {

// The text colour of computed texts in the designer.
constexpr quint32 kGreyText = 0x00808080;

// The context has a record, open, with rows.
bool IsUsable(const CHemraRecordset *record);
// Male when "性别" is non-zero; raises on a database error.
bool IsMale(const CHemraRecordset &record);
// The drawing record's sex: female without a usable record or on a database error.
bool IsMaleOrFemale(const PTDrawContext &context);
// The database of the drawing's record; null (the main one) without a record.
Database *DatabaseOf(const PTDrawContext &context);
// An item's normal range for the sex.
QString RangeFor(const CItemSet &items, bool male);
// The value text followed by its mark against the range: "↑", "↓" or two spaces.
QString Marked(const QString &value, const QString &range);
// Opens the record's Visc rows by ascending rate and moves to the N-th (N 0 as 1).
void OpenViscRow(CViscSet &visc, const CHemraRecordset &record, int n);
// The range for the sex of the ShearRate row whose rate equals rate taken to two
// decimals (compared as floats); false when there is none. Raises on a database error.
bool FindShearRateRange(Database *db, float rate, bool male, QString *range);

} // namespace RecordText
