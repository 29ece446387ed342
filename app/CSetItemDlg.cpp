/*
 * Edits the rows of the Items table and keeps two lists in step with them: items with m_Test set
 * are in use, the others removed. The handlers find a row by its name through a recordset of their
 * own, write it and then adjust the lists; only OnMove reorders the list first and numbers the
 * rows from it. Adding, changing, removing and restoring set m_bChanged once the database has
 * taken the change, and reject() then tells the operator that a restart is needed.
 */
#include "app/CSetItemDlg.h"

#include "app/CHemraApp.h"
#include "app/CItemPropDlg.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "widgets/DialogButtons.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The text of an item in a list, or empty without a selection.
QString SelectedName(const QListWidget *list)
{
    // An item can be current without being selected, so both are tested.
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void SelectName(QListWidget *list, const QString &name)
{
    // A name that is not in the list leaves the selection alone.
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

} // namespace

CSetItemDlg::CSetItemDlg(Database *db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("测试项目"));
    m_classes = new QComboBox(this);
    m_classes->setObjectName(ControlName(IDC_CLASS));
    m_inUse = new QListWidget(this);
    m_inUse->setObjectName(ControlName(IDC_IN_USE));
    m_removed = new QListWidget(this);
    m_removed->setObjectName(ControlName(IDC_REMOVED));
    // activated fires only when the operator picks an entry. Code that sets the index itself must
    // call FillLists, as the constructor and SelectClass do.
    connect(m_classes, &QComboBox::activated, this, &CSetItemDlg::FillLists);
    connect(m_inUse, &QListWidget::itemDoubleClicked, this, &CSetItemDlg::OnChange);

    auto makeButton = [this](const QString &text, int id) { return MakeControlButton(this, text, id); };
    QPushButton *add = makeButton(QStringLiteral("增加"), IDC_ADD);
    QPushButton *remove = makeButton(QStringLiteral("删除"), IDC_REMOVE);
    QPushButton *change = makeButton(QStringLiteral("更改"), IDC_CHANGE);
    QPushButton *restore = makeButton(QStringLiteral("还原"), IDC_RESTORE);
    QPushButton *up = makeButton(QStringLiteral("向上"), IDC_UP);
    QPushButton *down = makeButton(QStringLiteral("向下"), IDC_DOWN);
    QPushButton *close = makeButton(QStringLiteral("关闭"), 2);
    connect(add, &QPushButton::clicked, this, &CSetItemDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CSetItemDlg::OnRemove);
    connect(change, &QPushButton::clicked, this, &CSetItemDlg::OnChange);
    connect(restore, &QPushButton::clicked, this, &CSetItemDlg::OnRestore);
    connect(up, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(close, &QPushButton::clicked, this, &CSetItemDlg::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("类别"), this), 0, 0);
    layout->addWidget(m_classes, 0, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("现有项目"), this), 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("已删除项目"), this), 1, 2, 1, 2);
    layout->addWidget(m_inUse, 2, 0, 1, 2);
    layout->addWidget(m_removed, 2, 2, 1, 2);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {add, remove, change, restore, up, down})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons, 0, 4, 3, 1);
    resize(520, 380);

    try {
        Recordset classes(m_db);
        classes.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT DISTINCT Class FROM Items"));
        for (; !classes.IsEOF(); classes.MoveNext()) {
            // Rows whose class is not text, such as Null, get no entry.
            if (const DaoValue value = classes.GetFieldValue(0); value.isText())
                m_classes->addItem(value.text());
        }
    } catch (const DaoException &e) {
        Report(e.operatorText());
        m_usable = false;
        // A reject() inside the constructor would come before the dialog runs and so not end it;
        // the timer fires once events are processed. No restart message appears, as m_bChanged is
        // still 0.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // With no classes the combo box stays at -1, and FillLists then just clears both lists.
    m_classes->setCurrentIndex(0);
    FillLists();
}

void CSetItemDlg::Report(const QString &message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}

