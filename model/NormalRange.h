#pragma once

#include "platform/DaoValue.h"

#include <QString>

// Normal ranges are free text in the Items and ShearRate tables ("3.5-7", "3.5~7", ">5",
// "<5", "5"); record values are compared with them as display text. The record views,
// the templates, the statistics, the analysis text and the derived ranges all depend on
// exactly this syntax. Numbers are read in the C locale.

enum NormalRangeKind {
    kRangeNone = 0,     // not a range
    kRangeSingle = 1,   // a
    kRangeInterval = 2, // a-b or a~b
    kRangeAbove = 3,    // >a
    kRangeBelow = 4,    // <a
};

// Reads a range text; low and high (either may be null) are written only as far as the
// text was read, so on kRangeNone they may hold a partial value.
int ParseNormalRange(const QString &text, float *low, float *high);

// -1 below, 1 above, 0 inside or not comparable. The value must be a single number; a
// value of 0 is never flagged, unless compareZero asks for it to be compared like any
// other (the exchange plug-ins report a zero result against its range).
int CompareWithRange(const QString &range, const QString &value, bool compareZero = false);

// The display text of a database value: Null empty, 16- and 32-bit integers as they are,
// floats with two decimals, Booleans as the sex text, bytes as "0x%02X", currency and
// dates in the user's locale, texts as they are, byte arrays by their type name.
QString VariantToText(const DaoValue &value);

// "男" for non-zero (male), "女" for zero.
QString SexText(int flag);
