/*
 * Lets the operator choose and order the columns of a report by moving names between two lists.
 * The constructor loads the stored columns into the right-hand list and fills the left one with
 * the remaining items from the database. The buttons then work on the list widgets alone, and
 * nothing is stored until accept writes the right-hand list from top to bottom.
 */
#include "screens/CDesignReportDlg.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/Recordset.h"
#include "templates/ListReport.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDesignReportDlg::CDesignReportDlg(const QString &folder, Database *db, QWidget *parent)
    : QDialog(parent), m_folder(folder), m_available(new QListWidget(this)), m_chosen(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("自定义报表"));
    m_available->setObjectName(QString::number(IDC_AVAILABLE));
    m_chosen->setObjectName(QString::number(IDC_CHOSEN));
    for (QListWidget *list : {m_available, m_chosen})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    QStringList columns;
    // The stored columns are loaded first because the item list below leaves out the names found
    // here. The last argument selects the direction: false reads, true writes.
    SerializeReportColumns(m_folder, columns, false);
    m_chosen->addItems(columns);
    // Without a database the left list starts empty, but the stored columns can still be reordered
    // or removed.
    if (db) {
        try {
            Recordset items(db);
            items.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT Name FROM Items WHERE Test <> 0 ORDER BY [Order]"));
            for (; !items.IsEOF(); items.MoveNext()) {
                const QString name = items.GetFieldValue(0).text();
                if (!columns.contains(name))
                    m_available->addItem(name);
            }
        } catch (const DaoException &e) {
            // The dialog still opens after the message, with the items read up to the error.
            AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        }
    }

    auto button = [this](int id, const char *text, void (CDesignReportDlg::*slot)()) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        // Qt makes push buttons in a dialog auto-default, so one that had the focus would catch
        // Enter. With that off, Enter goes to OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(button(IDC_ADD, "=>", &CDesignReportDlg::OnAdd));
    middle->addWidget(button(IDC_REMOVE, "<=", &CDesignReportDlg::OnRemove));
    middle->addWidget(button(IDC_UP, "向上", &CDesignReportDlg::OnUp));
    middle->addWidget(button(IDC_DOWN, "向下", &CDesignReportDlg::OnDown));
    middle->addStretch(1);
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CDesignReportDlg::OnAdd);
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, &CDesignReportDlg::OnRemove);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("可打印字段"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("已选中字段"), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_chosen, 1, 2);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QStringList CDesignReportDlg::ChosenColumns() const
{
    QStringList columns;
    for (int i = 0; i < m_chosen->count(); ++i)
        columns << m_chosen->item(i)->text();
    return columns;
}

// Taking a row pulls the next one into its place, so i advances just past rows that stay. With A
// and B selected in A, B, C, both are taken at row 0 and C remains. Moved names arrive at the end
// of the other list, unselected.
void CDesignReportDlg::MoveSelected(QListWidget *from, QListWidget *to)
{
    for (int i = 0; i < from->count();) {
        if (from->item(i)->isSelected()) {
            to->addItem(from->takeItem(i)->text());
            continue;
        }
        ++i;
    }
}

void CDesignReportDlg::OnAdd()
{
    if (m_available->selectedItems().isEmpty())
        return;
    MoveSelected(m_available, m_chosen);
    // The flag records that something was moved, and moving the columns back does not clear it.
    m_modified = true;
}

void CDesignReportDlg::OnRemove()
{
    if (m_chosen->selectedItems().isEmpty())
        return;
    // A removed column goes to the end of the available list, not back to its place in the query's
    // order.
    MoveSelected(m_chosen, m_available);
    m_modified = true;
}

void CDesignReportDlg::OnUp()
{
    const int n = m_chosen->count();
    // If the top row is selected nothing moves at all, so a selected group is not squeezed
    // together against the edge.
    if (n == 0 || m_chosen->selectedItems().isEmpty() || m_chosen->item(0)->isSelected())
        return;
    // Going downwards moves each selected row once and keeps their order: with B and C selected,
    // A, B, C becomes B, A, C and then B, C, A.
    for (int i = 1; i < n; ++i) {
        if (m_chosen->item(i)->isSelected()) {
            QListWidgetItem *item = m_chosen->takeItem(i);
            m_chosen->insertItem(i - 1, item);
            // Taking an item out drops its selection. Restoring it lets the next click move the
            // same group again.
            item->setSelected(true);
        }
    }
    m_modified = true;
}

void CDesignReportDlg::OnDown()
{
    const int n = m_chosen->count();
    if (n == 0 || m_chosen->selectedItems().isEmpty() || m_chosen->item(n - 1)->isSelected())
        return;
    // The mirror of OnUp runs from the bottom: with A and B selected, A, B, C becomes A, C, B and
    // then C, A, B. Running from the top would meet the moved row again and carry it on.
    for (int i = n - 2; i >= 0; --i) {
        if (m_chosen->item(i)->isSelected()) {
            QListWidgetItem *item = m_chosen->takeItem(i);
            m_chosen->insertItem(i + 1, item);
            item->setSelected(true);
        }
    }
    m_modified = true;
}

void CDesignReportDlg::accept()
{
    QStringList columns = ChosenColumns();
    // An empty report is refused and the dialog stays open. It also stays open when storing fails,
    // so the operator's arrangement is not lost.
    if (columns.isEmpty()) {
        AfxMessageBox(QStringLiteral("报表中至少应该有一项!"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!SerializeReportColumns(m_folder, columns, true))
        return;
    QDialog::accept();
}
