#pragma once

#include "model/CHemraRecordset.h"

#include <QColor>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <memory>

class Database;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcRecordViews)

// What the record views (the property grid, the item-class grids and the entry grid) share:
// their settings, the Lib and distinct-value lists of their drop-downs. UI thread only.
namespace RecordViews {

// The colours of values outside their ranges, as the settings give them when read.
struct RangeColours
{
    QColor above = Qt::black;   // "超上限颜色"
    QColor below = Qt::black;   // "超下限颜色"
    QColor of(int comparison) const { return comparison > 0 ? above : comparison < 0 ? below : QColor(Qt::black); }
};
RangeColours ReadRangeColours();

// "Prompt log": the tester and checker names come from the login and cannot be typed.
bool PromptLog();
// The items whose names only the login fills while "Prompt log" is on.
bool IsLoginName(const QString &item);
// A record that can be shown: not null, open, and not without rows.
bool IsUsable(const CHemraRecordset *record);

// The integer at the start of the text, after blanks (as "%d" reads it); ok false when
// the text does not start with one.
int LeadingInt(const QString &text, bool *ok);

// The Names of the Lib rows of that class in Library.mdb, each once; empty without the
// library.
QStringList LibraryNames(const QString &itemClass);
// The Name of the Lib row of that class whose Code is the text, or the text itself.
QString LibraryNameOfCode(const QString &itemClass, const QString &text);
// The non-empty lines of an item's MRU text.
QStringList MruLines(const QString &mru);
// Appends what is not yet in the list.
void AppendNew(QStringList &list, const QStringList &more);

// A snapshot of the distinct values of one TestData column; when Data.mdb has a table named
// the column followed by "_Except", the values that stand in its first column are left
// out. The column must be one of TestData's; null for any other name and on a database
// error. db null: the main Data.mdb.
std::unique_ptr<CHemraRecordset> OpenDistinctValues(const QString &column, Database *db = nullptr);
// Those values as display texts, empty ones left out.
QStringList DistinctValueTexts(const QString &column, Database *db = nullptr);

// The characters the TestData column holds when it is a sized text column, else 0.
// db null: the main Data.mdb.
int TextColumnSize(const QString &column, Database *db = nullptr);
// Lets a line edit, or the edit of an editable drop-down, take no more than size
// characters (0: no limit); input cut at the limit is told in a note (CutTextNote).
void LimitInput(QWidget *editor, int size);
QString CutTextNote(int size);
// True when the text fits the TestData column; otherwise the database's message is shown
// and false returned, so the caller keeps the stored value.
bool TextFits(const QString &column, const QString &text, Database *db = nullptr);

} // namespace RecordViews
