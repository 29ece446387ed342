/*
 * Maintains a library of code and name pairs, one class at a time. The recordset m_set holds the
 * chosen class and m_list mirrors it, each row carrying its record's Id. Picking a class reloads
 * both; typing in the boxes searches the recordset and selects the matching row, while selecting a
 * row fills the boxes. Signals are blocked where the dialog fills the boxes itself, so the two
 * directions do not set each other off. Adding, deleting and moving change the database first and
 * the list after it, so a failed write leaves the rows as they were.
 */
#include "app/CLibDlg.h"

#include "app/ItemIdRole.h"
#include "model/TestRecords.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These only label the button. OnAdd decides between adding and replacing by its own search.
const QString kAddText = QStringLiteral("添加");
const QString kReplaceText = QStringLiteral("替换");

} // namespace

CLibDlg::CLibDlg(Database *db, QWidget *parent)
    : QDialog(parent), m_db(db), m_set(db)
{
    setWindowTitle(QStringLiteral("库"));

    auto *classBox = new QGroupBox(this);
    auto *classLayout = new QVBoxLayout(classBox);
    m_classes = new QButtonGroup(this);
    const QStringList &names = CLibrarySet::ClassNames();
    for (int i = 0; i < names.size(); ++i) {
        auto *radio = new QRadioButton(QStringLiteral("&%1.%2").arg(i + 1).arg(names[i]), classBox);
        // The first seven ids run on from IDC_CLASS_FIRST, so index 6 gives IDC_CLASS_FIRST + 6,
        // while index 7 takes IDC_CLASS_LAST.
        radio->setObjectName(ControlName(i < 7 ? IDC_CLASS_FIRST + i : IDC_CLASS_LAST));
        // The button's id in the group is the class index, so idClicked can feed setClass
        // directly.
        m_classes->addButton(radio, i);
        classLayout->addWidget(radio);
    }
    m_classes->button(0)->setChecked(true);
    connect(m_classes, &QButtonGroup::idClicked, this, &CLibDlg::setClass);

    m_code = new QLineEdit(this);
    m_code->setObjectName(ControlName(IDC_CODE));
    m_code->setMaxLength(255);
    m_name = new QLineEdit(this);
    m_name->setObjectName(ControlName(IDC_NAME));
    m_name->setMaxLength(255);
    auto *codeLabel = new QLabel(QStringLiteral("缩写(&C)"), this);
    codeLabel->setBuddy(m_code);
    auto *nameLabel = new QLabel(QStringLiteral("实际名称(&N)"), this);
    nameLabel->setBuddy(m_name);
    connect(m_code, &QLineEdit::textChanged, this, &CLibDlg::OnCodeChanged);
    connect(m_name, &QLineEdit::textChanged, this, &CLibDlg::OnNameChanged);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("缩写"), QStringLiteral("名称")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAlternatingRowColors(true);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CLibDlg::OnSelectionChanged);

    auto makeButton = [this](const QString &text, int id) { return MakeControlButton(this, text, id); };
    m_up = makeButton(QStringLiteral("向上"), IDC_UP);
    m_down = makeButton(QStringLiteral("向下"), IDC_DOWN);
    m_add = makeButton(kAddText, IDC_ADD);
    m_add->setDefault(true);
    m_delete = makeButton(QStringLiteral("删除"), IDC_DELETE);
    QPushButton *close = makeButton(QStringLiteral("关闭"), IDC_CLOSE);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(m_add, &QPushButton::clicked, this, &CLibDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CLibDlg::OnDelete);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *edits = new QGridLayout;
    edits->addWidget(codeLabel, 0, 0);
    edits->addWidget(m_code, 0, 1);
    edits->addWidget(nameLabel, 1, 0);
    edits->addWidget(m_name, 1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {m_add, m_delete, m_up, m_down})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *middle = new QVBoxLayout;
    middle->addLayout(edits);
    middle->addWidget(m_list);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(classBox);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(560, 360);

    // The code column is as wide as the code box; the names take the rest.
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, m_code->sizeHint().width());
    // Comes last because it touches the boxes, the list and the buttons, which must all exist by
    // then. Checking the first radio button above does not emit idClicked and so loads nothing.
    LoadClass();
}

