/*
 * Shows one record of a query result on three tabs, the item grid, the curve and the analysis, and
 * lets it be edited, printed and stepped through. ShowRecord receives the recordset, which is used
 * but not owned, and FillPage fills the current tab from it; the other tabs are filled when they
 * are selected. A pending edit is committed before a tab change, a step, a print or a new record.
 * An application-wide event filter takes Tab and Page Up/Down for moving between tabs and records.
 */
#include "screens/CQueryResultEditView.h"

#include "document/CHemraDoc.h"
#include "model/CHemraRecordset.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "screens/IScreenHost.h"
#include "screens/CGroupAnalyseView.h"
#include "screens/CGroupChartView.h"
#include "screens/CGroupView.h"
#include "screens/LogFont.h"
#include "widgets/ViewFactory.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// Their order here is their order in the grid, whatever order the database returns.
const QStringList kFixedClasses = {
    QStringLiteral("基本信息"), QStringLiteral("测试结果"), QStringLiteral("换算结果"),
    QStringLiteral("生化结果"), QStringLiteral("其它结果"),
};

// Must agree with the titles and with the cases in CreatePage, where the last tab falls under
// default.
constexpr int kPageCount = 3;
const char *const kTitles[] = {"结果列表", "曲线", "结果分析"};

QString PageTitle(int tab)
{
    return QString::fromUtf8(kTitles[tab]);
}

CGroupView *CreatePage(int tab, QWidget *parent)
{
    switch (tab) {
    case 0:
        return new CGroupView(parent);
    case 1:
        return new CGroupChartView(parent);
    default:
        return new CGroupAnalyseView(parent);
    }
}

// The item classes for the grid; the chart and the analysis take their title.
QStringList PageClasses(int tab, const QStringList &itemClasses)
{
    return tab == 0 ? itemClasses : QStringList{PageTitle(tab)};
}

// Collects the first column of each row as text. Database errors aren't caught here; BuildPages,
// through CollectItemClasses, catches them.
QStringList Classes(Database &db, const QString &sql, const QList<DaoValue> &params = {})
{
    QStringList classes;
    Recordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql, params);
    for (; !rs.IsEOF(); rs.MoveNext())
        classes << rs.GetFieldValue(0).text();
    return classes;
}

} // namespace

CQueryResultEditView::CQueryResultEditView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance()), m_tabs(new QTabWidget(this))
{
    m_tabs->setObjectName(QString::number(IDC_TAB));
    m_tabs->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    m_font = QFont(QStringLiteral("宋体"));
    m_font.setPointSize(11);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CQueryResultEditView::OnTabChanged);
    // Keys reach the editor before any page or editor inside it.
    qApp->installEventFilter(this);
    if (m_doc)
        m_doc->AddView(this);
}

CQueryResultEditView::~CQueryResultEditView()
{
    qApp->removeEventFilter(this);
    if (m_doc)
        m_doc->RemoveView(this);
}

CGroupView *CQueryResultEditView::Page(int tab) const
{
    return qobject_cast<CGroupView *>(m_tabs->widget(tab));
}

// Gives the fixed classes that have a tested item, in their fixed order, then the other tested
// classes sorted by name. If 生化结果, 基本信息 and a further class X are tested, the result is 基本信息,
// 生化结果, X. Without a database it is empty.
QStringList CQueryResultEditView::CollectItemClasses()
{
    Database *db = CHemraRecordset::MainDatabase();
    if (!db)
        return {};
    const QStringList tested = Classes(*db, QStringLiteral("SELECT DISTINCT [Class] FROM [Items] WHERE [Test] <> 0"));
    QStringList classes;
    for (const QString &fixed : kFixedClasses) {
        if (tested.contains(fixed))
            classes << fixed;
    }
    QString sql = QStringLiteral("SELECT DISTINCT [Class] FROM [Items] WHERE [Class] <> '系统'");
    QList<DaoValue> params;
    // One placeholder and one parameter are added together for each class already listed, so their
    // numbers match.
    for (const QString &fixed : std::as_const(classes)) {
        sql += QStringLiteral(" AND [Class] <> ?");
        params << DaoValue(fixed);
    }
    sql += QStringLiteral(" AND [Test] <> 0 ORDER BY [Class] COLLATE GBK");
    for (const QString &other : Classes(*db, sql, params)) {
        if (!kFixedClasses.contains(other))
            classes << other;
    }
    return classes;
}

