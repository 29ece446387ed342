/*
 * Lets the user edit one binding set: a remote table name and a list of remote columns, each tied
 * to a local value. Rows of m_list and entries of m_items.m_items match by position, so adding,
 * changing and deleting must touch both at the same index. The local combo box is filled once from
 * the database, and the starts of its two numbered blocks are kept so that KindOf can turn a
 * chosen position into a kind and an index. Changes to bindings reach the given set at once, even
 * if the dialog is cancelled later; the table name is stored only in accept().
 */
#include "plugins/lomar/CBindDlg.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "plugins/PlugInRecords.h"
#include "plugins/lomar/CLomarApp.h"
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>

namespace Lomar {

namespace {

// The one item that is not listed under its own name: FillLocalFields puts two numbered blocks in
// its place.
const QString kWholeBlood = QStringLiteral("全血粘度");

} // namespace

CBindDlg::CBindDlg(CBindItems &items, const QString &dbPath, const QString &source, QWidget *parent)
    : QDialog(parent), m_table(new QLineEdit(items.m_strTableName, this)), m_remote(new QLineEdit(this)),
      m_local(new QComboBox(this)), m_list(new QTreeWidget(this)),
      m_add(new QPushButton(QStringLiteral("增加"), this)), m_items(items), m_strConnect(source)
{
    setWindowTitle(QStringLiteral("绑定"));
    m_table->setObjectName(QStringLiteral("1000"));
    m_remote->setObjectName(QStringLiteral("1006"));
    m_local->setObjectName(QStringLiteral("1007"));
    m_list->setObjectName(QStringLiteral("1002"));
    m_add->setObjectName(QStringLiteral("1005"));
    auto *change = new QPushButton(QStringLiteral("更改"), this);
    change->setObjectName(QStringLiteral("1004"));
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(QStringLiteral("1003"));

    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("远程字段"), QStringLiteral("->"), QStringLiteral("本地字段")});
    m_list->header()->setStretchLastSection(false);

    QDialogButtonBox *box = OkCancelBox(this);
    // Enter adds a binding, as the default button does.
    for (QAbstractButton *button : box->buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            // Both flags are cleared, since an auto-default button becomes the default one while
            // it has the focus.
            push->setDefault(false);
            push->setAutoDefault(false);
        }
    }
    m_add->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("远程数据库表名"), this), 0, 0);
    grid->addWidget(m_table, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("远程数据库字段"), this), 1, 0);
    grid->addWidget(m_remote, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("本地数据库字段"), this), 1, 2);
    grid->addWidget(m_local, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("已有绑定"), this), 2, 0, 1, 4);
    grid->addWidget(m_list, 3, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(change);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(box);
    grid->addLayout(buttons, 4, 0, 1, 4);

    connect(m_add, &QPushButton::clicked, this, &CBindDlg::OnAdd);
    connect(change, &QPushButton::clicked, this, &CBindDlg::OnChange);
    connect(remove, &QPushButton::clicked, this, &CBindDlg::OnDelete);
    // The signal's arguments are dropped; ShowCurrent looks up the current row itself.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { ShowCurrent(); });

    FillLocalFields(dbPath);
    // Adding the rows in the order of the set establishes the match by position that the other
    // methods rely on.
    for (const auto &item : m_items.m_items)
        AddRow(*item);
    resize(520, 360);
}