void CLibDlg::setClass(int index)
{
    // An index outside the class names is ignored and the current class stays.
    if (index < 0 || index >= CLibrarySet::ClassNames().size())
        return;
    m_nClass = index;
    // This matters for calls from code, where no radio button was clicked. setChecked does not
    // emit idClicked, so setClass is not entered again.
    if (QAbstractButton *radio = m_classes->button(index); radio && !radio->isChecked())
        radio->setChecked(true);
    LoadClass();
}

void CLibDlg::Report(const QString &message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}

// Empties the view and switches the buttons off before it opens anything, so if the database is
// missing or the query fails at once, no rows of the previous class remain.
void CLibDlg::LoadClass()
{
    {
        const QSignalBlocker blockList(m_list);
        m_list->clear();
    }
    SetBoxes(QString(), QString());
    m_add->setEnabled(false);
    SetActionsEnabled(false);
    if (!m_db) {
        Report(QStringLiteral("库文件没有打开."));
        return;
    }
    try {
        m_set.Close();
        m_set.OpenClass(CLibrarySet::ClassNames().at(m_nClass));
        const QSignalBlocker blockList(m_list);
        for (; !m_set.IsEOF(); m_set.MoveNext()) {
            auto *item = new QTreeWidgetItem(m_list, {m_set.m_Code, m_set.m_Name});
            // The Id ties the row to its record for ItemOfId and OnMove, independent of the texts
            // shown.
            item->setData(0, kIdRole, m_set.m_Id);
        }
    } catch (const DaoException &e) {
        Report(e.operatorText());
    }
}

void CLibDlg::SetBoxes(const QString &code, const QString &name)
{
    // Texts the dialog puts there itself are not the operator's typing.
    const QSignalBlocker blockCode(m_code);
    const QSignalBlocker blockName(m_name);
    m_code->setText(code);
    m_name->setText(name);
}

void CLibDlg::SetActionsEnabled(bool enabled)
{
    m_delete->setEnabled(enabled);
    m_up->setEnabled(enabled);
    m_down->setEnabled(enabled);
}

// Looks an entry up by code. The name counts only when the code is empty, and then only entries
// whose own code is Null or empty can match: code "A1" with name "X" searches for "A1" alone. A
// hit becomes the current record of m_set, which the callers go on to read or edit. Throws if the
// recordset is closed, so calls belong inside a try block.
bool CLibDlg::FindEntry(const QString &code, const QString &name)
{
    if (!m_set.IsOpen())
        throw DaoException::forOperator(QStringLiteral("库文件没有打开."));
    if (code.isEmpty())
        return m_set.FindFirst(QStringLiteral("[Name] = ? AND ([Code] IS NULL OR [Code] = '')"), {name});
    return m_set.FindFirst(QStringLiteral("[Code] = ?"), {code});
}

bool CLibDlg::FindId(qint32 id)
{
    return m_set.FindFirst(QStringLiteral("[Id] = ?"), {id});
}

QTreeWidgetItem *CLibDlg::ItemOfId(qint32 id) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->data(0, kIdRole).toInt() == id)
            return m_list->topLevelItem(i);
    }
    return nullptr;
}

// Accepts null, so the result of ItemOfId can be passed straight in. A changed selection runs
// OnSelectionChanged, which rewrites the boxes and buttons; callers that want other states set
// them afterwards.
void CLibDlg::SelectItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
}

void CLibDlg::DeselectAll()
{
    m_list->clearSelection();
}

