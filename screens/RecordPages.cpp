/*
 * Gives the record editor one set of free functions over three tab pages. The tab index picks a
 * class name, the view factory makes a widget under that name, and Fill and CommitEdit then reach
 * the widget by a cast to IRecordPage. RegisterFallbackPages has to run before CreatePage if the
 * names are to have a maker when nobody else registered one.
 */
#include "screens/RecordPages.h"

#include "model/CHemraRecordset.h"
#include "platform/DaoException.h"
#include "widgets/ViewFactory.h"

#include <QPlainTextEdit>
#include <stdexcept>

namespace {

const char *const kClasses[] = {"CGroupView", "CGroupChartView", "CGroupAnalyseView"};
const char *const kTitles[] = {"结果列表", "曲线", "结果分析"};

// What a page must do for the editor.
class IRecordPage
{
public:
    virtual ~IRecordPage() = default;
    virtual void Fill(CHemraRecordset *record, const QStringList &classes) = 0;
    virtual void CommitEdit() {}
};

// A read-only page listing the record's items of its classes, standing in while no
// record view is registered under the page's class name.
class FallbackPage : public QPlainTextEdit, public IRecordPage
{
public:
    FallbackPage(int tab, QWidget *parent) : QPlainTextEdit(parent), m_tab(tab) { setReadOnly(true); }

    void Fill(CHemraRecordset *record, const QStringList &classes) override
    {
        // Checked before the record is looked at, so an empty list throws even when the record is
        // null. Tabs 1 and 2 ignore the list.
        if (m_tab == 0 && classes.isEmpty())
            throw std::invalid_argument("the class list is empty");
        QString text;
        // With no current row the text stays empty, and setting it below clears what an earlier
        // record left on the page.
        if (record && record->IsOpen() && !record->IsBOF() && !record->IsEOF()) {
            try {
                if (m_tab == 2) {
                    text = record->BuildAnalysisText();
                } else {
                    for (int i = 0; i < record->GetFieldCount(); ++i) {
                        const QString name = record->GetFieldInfo(i).name;
                        if (m_tab == 0 || name == QStringLiteral("全血粘度"))
                            text += name + QStringLiteral(": ") + record->GetFieldText(name) + u'\n';
                    }
                }
            } catch (const DaoException &) {
            }
        }
        setPlainText(text);
    }

private:
    int m_tab;
};

} // namespace

namespace RecordPages {

QString PageClass(int tab)
{
    // The index is not checked here: tab must be from 0 to kPageCount - 1.
    return QString::fromLatin1(kClasses[tab]);
}

QString PageTitle(int tab)
{
    return QString::fromUtf8(kTitles[tab]);
}

QStringList PageClasses(int tab, const QStringList &itemClasses)
{
    if (tab == 0)
        return itemClasses;
    // The chart and the analysis pages take their own title as their one class.
    return {PageTitle(tab)};
}

QWidget *CreatePage(int tab, QWidget *parent)
{
    return ViewFactory::Create(PageClass(tab), parent, ViewFactory::kFirstPaneId + tab);
}

void Fill(QWidget *page, CHemraRecordset *record, const QStringList &classes)
{
    // The cast goes sideways from the widget to the interface. It gives null for a null page and
    // for a widget that does not implement IRecordPage, and both are then left alone.
    if (auto *p = dynamic_cast<IRecordPage *>(page))
        p->Fill(record, classes);
}

void CommitEdit(QWidget *page)
{
    if (auto *p = dynamic_cast<IRecordPage *>(page))
        p->CommitEdit();
}

void SetPageFont(QWidget *page, const QFont &font)
{
    if (page) {
        page->setFont(font);
        page->update();
    }
}

void RegisterFallbackPages()
{
    for (int tab = 0; tab < kPageCount; ++tab) {
        // The maker runs long after this loop has ended, so it captures tab by value.
        if (!ViewFactory::IsRegistered(PageClass(tab)))
            ViewFactory::Register(PageClass(tab), [tab](QWidget *parent) -> QWidget * { return new FallbackPage(tab, parent); });
    }
}

} // namespace RecordPages
