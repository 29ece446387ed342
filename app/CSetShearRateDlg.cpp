/*
 * Keeps a list of shear rates in step with their table, one row a record. Each row carries its
 * record's id under kIdRole, and changing or deleting a row looks the record up again by that id
 * in m_set, which the constructor opens and the handlers share. A label edited in place goes from
 * LabelDelegate to OnEndLabelEdit, which writes the record before the row shows the new text.
 * RateExists searches for duplicates through a recordset of its own.
 */
#include "app/CSetShearRateDlg.h"

#include "app/CHemraApp.h"
#include "app/ItemIdRole.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "platform/NumberText.h"
#include "widgets/CInputDlg.h"
#include "widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

const QString kTooSmall = QStringLiteral("切变率太小!");
const QString kExists = QStringLiteral("失败! 这个切变率已经存在.");

QString RateText(float rate)
{
    return NumberText::format("%g", double(rate));
}

// The rate a label starts with ("250 1/s" is 250); no number, and rates a float cannot hold,
// read as 0.
float LabelRate(const QString &text)
{
    // The range is checked before the cast because converting a double beyond float's range is
    // undefined. "1e39" therefore gives 0, which OnEndLabelEdit then refuses as too small.
    const double rate = NumberText::parsePrefix(text);
    if (!std::isfinite(rate) || std::fabs(rate) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return float(rate);
}

// Hands the edited label to the dialog, which decides whether it is taken.
class LabelDelegate : public QStyledItemDelegate
{
public:
    LabelDelegate(CSetShearRateDlg *dialog, QTreeWidget *list)
        : QStyledItemDelegate(list), m_dialog(dialog), m_list(list)
    {
    }

    // Does not call the base class, so a refused text never reaches the model and the row keeps
    // its old label. A taken "250 1/s" is stored as 250 and shown as "250".
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        // The list is flat, so the index's row is also the top-level position.
        QTreeWidgetItem *item = m_list->topLevelItem(index.row());
        if (!edit || !item)
            return;
        // A taken label shows the rate as stored.
        if (m_dialog->OnEndLabelEdit(item, edit->text()))
            model->setData(index, RateText(LabelRate(edit->text())));
    }

private:
    CSetShearRateDlg *m_dialog;
    QTreeWidget *m_list;
};

} // namespace

