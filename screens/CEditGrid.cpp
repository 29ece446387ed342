/*
 * Shows a test record as a property grid, with one category per item class and one cell per item.
 * Fill builds the lines from the Items table, while Refresh and ReloadCategory just reload values
 * into existing cells. An edit goes to its cell first; if the cell reports a change, a queued call
 * refreshes the grid and emits recordEdited. A record made on demand reaches the document by a
 * queued call too, and until then m_created stands in for it.
 */
#include "screens/CEditGrid.h"

#include "document/CHemraDoc.h"
#include "model/CHemraRecordset.h"
#include "model/CItemSet.h"
#include "platform/DaoException.h"
#include "screens/CGridItemKinds.h"
#include "screens/CGridItemVisc.h"
#include "screens/IScreenHost.h"
#include "screens/RecordViewHelpers.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// The order in which known classes appear. A class that no tested item uses gets no category.
const QStringList &FixedClasses()
{
    static const QStringList classes = {QStringLiteral("基本信息"), QStringLiteral("测试结果"),
                                        QStringLiteral("换算结果"), QStringLiteral("生化结果"),
                                        QStringLiteral("其它结果")};
    return classes;
}

const QString kSystemClass = QStringLiteral("系统");
const QString kIndicesClass = QStringLiteral("换算结果");
const QString kResultsClass = QStringLiteral("测试结果");

} // namespace

CEditGrid::CEditGrid(QWidget *parent, CHemraDoc *doc)
    : CPropertyGrid(parent), m_doc(doc ? doc : ScreenHost::Document())
{
    descriptionLabel()->hide();
    tree()->setColumnWidth(kNameColumn, 160);
    connect(this, &CPropertyGrid::valueEdited, this, &CEditGrid::OnValueEdited);
    connect(this, &CPropertyGrid::textCut, this,
            [](QWidget *editor, int size) { ScreenHost::ShowNote(RecordViews::CutTextNote(size), editor); });
}

CEditGrid::~CEditGrid() = default;

CHemraDoc *CEditGrid::Document() const
{
    return m_doc;
}

// Between CreateRecord and the queued hand-over the bound record may still be unusable, and the
// newly made one is returned in its place. Without such a record the bound pointer comes back as
// it is, so callers must check it.
CHemraRecordset *CEditGrid::GetRecord() const
{
    if (RecordViews::IsUsable(m_record) || !m_created)
        return m_record;
    return m_created;
}

// Changes the record without touching the lines, which show the old values until a refresh;
// SetRecord rebuilds them at once.
void CEditGrid::BindRecord(CHemraRecordset *record)
{
    // An open edit is ended while the old record is still bound, so that it cannot end against the
    // new one.
    if (record != m_record)
        EndEdit(false);
    m_record = record;
}

void CEditGrid::SetRecord(CHemraRecordset *record)
{
    if (record != m_record)
        EndEdit(false);
    m_record = record;
    Fill();
}

QTreeWidgetItem *CEditGrid::AddCategory(const QString &name)
{
    QTreeWidgetItem *category = AddGroup(name);
    category->setFirstColumnSpanned(true);
    m_categories << category;
    return category;
}

void CEditGrid::Fill()
{
    tree()->clear();
    // Clearing the tree deletes the category items, so the pointers to them must go as well.
    m_categories.clear();
    m_colours = RecordViews::ReadRangeColours();
    try {
        CHemraRecordset classes;
        classes.Open(Recordset::dbOpenSnapshot,
                     QStringLiteral("SELECT DISTINCT [Class] FROM [Items] WHERE [Test] <> 0"));
        QStringList found;
        for (; !classes.IsEOF(); classes.MoveNext()) {
            const QString name = classes.GetFieldText(QStringLiteral("Class")).trimmed();
            // Two classes that differ just in surrounding blanks are distinct to the query but
            // equal once trimmed, hence the second check for duplicates.
            if (!name.isEmpty() && name != kSystemClass)
                RecordViews::AppendNew(found, {name});
        }
        // Fixed classes come first in their own order, then the rest as found. If the query yields
        // 其它结果, X and 基本信息, the grid shows 基本信息, 其它结果, X.
        QStringList order;
        for (const QString &name : FixedClasses()) {
            if (found.contains(name))
                order << name;
        }
        RecordViews::AppendNew(order, found);
        for (const QString &name : order) {
            QTreeWidgetItem *category = AddCategory(name);
            AddClassItems(category);
            category->setExpanded(true);
        }
    } catch (const DaoException &e) {
        // Lines built before the error stay. If not even one category was made, the next Refresh
        // tries the whole build again.
        qCDebug(lcRecordViews) << "property grid built in part:" << e.message();
    }
}

void CEditGrid::AddClassItems(QTreeWidgetItem *category)
{
    // The heading text doubles as the query key, so it must stay equal to the class name.
    const QString className = category->text(kNameColumn);
    CItemSet items;
    items.OpenClass(className);
    const bool promptLog = RecordViews::PromptLog();
    for (; !items.IsEOF(); items.MoveNext()) {
        const QString name = items.m_Name;
        CGridItem *cell = nullptr;
        // The order of the tests matters: the first three names win over the class, so 全血粘度 gets
        // its own cell type even when it belongs to 测试结果. The name 性别 is tested after the class
        // and counts in the other classes.
        if (name == QStringLiteral("序号")) {
            cell = new CGridItemID(*this, name);
        } else if (name == QStringLiteral("日期")) {
            cell = new CGridItemDate(*this, name);
        } else if (name == QStringLiteral("全血粘度")) {
            cell = new CGridItemVisc(*this, name);
        } else if (className == kResultsClass) {
            cell = new CGridItemTest(*this, name);
        } else if (name == QStringLiteral("性别")) {
            cell = new CGridItemSex(*this, name);
        } else {
            cell = new CGridItem(*this, name);
            // 时间 is read-only in any case, the login names just while PromptLog is on.
            if ((promptLog && RecordViews::IsLoginName(name)) || name == QStringLiteral("时间"))
                cell->SetReadOnly(true);
        }
        AddLine(cell, category);
        cell->unit = items.m_Unit;
        cell->LoadFromRecord();
    }
}