void CSetItemDlg::FillLists()
{
    // The rows are remembered by position, because clear() loses the selection.
    const int inUseRow = m_inUse->currentRow();
    const int removedRow = m_removed->currentRow();
    m_inUse->clear();
    m_removed->clear();
    if (m_classes->currentIndex() < 0)
        return;
    try {
        CItemSet items(m_db);
        items.SetFilter(QStringLiteral("[Class] = ?"), {m_classes->currentText()});
        items.Open();
        for (; !items.IsEOF(); items.MoveNext())
            (items.m_Test ? m_inUse : m_removed)->addItem(items.m_Name);
    } catch (const DaoException &e) {
        Report(e.operatorText());
    }
    // A remembered -1 passes this test and selects nothing. A row that no longer exists is left
    // out: row 4 is not restored in a list that now has 4 entries.
    if (inUseRow < m_inUse->count())
        m_inUse->setCurrentRow(inUseRow);
    if (removedRow < m_removed->count())
        m_removed->setCurrentRow(removedRow);
}

// Leaves set standing on the row found, so callers can read its fields or call Edit() directly.
bool CSetItemDlg::FindItem(CItemSet &set, const QString &name)
{
    set.SetFilter(QStringLiteral("[Name] = ?"), {name});
    set.Open();
    return !set.IsEOF();
}

int CSetItemDlg::HighestOrder(const QString &itemClass)
{
    try {
        CItemSet items(m_db);
        items.SetFilter(QStringLiteral("[Class] = ?"), {itemClass});
        // Sorted downwards, the first row carries the largest Order.
        items.SetSort(QStringLiteral("[Order] DESC"));
        items.Open();
        return items.IsEOF() ? 0 : items.m_Order;
    } catch (const DaoException &) {
        // The failure is not reported here; the caller goes on with 0, which gives a new item
        // Order 1.
        return 0;
    }
}

void CSetItemDlg::SelectClass(const QString &itemClass)
{
    int index = m_classes->findText(itemClass);
    // A class that was typed in for the first time is not in the combo box yet.
    if (index < 0) {
        m_classes->addItem(itemClass);
        index = m_classes->count() - 1;
    }
    m_classes->setCurrentIndex(index);
    FillLists();
}

void CSetItemDlg::OnAdd()
{
    CItemPropDlg dlg(this);
    dlg.bAdd = 1;
    dlg.strClass = m_classes->currentText();
    dlg.OnInitDialog();
    if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
        return;
    try {
        CItemSet item(m_db);
        // Names identify items, so adding a name that exists rewrites that row, even if it is
        // removed or belongs to another class.
        if (!FindItem(item, dlg.strName)) {
            item.AddNew();
            // Marks the row as the operator's own, which lets OnRemove delete it altogether.
            item.m_UserItem = true;
            item.m_Order = HighestOrder(dlg.strClass) + 1;
        } else {
            item.Edit();
            // An item that changes class goes to the end of the new one: with a highest Order of 7
            // there it gets 8. The test must run before m_Class is overwritten below.
            if (item.m_Class != dlg.strClass)
                item.m_Order = HighestOrder(dlg.strClass) + 1;
        }
        item.m_Test = true;
        item.m_Name = dlg.strName;
        item.m_MaleNormal = dlg.strMaleNormal;
        item.m_FemaleNormal = dlg.strFemaleNormal;
        item.m_Unit = dlg.strUnit;
        item.m_Class = dlg.strClass;
        item.Update();
    } catch (const DaoException &e) {
        Report(e.operatorText());
        return;
    }
    // Another class has to be shown and read from the database; for the class on display the lists
    // are patched in place.
    if (m_classes->findText(dlg.strClass) < 0 || m_classes->currentText() != dlg.strClass) {
        SelectClass(dlg.strClass);
    } else {
        // Deleting a list item also takes it out of its list. This covers a removed item that was
        // brought back by adding it again.
        for (QListWidgetItem *removed : m_removed->findItems(dlg.strName, Qt::MatchExactly))
            delete removed;
        // An item already in use must not appear twice.
        if (m_inUse->findItems(dlg.strName, Qt::MatchExactly).isEmpty())
            m_inUse->addItem(dlg.strName);
    }
    SelectName(m_inUse, dlg.strName);
    m_bChanged = 1;
}