CSetShearRateDlg::CSetShearRateDlg(Database *db, QWidget *parent)
    : QDialog(parent), m_set(db)
{
    setWindowTitle(QStringLiteral("切变率"));
    auto *notice = new QLabel(QStringLiteral("增加、删除、更改全血测试报告的切变率，这些更改将在新增加的测试中生效。"), this);
    notice->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(ControlName(IDC_LIST));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("切变率(1/s)")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // The view does not own its delegate; the list passed to the constructor becomes its parent
    // and deletes it, so m_list must exist first.
    m_list->setItemDelegate(new LabelDelegate(this, m_list));

    auto makeButton = [this](const QString &text, int id) { return MakeControlButton(this, text, id); };
    QPushButton *change = makeButton(QStringLiteral("更改(&M)"), IDC_CHANGE);
    QPushButton *remove = makeButton(QStringLiteral("删除(&D)"), IDC_DELETE);
    QPushButton *add = makeButton(QStringLiteral("增加(&A)"), IDC_ADD);
    QPushButton *close = makeButton(QStringLiteral("关闭"), 2);
    connect(change, &QPushButton::clicked, this, &CSetShearRateDlg::OnChange);
    connect(remove, &QPushButton::clicked, this, &CSetShearRateDlg::OnDelete);
    connect(add, &QPushButton::clicked, this, &CSetShearRateDlg::OnAdd);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {add, remove, change})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *body = new QHBoxLayout;
    body->addWidget(m_list, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addLayout(body);
    resize(360, 320);

    try {
        m_set.Open();
        for (; !m_set.IsEOF(); m_set.MoveNext()) {
            auto *item = new QTreeWidgetItem(m_list, {RateText(m_set.m_ShearRate)});
            item->setData(0, kIdRole, m_set.m_ShearRateID);
            // Tree items are not editable by default, and without this flag neither the edit
            // triggers nor OnChange would open an editor.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
}

// Walks a separate recordset, so the record that OnEndLabelEdit has just found in m_set stays
// current for its Edit. exceptId exempts the row being edited: entering 250 over its own 250 is no
// duplicate. Opening can throw, so callers keep the call inside their try block.
bool CSetShearRateDlg::RateExists(float rate, qint32 exceptId)
{
    // Compared as floats, so a database made before the unique index refuses it too.
    CShearRateSet rates(m_set.GetDatabase());
    rates.Open();
    for (; !rates.IsEOF(); rates.MoveNext()) {
        if (rates.m_ShearRateID != exceptId && rates.m_ShearRate == rate)
            return true;
    }
    return false;
}

void CSetShearRateDlg::OnChange()
{
    // Only opens the editor; the text comes back through LabelDelegate::setModelData.
    QTreeWidgetItem *item = m_list->currentItem();
    m_list->setFocus();
    if (item)
        m_list->editItem(item, 0);
}

bool CSetShearRateDlg::OnEndLabelEdit(QTreeWidgetItem *item, const QString &text)
{
    const float rate = LabelRate(text);
    // Also catches text without a number, which LabelRate turns into 0. A rate of 1 passes, 0.5
    // does not.
    if (rate < 1.0f) {
        AfxMessageBox(kTooSmall, MB_ICONSTOP);
        return false;
    }
    const qint32 id = item->data(0, kIdRole).toInt();
    try {
        // Makes the row's record current for the Edit below. A record that is no longer there
        // refuses the label without a message.
        if (!m_set.FindFirst(QStringLiteral("[ShearRateID] = ?"), {id}))
            return false;
        // Thrown so that a duplicate found here and one the database refuses on Update leave by
        // the same handler.
        if (RateExists(rate, id))
            throw DaoException(kExists);
        m_set.Edit();
        m_set.m_ShearRate = rate;
        m_set.Update();
    } catch (const DaoException &) {
        // FindFirst and RateExists can throw before Edit has begun, and then there is no update to
        // cancel.
        if (m_set.GetEditMode() != Recordset::dbEditNone)
            m_set.CancelUpdate();
        AfxMessageBox(kExists, MB_ICONSTOP);
        return false;
    }
    return true;
}

void CSetShearRateDlg::OnDelete()
{
    QTreeWidgetItem *item = m_list->currentItem();
    // The current row need not be selected, and only a selected one is deleted.
    if (!item || !item->isSelected())
        return;
    // The id has to be read before the item goes; deleting the item also takes its row out of the
    // list.
    const qint32 id = item->data(0, kIdRole).toInt();
    delete item;
    try {
        if (m_set.FindFirst(QStringLiteral("[ShearRateID] = ?"), {id}))
            m_set.Delete();
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
    }
}

void CSetShearRateDlg::OnAdd()
{
    QVariant value = 0.0f;
    CInputDlg dlg(&value, QStringLiteral("请输入切变率："), this);
    if (CHemraApp::RunModalDialog(dlg) != QDialog::Accepted)
        return;
    const float rate = value.toFloat();
    // The value starts at 0, so accepting the input unchanged ends here.
    if (rate < 1.0f) {
        AfxMessageBox(kTooSmall, MB_ICONSTOP);
        return;
    }
    try {
        // A rate the table already holds is dropped without a message.
        if (RateExists(rate, -1))
            return;
        m_set.AddNew();
        m_set.m_ShearRate = rate;
        m_set.Update();
        // Makes the new record current, so that the m_ShearRateID given to the row below is the
        // new record's id.
        m_set.SetBookmark(m_set.GetLastModifiedBookmark());
    } catch (const DaoException &) {
        if (m_set.GetEditMode() != Recordset::dbEditNone)
            m_set.CancelUpdate();
        return;
    }
    // Reached only once the rate is stored, so a rate that was refused adds no row.
    auto *item = new QTreeWidgetItem(m_list, {RateText(rate)});
    item->setData(0, kIdRole, m_set.m_ShearRateID);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}