void CLibDlg::OnCodeChanged()
{
    const QString code = m_code->text();
    // Read before the search, because selecting the found row overwrites both boxes with the
    // stored entry.
    const QString typedName = m_name->text();
    try {
        if (code.isEmpty()) {
            if (FindEntry(code, typedName)) {
                SelectItem(ItemOfId(m_set.m_Id));
                // Without a code, an equal name means the entry already exists, so there is
                // nothing to add.
                m_add->setEnabled(false);
                m_add->setText(kAddText);
                return;
            }
        } else if (FindEntry(code, typedName)) {
            SelectItem(ItemOfId(m_set.m_Id));
            if (!typedName.isEmpty()) {
                // Puts the operator's name back over the stored one. If "A1" is stored as "X" and
                // the operator had typed "Y" before the code, the boxes end as "A1" and "Y". The
                // blocker keeps OnNameChanged from running.
                const QSignalBlocker blockName(m_name);
                m_name->setText(typedName);
            }
            m_add->setText(kReplaceText);
            m_delete->setEnabled(true);
            return;
        }
    } catch (const DaoException &e) {
        Report(e.operatorText());
        return;
    }
    // No entry matches, so the input counts as new. Clearing the selection does not disturb the
    // typing, since OnSelectionChanged returns before it fills the boxes when nothing is selected.
    DeselectAll();
    m_add->setText(kAddText);
    m_add->setEnabled(true);
    m_delete->setEnabled(false);
}

void CLibDlg::OnNameChanged()
{
    // With a code present the code identifies the entry, so the name is not searched; it merely
    // must not be empty.
    if (!m_code->text().isEmpty()) {
        m_add->setEnabled(!m_name->text().isEmpty());
        return;
    }
    try {
        if (FindEntry(QString(), m_name->text())) {
            SelectItem(ItemOfId(m_set.m_Id));
            m_add->setEnabled(false);
        } else {
            DeselectAll();
            m_add->setEnabled(true);
        }
    } catch (const DaoException &e) {
        Report(e.operatorText());
    }
    m_add->setText(kAddText);
}

void CLibDlg::OnSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        SetActionsEnabled(false);
        return;
    }
    QTreeWidgetItem *item = selected.first();
    const int index = m_list->indexOfTopLevelItem(item);
    SetBoxes(item->text(0), item->text(1));
    m_add->setText(kReplaceText);
    // The boxes now equal the stored entry, so there is nothing to replace until the operator
    // edits them.
    m_add->setEnabled(false);
    m_delete->setEnabled(true);
    // The first row cannot go up nor the last one down. With three rows, index 2 gives 2 + 1 < 3,
    // which is false, so down is switched off.
    m_up->setEnabled(index > 0);
    m_down->setEnabled(index + 1 < m_list->topLevelItemCount());
}

void CLibDlg::OnAdd()
{
    const QString code = m_code->text();
    const QString name = m_name->text();
    // Typing the code into a record copies the name into the column of its class.
    const int limit = TestRecords::TextColumnSize(CHemraRecordset::MainDatabase(), CLibrarySet::ClassNames().at(m_nClass));
    // A limit of 0 or less means no check. With a limit of 20, a name of 21 characters is refused
    // before the recordset is touched.
    if (limit > 0 && name.size() > limit) {
        Report(QStringLiteral("名称不能超过%1个字符!").arg(limit));
        return;
    }
    m_add->setEnabled(false);
    try {
        // Searched again here, so the choice rests on the boxes as they are now and not on the
        // button's label. A hit is also the record that Edit then changes.
        const bool found = FindEntry(code, name);
        if (found)
            m_set.Edit();
        else
            m_set.AddNew();
        // An empty code is left unwritten, so a name-only entry keeps a Null code.
        m_set.m_Code = code;
        m_set.m_Name = name;
        m_set.m_Class = CLibrarySet::ClassNames().at(m_nClass);
        // A new entry takes the row count as its order, for example 5 when five rows are listed. A
        // replaced one keeps its place.
        if (!found)
            m_set.m_Order = m_list->topLevelItemCount();
        m_set.Update();
        // Moves to the record just written. After AddNew the recordset does not stand on the new
        // record by itself, and m_Id is read from it below.
        m_set.SetBookmark(m_set.GetLastModifiedBookmark());
        if (found) {
            if (QTreeWidgetItem *item = ItemOfId(m_set.m_Id)) {
                const QSignalBlocker blockList(m_list);
                item->setText(0, code);
                item->setText(1, name);
            }
        } else {
            QTreeWidgetItem *item = nullptr;
            {
                // The blocker ends before SelectItem, so that selecting the new row still runs
                // OnSelectionChanged and sets the move buttons.
                const QSignalBlocker blockList(m_list);
                item = new QTreeWidgetItem(m_list, {code, name});
                item->setData(0, kIdRole, m_set.m_Id);
            }
            SelectItem(item);
        }
    } catch (const DaoException &e) {
        // An error between Edit or AddNew and Update leaves the edit pending. It is dropped so
        // that the recordset can be searched and moved again.
        if (m_set.IsOpen() && m_set.GetEditMode() != Recordset::dbEditNone)
            m_set.CancelUpdate();
        Report(e.operatorText());
        return;
    }
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
    m_add->setText(kReplaceText);
    m_add->setEnabled(false);
    // Focus returns with the code selected, so the next code can be typed straight over it.
    m_code->setFocus();
    m_code->selectAll();
}