void CQueryResultEditView::OnInitialUpdate()
{
    BuildPages();
}

void CQueryResultEditView::BuildPages()
{
    // Removing and adding tabs would emit currentChanged, and OnTabChanged would then commit and
    // fill pages that are half built.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // removeTab only takes the page out of the tab widget, so it has to be deleted separately.
        page->deleteLater();
    }
    // No tab counts as shown while the pages are replaced, so CommitShownPage does nothing.
    m_shownTab = -1;
    try {
        m_classes = CollectItemClasses();
        for (int tab = 0; tab < kPageCount; ++tab) {
            CGroupView *page = CreatePage(tab, m_tabs);
            ViewFactory::SetId(page, ViewFactory::kFirstPaneId + tab);
            ViewFactory::SendInitialUpdate(page);
            m_tabs->addTab(page, PageTitle(tab));
            // Filled without a record, after the tab has been added. An exception leaves the loop:
            // the page it came from stays, the tabs after it aren't made.
            page->Fill(nullptr, PageClasses(tab, m_classes));
        }
    } catch (const DaoException &) {
        // The pages made so far stay.
    } catch (const std::invalid_argument &) {
        // No tested item: the item page refuses its empty class list.
    }
    // The signals are blocked, so m_shownTab has to be set by hand.
    if (m_tabs->count() > 0) {
        m_tabs->setCurrentIndex(0);
        m_shownTab = 0;
    }
    QFont stored;
    // The current font is replaced only if a stored one could be read.
    if (LoadStoredFont(&stored))
        m_font = stored;
    SetPageFont(m_font);
}

// The stored bytes must have exactly the size of the LogFont record before they are converted;
// otherwise the result is false.
bool CQueryResultEditView::LoadStoredFont(QFont *font)
{
    QByteArray bytes;
    const CSettingsStore store(CSettingsStore::kWorkstation);
    return store.GetProfileBinary(kFontSection, kFontValue, &bytes) && bytes.size() == LogFont::kSize
           && LogFont::ToFont(bytes, font);
}

// Keeps the font for the dialog and for storing, and applies it to the pages that exist.
void CQueryResultEditView::SetPageFont(const QFont &font)
{
    m_font = font;
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        CGroupView *page = Page(tab);
        page->setFont(m_font);
        page->OnSetFont(m_font);
        page->viewport()->update();
    }
}

// True only when the recordset is open and stands on a row; before the first or after the last row
// there is nothing to print or show.
bool CQueryResultEditView::IsRecordShown() const
{
    return m_record && m_record->IsOpen() && !m_record->IsBOF() && !m_record->IsEOF();
}

void CQueryResultEditView::FillPage(int tab)
{
    if (tab < 0 || tab >= m_tabs->count())
        return;
    try {
        // Without a current record the page is filled with null. Errors end here, since this runs
        // from signals and hints where no caller would handle them.
        Page(tab)->Fill(IsRecordShown() ? m_record : nullptr, PageClasses(tab, m_classes));
    } catch (const DaoException &) {
    } catch (const std::invalid_argument &) {
    }
}

void CQueryResultEditView::CommitShownPage()
{
    if (m_shownTab >= 0 && m_shownTab < m_tabs->count())
        Page(m_shownTab)->CommitEdit();
}

void CQueryResultEditView::ShowRecord(CHemraRecordset *recordset)
{
    // The shown page's pending edit belongs to the record it was made on.
    if (recordset)
        CommitShownPage();
    m_record = recordset;
    FillPage(m_tabs->currentIndex());
}