QTreeWidgetItem *CEditGrid::Category(const QString &name) const
{
    for (QTreeWidgetItem *category : m_categories) {
        if (category->text(kNameColumn) == name)
            return category;
    }
    return nullptr;
}

CGridItem *CEditGrid::FindItem(const QString &name) const
{
    // Searches the whole tree and passes over lines that are not cells, such as the categories.
    // The first cell with the name wins.
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (auto *cell = dynamic_cast<CGridItem *>(*it); cell && cell->Name() == name)
            return cell;
    }
    return nullptr;
}

void CEditGrid::Refresh()
{
    // Takes the focus away from an editor inside the grid before the values beneath it are
    // reloaded.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        tree()->setFocus();
    if (m_categories.isEmpty()) {
        Fill();
        return;
    }
    m_colours = RecordViews::ReadRangeColours();
    // The lines the operator was looking at stay in view.
    const int scrolled = tree()->verticalScrollBar()->value();
    // Making the first heading current can scroll the tree to the top, so the position is read
    // before this and restored after the loop.
    tree()->setCurrentItem(m_categories.first());
    for (QTreeWidgetItem *category : std::as_const(m_categories)) {
        for (int i = 0; i < category->childCount(); ++i) {
            if (auto *cell = dynamic_cast<CGridItem *>(category->child(i)))
                cell->LoadFromRecord();
        }
    }
    tree()->verticalScrollBar()->setValue(scrolled);
}

void CEditGrid::ReloadCategory(const QString &name)
{
    QTreeWidgetItem *category = Category(name);
    // An unknown name gives a null category, and the loop does not run.
    for (int i = 0; category && i < category->childCount(); ++i) {
        if (auto *cell = dynamic_cast<CGridItem *>(category->child(i)))
            cell->LoadFromRecord();
    }
}

void CEditGrid::RecomputeIndices()
{
    CHemraRecordset *record = GetRecord();
    if (!RecordViews::IsUsable(record))
        return;
    try {
        record->ComputeDerivedIndices();
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "indices not derived:" << e.message();
        // The error can strike between Edit and Update. The pending edit is dropped so that the
        // record can be edited again.
        if (record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
    }
    // Runs after a failure too, so the cells show what the record really holds.
    ReloadCategory(kIndicesClass);
}

// Makes today's record for the current hole and returns it at once, while the document receives it
// later. The pointer is not the caller's to delete. Null means that there is no document or hole,
// or that the record could not be made.
CHemraRecordset *CEditGrid::CreateRecord()
{
    CHemraDoc *doc = Document();
    CHole *hole = doc ? doc->GetHole(doc->nCurrentHole) : nullptr;
    if (!hole)
        return nullptr;
    try {
        std::unique_ptr<CHemraRecordset> record = ScreenHost::GetTestRecord(hole->nSerial, QDate::currentDate(), true);
        if (!record)
            return nullptr;
        // The pointer must be taken before the move, which leaves record empty.
        m_created = record.get();
        PostSetCurrentRecord(std::move(record));
        return m_created;
    } catch (const DaoException &e) {
        qCDebug(lcRecordViews) << "cannot make the record" << hole->nSerial << e.message();
        return nullptr;
    }
}

void CEditGrid::PostSetCurrentRecord(std::unique_ptr<CHemraRecordset> record)
{
    // The shared holder makes the lambda copyable, which a captured unique_ptr would not be. If
    // the grid is destroyed before the call runs, Qt drops the call and the record is freed with
    // the holder.
    auto held = std::make_shared<std::unique_ptr<CHemraRecordset>>(std::move(record));
    QMetaObject::invokeMethod(
        this, [this, held] { OnSetCurrentRecord(std::move(*held)); }, Qt::QueuedConnection);
}

void CEditGrid::OnSetCurrentRecord(std::unique_ptr<CHemraRecordset> record)
{
    // Compared first because a later CreateRecord may already have put another record in
    // m_created.
    if (record.get() == m_created)
        m_created = nullptr;
    if (CHemraDoc *doc = Document())
        doc->SetCurrentRecord(record.release());
}

void CEditGrid::OnValueEdited(QTreeWidgetItem *line, const QString &text)
{
    auto *cell = dynamic_cast<CGridItem *>(line);
    if (cell && cell->OnUpdateValue(text)) {
        // Queued because the refresh moves the focus and reloads cells, which should wait until
        // the editor's signal has been handled.
        QMetaObject::invokeMethod(this, &CEditGrid::OnRecordEdited, Qt::QueuedConnection);
    }
}

void CEditGrid::OnRecordEdited()
{
    // The grid is refreshed before the signal, so receivers find it showing the edited record.
    Refresh();
    emit recordEdited();
}