void CSetItemDlg::OnChange()
{
    const QString name = SelectedName(m_inUse);
    if (name.isEmpty())
        return;
    CItemPropDlg dlg(this);
    bool classChanged = false;
    try {
        CItemSet item(m_db);
        if (!FindItem(item, name))
            return;
        dlg.strName = item.m_Name;
        dlg.strUnit = item.m_Unit;
        dlg.strMaleNormal = item.m_MaleNormal;
        dlg.strFemaleNormal = item.m_FemaleNormal;
        dlg.strClass = item.m_Class;
        // The dialog gets the same bAdd for an item the operator made as it gets from OnAdd.
        dlg.bAdd = item.m_UserItem ? 1 : 0;
        dlg.OnInitDialog();
        if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
            return;
        // The row is put into edit mode only after OK, so a cancelled dialog has nothing to take
        // back.
        item.Edit();
        item.m_Name = dlg.strName;
        item.m_Unit = dlg.strUnit;
        item.m_MaleNormal = dlg.strMaleNormal;
        item.m_FemaleNormal = dlg.strFemaleNormal;
        // Compared before the next line replaces the old class.
        classChanged = item.m_Class != dlg.strClass;
        item.m_Class = dlg.strClass;
        item.Update();
    } catch (const DaoException &e) {
        Report(e.operatorText());
        return;
    }
    if (classChanged) {
        SelectClass(dlg.strClass);
    } else if (QListWidgetItem *entry = m_inUse->currentItem()) {
        entry->setText(dlg.strName);
        m_inUse->setCurrentItem(entry);
    }
    m_bChanged = 1;
}

// change is called with the set on the right row and does its own Edit and Update, or Delete. What
// it throws is caught here too, so m_bChanged is set only if it ran to its end.
bool CSetItemDlg::ChangeItem(const QString &name, const std::function<void(CItemSet &)> &change)
{
    if (name.isEmpty())
        return false;
    try {
        CItemSet item(m_db);
        if (!FindItem(item, name))
            return false;
        change(item);
    } catch (const DaoException &e) {
        Report(e.operatorText());
        return false;
    }
    m_bChanged = 1;
    return true;
}

void CSetItemDlg::OnRemove()
{
    const QString name = SelectedName(m_inUse);
    const bool removed = ChangeItem(name, [&](CItemSet &item) {
        // The operator's own items are deleted for good; the others only lose m_Test and can be
        // restored.
        if (item.m_UserItem) {
            item.Delete();
            return;
        }
        item.Edit();
        item.m_Test = false;
        item.Update();
        // Comes after Update, so a failed write adds nothing to the removed list.
        m_removed->addItem(name);
    });
    // The current item is the one whose name was read above.
    if (removed)
        delete m_inUse->currentItem();
}

void CSetItemDlg::OnRestore()
{
    const bool restored = ChangeItem(SelectedName(m_removed), [](CItemSet &item) {
        item.Edit();
        item.m_Test = true;
        item.Update();
    });
    // Reading the class again moves the item from one list to the other.
    if (restored)
        FillLists();
}

void CSetItemDlg::OnMove(bool down)
{
    const int row = m_inUse->currentRow();
    if (m_classes->currentIndex() < 0 || row < 0 || SelectedName(m_inUse).isEmpty())
        return;
    const int target = down ? row + 1 : row - 1;
    // The first item cannot go up, nor the last one down.
    if (target < 0 || target >= m_inUse->count())
        return;
    // The item is taken out before it is inserted, so target counts in the shortened list. In A,
    // B, C, moving row 0 down leaves B, C, and inserting A at 1 gives B, A, C.
    m_inUse->insertItem(target, m_inUse->takeItem(row));
    m_inUse->setCurrentRow(target);
    try {
        // The whole class is renumbered from 0 in list order.
        CItemSet items(m_db);
        items.OpenClass(m_classes->currentText());
        for (int i = 0; i < m_inUse->count(); ++i) {
            if (!items.FindFirst(QStringLiteral("[Name] = ?"), {m_inUse->item(i)->text()}))
                break;
            items.Edit();
            // For the list B, A, C this writes 0 to B, 1 to A and 2 to C.
            items.m_Order = i;
            items.Update();
        }
    } catch (const DaoException &e) {
        Report(e.operatorText());
    }
}

// The close button, Escape and the window's close box all come through here.
void CSetItemDlg::reject()
{
    if (m_bChanged)
        AfxMessageBox(QStringLiteral("你所做的更改在下一次程序启动时才能生效!"));
    QDialog::reject();
}