void CLibDlg::OnDelete()
{
    m_delete->setEnabled(false);
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    try {
        if (!FindEntry(item->text(0), item->text(1)))
            return;
        // The record goes first. If that throws, the row stays in the list; if it succeeds,
        // deleting the item also takes it out of the tree.
        m_set.Delete();
        delete item;
        m_add->setEnabled(true);
        m_add->setText(kAddText);
    } catch (const DaoException &e) {
        Report(e.operatorText());
    }
}

// Swaps the selected row i with its neighbour t by rewriting the order values of both records,
// then moves the row in the list. A move past either end does nothing.
void CLibDlg::OnMove(bool down)
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int i = m_list->indexOfTopLevelItem(selected.first());
    const int t = down ? i + 1 : i - 1;
    if (t < 0 || t >= m_list->topLevelItemCount())
        return;
    // Rows are identified by Id because every FindId moves the current record of m_set.
    const qint32 idOfI = m_list->topLevelItem(i)->data(0, kIdRole).toInt();
    const qint32 idOfT = m_list->topLevelItem(t)->data(0, kIdRole).toInt();
    try {
        if (!FindId(idOfT) )
            return;
        // Copied out now, since the next search loads another record into the fields.
        const qint32 orderOfT = m_set.m_Order;
        if (!FindId(idOfI))
            return;
        m_set.Edit();
        m_set.m_Order = orderOfT;
        m_set.Update();
        if (!FindId(idOfT))
            return;
        // The neighbour steps back toward i, so the two swap even across gaps.
        m_set.Edit();
        // With orders 3 and 7, moving the first down gives it 7 and the neighbour 6. Moving the
        // second up gives it 3 and the neighbour 4.
        m_set.m_Order = down ? orderOfT - 1 : orderOfT + 1;
        m_set.Update();
        // Runs the query again, because the order values it was opened with have changed.
        m_set.Requery();
    } catch (const DaoException &e) {
        if (m_set.IsOpen() && m_set.GetEditMode() != Recordset::dbEditNone)
            m_set.CancelUpdate();
        Report(e.operatorText());
        return;
    }
    QTreeWidgetItem *item = nullptr;
    {
        const QSignalBlocker blockList(m_list);
        // Taking the row out first makes t the right index both ways. From a, b, c with i 0 and t
        // 1, removing a leaves b, c, and inserting at 1 gives b, a, c.
        item = m_list->takeTopLevelItem(i);
        m_list->insertTopLevelItem(t, item);
    }
    // Clearing and selecting again, with signals on, runs OnSelectionChanged so that up and down
    // are set for the new position.
    m_list->clearSelection();
    SelectItem(item);
}
