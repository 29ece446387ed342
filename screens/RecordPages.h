#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class CHemraRecordset;
class QWidget;

// The three pages of the tabbed record editor, reached through one seam: the item-class
// grid ("CGroupView"), the viscosity chart ("CGroupChartView") and the analysis text
// ("CGroupAnalyseView"), made by class name through the view factory.
namespace RecordPages {

inline constexpr int kPageCount = 3;

// The page class, tab title and class list of tab i (the class list of tab 0 is given).
QString PageClass(int tab);
QString PageTitle(int tab);
QStringList PageClasses(int tab, const QStringList &itemClasses);

// A page of that tab as a child of parent, or null.
QWidget *CreatePage(int tab, QWidget *parent);
// Binds the page to the record (null: none) and its classes; an empty class list on the
// item-class grid raises std::invalid_argument.
void Fill(QWidget *page, CHemraRecordset *record, const QStringList &classes);
// Writes the page's pending edit into the record it shows.
void CommitEdit(QWidget *page);
void SetPageFont(QWidget *page, const QFont &font);

// Registers simple pages under the three class names unless others are registered.
void RegisterFallbackPages();

} // namespace RecordPages