void CBindDlg::FillLocalFields(const QString &dbPath)
{
    Database db;
    try {
        db.Open(dbPath, Database::Mode::ReadOnly);
    } catch (...) {
        // The combo box stays empty after this, so CheckInput turns down adding and changing,
        // while deleting rows and renaming the table still work.
        PlugIn::ReportException(std::current_exception(), 1);
        return;
    }
    try {
        PlugIn::CItemSet items(&db);
        items.Open();
        for (; !items.IsEOF(); items.MoveNext()) {
            if (items.m_Name != kWholeBlood) {
                m_local->addItem(items.m_Name);
                continue;
            }
            // The count before adding is the position of the block's first entry. If this item
            // comes third, the first block takes positions 2 to 11, the second 12 to 21, and the
            // next item gets 22.
            m_nFirstVisc = m_local->count();
            for (int i = 1; i <= kBlockLength; ++i)
                m_local->addItem(QStringLiteral("全血粘度%1").arg(i));
            m_nFirstRate = m_local->count();
            for (int i = 1; i <= kBlockLength; ++i)
                m_local->addItem(QStringLiteral("全血切变率%1").arg(i));
        }
    } catch (const DaoException &) {
        // What was listed stands.
    }
    // A combo box selects its first entry by itself when it is filled. Clearing that makes the
    // user choose, and CheckInput relies on -1 meaning that no choice was made.
    m_local->setCurrentIndex(-1);
}

void CBindDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The viewport has its real width only once the dialog is shown. At 501 pixels each field
    // column gets 471 / 2 = 235 and the arrow column the remaining 31, so the three fill the width
    // exactly. Below 30 pixels the arrow column takes everything.
    const int half = std::max(0, m_list->viewport()->width() - 30) / 2;
    m_list->setColumnWidth(0, half);
    m_list->setColumnWidth(2, half);
    m_list->setColumnWidth(1, std::max(0, m_list->viewport()->width() - 2 * half));
}

void CBindDlg::AddRow(const CBindItem &item)
{
    // Giving the list as parent appends the row, so its index equals the one the item has or is
    // about to get in m_items.
    auto *row = new QTreeWidgetItem(m_list);
    row->setText(1, QStringLiteral("->"));
    ShowRow(m_list->indexOfTopLevelItem(row), item);
}

void CBindDlg::ShowRow(int row, const CBindItem &item)
{
    QTreeWidgetItem *line = m_list->topLevelItem(row);
    line->setText(0, item.m_strRemoteField);
    line->setText(2, item.m_strLocalField);
}

int CBindDlg::CurrentRow() const
{
    QTreeWidgetItem *current = m_list->currentItem();
    return current ? m_list->indexOfTopLevelItem(current) : -1;
}

void CBindDlg::ShowCurrent()
{
    const int row = CurrentRow();
    // The list and the set are separate containers, so the row is checked against the set before
    // it is used as an index.
    if (row < 0 || row >= int(m_items.m_items.size()))
        return;
    const CBindItem &item = *m_items.m_items[std::size_t(row)];
    m_remote->setText(item.m_strRemoteField);
    const int position = m_local->findText(item.m_strLocalField, Qt::MatchExactly);
    if (position >= 0)
        m_local->setCurrentIndex(position);
}

bool CBindDlg::CheckInput()
{
    if (m_remote->text().isEmpty()) {
        AfxMessageBox(QStringLiteral("请填写远程字段!"));
        m_remote->setFocus();
        return false;
    }
    if (m_local->currentIndex() < 0) {
        AfxMessageBox(QStringLiteral("请选择本地字段!"));
        m_local->setFocus();
        return false;
    }
    return true;
}

void CBindDlg::KindOf(int position, qint32 &kind, qint32 &index) const
{
    // A position outside both blocks is a plain column, whose index is 0.
    kind = CBindItem::kColumn;
    index = 0;
    // The test for a negative start matters: with -1, meaning no such block, the range check alone
    // would accept positions 0 to 8. With the block starting at 2, position 5 gives index 3,
    // although its label ends in 4, because the labels count from 1 and the index from 0.
    if (m_nFirstVisc >= 0 && position >= m_nFirstVisc && position < m_nFirstVisc + kBlockLength) {
        kind = CBindItem::kViscosity;
        index = position - m_nFirstVisc;
    } else if (m_nFirstRate >= 0 && position >= m_nFirstRate && position < m_nFirstRate + kBlockLength) {
        kind = CBindItem::kShearRate;
        index = position - m_nFirstRate;
    }
}

