#pragma once

#include "platform/DaoValue.h"

#include <QString>

#include <vector>

// The nineteen hemorheology indices derived from the haematocrit, the ESR, the plasma
// viscosity and the whole-blood viscosity at 1, 30 and 200 1/s, and the normal ranges of
// the indices derived from those of their inputs. The computations work on plain values;
// CHemraRecordset::ComputeDerivedIndices and DeriveIndexNormalRanges read the inputs from
// Data.mdb and write the results.

// The inputs of one record; 0 stands for a missing value.
struct IndexInputs
{
    float hct = 0.0f;      // "压积", a fraction
    float esr = 0.0f;      // "血沉"
    float plasma = 0.0f;   // "血浆粘度"
    float visc1 = 0.0f;    // whole blood at 1 1/s
    float visc30 = 0.0f;   // whole blood at 30 1/s
    float visc200 = 0.0f;  // whole blood at 200 1/s
};

enum class IndexValueType { Single, Double, Text };

// One index to write into its TestData column. value is a Single, a Double or "%.2f"
// text; Null when the formula is not finite.
struct IndexValue
{
    QString column;
    IndexValueType type;
    DaoValue value;
    // A failure to write this column (for example a missing column) is ignored.
    bool optional;
};

// The indices whose conditions hold, in the order they are written. An index left out
// keeps its previous value in the record.
std::vector<IndexValue> ComputeIndexValues(const IndexInputs &in);

// The normal-range texts of the inputs for one sex; only "a-b" ranges take part.
struct IndexRangeSources
{
    QString plasma;   // Items "血浆粘度"
    QString esr;      // Items "血沉"
    QString hct;      // Items "压积"
    QString visc1;    // ShearRate 1
    QString visc30;   // ShearRate 30
    QString visc200;  // ShearRate 200
};

// A derived range for the Items row named item: "%.2f-%.2f" text, or Null when an end
// is not finite.
struct IndexRange
{
    QString item;
    DaoValue text;
};

// The ranges whose sources parse, in the order they are written.
std::vector<IndexRange> DeriveIndexRanges(const IndexRangeSources &sources);

// Derives the ranges of the indices from the Items and ShearRate rows of the main Data.mdb
// and writes them into the Items rows of the indices, female then male. A database error
// ends it silently; ranges written before it stay.
void DeriveIndexNormalRanges();