void CQueryResultEditView::OnTabChanged(int tab)
{
    // The signal arrives when the tab widget has already switched, so m_shownTab still names the
    // page being left, and that one is committed.
    CommitShownPage();
    m_shownTab = tab;
    FillPage(tab);
}

void CQueryResultEditView::OnUpdate(IDocumentView *, int hint, void *)
{
    // The recordset shown is gone with the old query.
    if (hint == CHemraDoc::HINT_QUERY_REPLACED) {
        // Forgotten before the page is filled again, and without a commit, because the old
        // recordset may no longer be used.
        m_record = nullptr;
        FillPage(m_tabs->currentIndex());
    }
}

// A step of -1 asks for the previous record, 1 for the next. This view only sends the hint and
// doesn't move the recordset itself. The edit is committed first, while the record is still the
// one it was made on.
void CQueryResultEditView::Step(int step)
{
    CommitShownPage();
    if (m_doc)
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_RECORD_STEP, IndexPayload(step));
}

bool CQueryResultEditView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sits on the application and sees the keys of other windows too; only those for
    // this view or a widget inside it, while it is visible, go on.
    if (!widget || (widget != this && !isAncestorOf(widget)) || !isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is removed so that Page Up and Page Down on the number pad work as well.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    int action = 0;
    if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier)
        action = 1;
    else if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier))
        action = 2;
    else if (key->key() == Qt::Key_PageUp && mods == Qt::NoModifier)
        action = 3;
    else if (key->key() == Qt::Key_PageDown && mods == Qt::NoModifier)
        action = 4;
    if (!action)
        return false;
    // Qt sends ShortcutOverride ahead of the key press. Accepting it makes the key come again as a
    // normal KeyPress, and the action runs only then, so once per press.
    if (event->type() == QEvent::ShortcutOverride) {
        // Ours: no shortcut of an editor inside takes it.
        event->accept();
        return true;
    }
    const int count = m_tabs->count();
    switch (action) {
    case 1:
        // Goes round at the end: from tab 2 of 3, (2 + 1) % 3 = 0.
        if (count > 0)
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % count);
        break;
    case 2:
        // Adding count keeps the value from going negative: from tab 0 of 3, (0 + 3 - 1) % 3 = 2.
        if (count > 0)
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + count - 1) % count);
        break;
    case 3:
        Step(-1);
        break;
    default:
        Step(1);
        break;
    }
    return true;
}

bool CQueryResultEditView::OnUpdateCommand(int id, CommandState &state)
{
    if (id == ID_PRINT) {
        state.enabled = IsRecordShown();
        return true;
    }
    // The font command is claimed but its state is left as the caller set it.
    if (id == ID_FONT)
        return true;
    return false;
}

bool CQueryResultEditView::OnCommand(int id)
{
    if (id == ID_PRINT) {
        IScreenHost *host = ScreenHost::Get();
        // With no record or no host nothing is printed, yet the command still counts as handled.
        // The commit comes first so that the printout contains the pending edit.
        if (IsRecordShown() && host) {
            CommitShownPage();
            // The shown record alone.
            host->PrintRecords(m_record, true);
        }
        return true;
    }
    if (id == ID_FONT) {
        OnFont();
        return true;
    }
    return false;
}

void CQueryResultEditView::OnFont()
{
    QFontDialog dialog(m_font, this);
    if (ScreenHost::RunModal(dialog) != QDialog::Accepted)
        return;
    // SetPageFont puts the choice into m_font, which is then stored. Cancelling the dialog changes
    // neither the pages nor the setting.
    SetPageFont(dialog.currentFont());
    CSettingsStore store(CSettingsStore::kWorkstation);
    store.WriteProfileBinary(kFontSection, kFontValue, LogFont::FromFont(m_font));
}

void CQueryResultEditView::contextMenuEvent(QContextMenuEvent *event)
{
    // popup returns at once, so the menu must live on the heap; it deletes itself when it closes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("字体(&F)...")), &QAction::triggered, this, &CQueryResultEditView::OnFont);
    menu->popup(event->globalPos());
}