void CBindDlg::OnAdd()
{
    if (!CheckInput())
        return;
    const QString remote = m_remote->text();
    for (const auto &item : m_items.m_items) {
        // Remote names that differ only in case count as the same column, so "HB" is refused when
        // "hb" is bound.
        if (item->m_strRemoteField.compare(remote, Qt::CaseInsensitive) == 0) {
            AfxMessageBox(QStringLiteral("远程字段[") + remote + QStringLiteral("]已经存在!"));
            m_remote->setFocus();
            return;
        }
    }
    auto item = std::make_unique<CBindItem>();
    item->m_strRemoteField = remote;
    item->m_strLocalField = m_local->currentText();
    KindOf(m_local->currentIndex(), item->m_nKind, item->m_nIndex);
    // The row is filled before the item is moved into the set, as the pointer is null afterwards.
    AddRow(*item);
    m_items.m_items.push_back(std::move(item));
    // Comes after the push because changing the current row runs ShowCurrent, which needs the item
    // to be in the set already.
    m_list->setCurrentItem(m_list->topLevelItem(m_list->topLevelItemCount() - 1));
    // Leaves the old name selected, so the next one can be typed over it at once.
    m_remote->setFocus();
    m_remote->selectAll();
}

void CBindDlg::OnChange()
{
    const int row = CurrentRow();
    // The row is tested before the input, so pressing the button with no row current does nothing
    // and shows no message about empty fields.
    if (row < 0 || row >= int(m_items.m_items.size()) || !CheckInput())
        return;
    // Edited in place, so the item and its row keep their shared position.
    CBindItem &item = *m_items.m_items[std::size_t(row)];
    item.m_strRemoteField = m_remote->text();
    item.m_strLocalField = m_local->currentText();
    KindOf(m_local->currentIndex(), item.m_nKind, item.m_nIndex);
    ShowRow(row, item);
}

void CBindDlg::OnDelete()
{
    std::vector<int> rows;
    for (QTreeWidgetItem *line : m_list->selectedItems())
        rows.push_back(m_list->indexOfTopLevelItem(line));
    // Sorting through reverse iterators gives descending order. With rows 1 and 3 selected,
    // removing 1 first would shift the other to 2 and the wrong row would go next.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        // Taking a row out of the tree passes its ownership to the caller, hence the delete.
        delete m_list->takeTopLevelItem(row);
        if (row < int(m_items.m_items.size()))
            m_items.m_items.erase(m_items.m_items.begin() + row);
    }
}

bool CBindDlg::CheckTableName()
{
    // As the upload reads it: with the quote of the source's driver. A source that cannot
    // be reached leaves only what every driver takes: plain words and bracketed names.
    QString unreachable, why;
    const std::optional<QString> quote = SourceQuote(m_strConnect, &unreachable);
    // An empty list of parts means the name was refused, and why then holds the reason to show.
    if (!TableNameParts(m_table->text(), quote.value_or(QString()), &why).isEmpty())
        return true;
    // The name may have been refused only because the quote is unknown, so the connection failure
    // is added to the message.
    if (!quote)
        why += QStringLiteral("\n无法连接远程数据库, 不能得知它的引号: ") + unreachable;
    AfxMessageBox(why);
    m_table->setFocus();
    return false;
}

void CBindDlg::accept()
{
    // An empty table name passes only when there are no bindings; in that case the name check
    // below is skipped as well.
    if (!m_items.m_items.empty() && m_table->text().isEmpty()) {
        AfxMessageBox(QStringLiteral("远程数据库表名不能为空, 请指定一个表名, 而且这个表应在数据库中存在!"));
        m_table->setFocus();
        return;
    }
    if (!m_table->text().isEmpty() && !CheckTableName())
        return;
    // Written only after all checks have passed, so a refused or cancelled dialog leaves the old
    // name in the set.
    m_items.m_strTableName = m_table->text();
    QDialog::accept();
}

} // namespace Lomar
