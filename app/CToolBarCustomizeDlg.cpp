/*
 * Edits a tool bar's layout as a checkable list, where the check mark says whether an entry shows
 * and the row gives its place. Fill builds the rows from a list of ids, both at the start and when
 * the defaults are restored, and Shown reads the ids back. Nothing is applied here: the caller
 * gets the result from Shown().
 */
#include "app/CToolBarCustomizeDlg.h"

#include "app/ItemIdRole.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral("—— 分隔线 ——");

} // namespace

CToolBarCustomizeDlg::CToolBarCustomizeDlg(const QList<Button> &buttons, const QList<int> &shown,
                                           const QList<int> &defaults, QWidget *parent)
    : QDialog(parent), m_buttons(buttons), m_defaults(defaults)
{
    setWindowTitle(QStringLiteral("自定义"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("buttons"));
    m_up = new QPushButton(QStringLiteral("上移(&U)"), this);
    m_down = new QPushButton(QStringLiteral("下移(&D)"), this);
    m_restore = new QPushButton(QStringLiteral("恢复默认(&R)"), this);
    // Push buttons in a dialog are auto-default, so Enter could otherwise press one of these
    // instead of confirming.
    for (QPushButton *button : {m_up, m_down, m_restore})
        button->setAutoDefault(false);
    connect(m_up, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnUp);
    connect(m_down, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnDown);
    connect(m_restore, &QPushButton::clicked, this, &CToolBarCustomizeDlg::OnRestore);
    connect(m_list, &QListWidget::currentRowChanged, this, &CToolBarCustomizeDlg::UpdateButtons);

    auto *side = new QVBoxLayout;
    side->addWidget(m_up);
    side->addWidget(m_down);
    side->addStretch();
    side->addWidget(m_restore);
    auto *row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("工具栏按钮 (勾选的显示):"), this));
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons(this));

    Fill(shown);
}

void CToolBarCustomizeDlg::Fill(const QList<int> &shown)
{
    m_list->clear();
    auto add = [this](int id, const QString &text, bool checked) {
        auto *item = new QListWidgetItem(text, m_list);
        item->setData(kIdRole, id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    };
    // An id missing from m_buttons gives an empty text, but its row is still added and keeps the
    // id.
    auto textOf = [this](int id) {
        for (const Button &button : m_buttons) {
            if (button.id == id)
                return button.text;
        }
        return QString();
    };
    // With buttons 1, 2, 3 and shown {3, 0, 1}, the rows are 3, separator, 1, all checked, then 2
    // unchecked.
    for (int id : shown)
        add(id, id == 0 ? kSeparator : textOf(id), true);
    // The hidden buttons follow, unchecked, in the tool bar's own order.
    for (const Button &button : m_buttons) {
        // Separators are left out here, so only those in the shown list get a row.
        if (button.id != 0 && !shown.contains(button.id))
            add(button.id, button.text, false);
    }
    m_list->setCurrentRow(0);
    // Called directly as well, because on an empty list setCurrentRow changes nothing and sends no
    // signal.
    UpdateButtons();
}

// Unchecked rows are skipped wherever they stand. Id 0 may occur several times, once for each
// checked separator.
QList<int> CToolBarCustomizeDlg::Shown() const
{
    QList<int> ids;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            ids << item->data(kIdRole).toInt();
    }
    return ids;
}

void CToolBarCustomizeDlg::OnUp() { Move(-1); }

void CToolBarCustomizeDlg::OnDown() { Move(1); }

void CToolBarCustomizeDlg::OnRestore() { Fill(m_defaults); }

void CToolBarCustomizeDlg::Move(int by)
{
    const int row = m_list->currentRow();
    const int to = row + by;
    // Covers having no current row (-1) as well as a move past either end.
    if (row < 0 || to < 0 || to >= m_list->count())
        return;
    // takeItem hands the item over and insertItem gives it back to the list, so id and check mark
    // travel along. The target needs no correction: moving row 1 down among 3 leaves 2 rows, and
    // inserting at 2 appends.
    QListWidgetItem *item = m_list->takeItem(row);
    m_list->insertItem(to, item);
    // Keeps the moved entry current, so repeated clicks carry it further.
    m_list->setCurrentRow(to);
}

void CToolBarCustomizeDlg::UpdateButtons()
{
    const int row = m_list->currentRow();
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row + 1 < m_list->count());
}
