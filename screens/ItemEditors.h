#pragma once

#include "platform/DaoValue.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>

class CItemSet;
class Database;
class QWidget;

// The in-place editors that the item-class grid and the entry grid give an item by its
// Items.EditType, and the values they store. UI thread only.
namespace ItemEditors {

// A drop-down of "女" and "男" for ET_SEX (the cell's text selected, else the entry
// unmatchedSex), a date or time picker for ET_DATE and ET_TIME (the cell's text when it
// reads as one, else defaultDate or now), a drop-down list (ET_COMBOLIST) or an editable
// one (ET_COMBODROPDOWN) of the item's Lib names, or without them its distinct values,
// then its MRU lines. Null for any other type: the grid's own line edit. db: where the
// distinct values are read (null: the main Data.mdb).
QWidget *NewEditor(QWidget *parent, const CItemSet &item, const QString &text, const QRect &rect,
                   int unmatchedSex, QDate defaultDate, Database *db = nullptr);

// What one of those editors stores into the item's field, and its text: the sex as 1 or
// 0, a picked date as "YYYY-MM-DD" (with the stored time of day, when the value had
// one), a time as "HH:MM:SS", a drop-down's text (a Lib code becomes its name; empty is
// Null). NotMine for any other editor or type: the caller reads the typed text itself.
// Unchanged: the date picker still shows the stored date, and nothing is to be stored.
enum class Stored { NotMine, Value, Unchanged };
Stored StoredValue(QWidget *editor, const CItemSet &item, QString &text, DaoValue &value);

// A date, or a date and time, as a cell shows it (the locale's short date, with a time
// of day after it) or as ISO text; two-digit years fall within 80 years before and 20
// after today. Invalid when the text is neither.
QDateTime ParseShownDateTime(const QString &text, const QLocale &locale = QLocale(),
                             QDate today = QDate::currentDate());

// The text without its trailing blanks.
QString TrimRight(QString text);

} // namespace ItemEditors
