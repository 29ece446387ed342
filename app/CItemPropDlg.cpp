/*
 * Shows a form for one test item and hands the edited values back through the dialog's public
 * fields. The constructor makes one line edit per control id and names it after that id, and the
 * other methods find the edits by that name. The caller fills the fields, runs OnInitDialog to
 * copy them into the edits, and reads them again once accept has let the dialog close.
 */
#include "app/CItemPropDlg.h"

#include "platform/CPrompter.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CItemPropDlg::CItemPropDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("项目属性"));
    auto *form = new QFormLayout;
    const std::pair<int, const char *> fields[] = {
        {IDC_NAME, "名称"}, {IDC_UNIT, "单位"}, {IDC_MALE_NORMAL, "男正常值"},
        {IDC_FEMALE_NORMAL, "女正常值"}, {IDC_CLASS, "类别"},
    };
    for (const auto &[id, label] : fields) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(ControlName(id));
        edit->setMinimumWidth(200);
        form->addRow(QString::fromUtf8(label), edit);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(this));
}

// Gives null for an id the constructor did not create an edit for. The callers here use the result
// unchecked, so a new id must be added to the constructor's table first.
QLineEdit *CItemPropDlg::edit(int id) const
{
    return findChild<QLineEdit *>(ControlName(id));
}

void CItemPropDlg::OnInitDialog()
{
    edit(IDC_NAME)->setText(strName);
    edit(IDC_UNIT)->setText(strUnit);
    edit(IDC_MALE_NORMAL)->setText(strMaleNormal);
    edit(IDC_FEMALE_NORMAL)->setText(strFemaleNormal);
    edit(IDC_CLASS)->setText(strClass);
    edit(IDC_NAME)->setEnabled(bAdd != 0);
    edit(IDC_CLASS)->setEnabled(bAdd != 0);
}

// All checks come before the first assignment, so a refused OK leaves the dialog open and the
// fields as the caller set them.
void CItemPropDlg::accept()
{
    const QString name = edit(IDC_NAME)->text();
    const QString itemClass = edit(IDC_CLASS)->text();
    if (name.isEmpty()) {
        AfxMessageBox(QStringLiteral("名称必须填写!"));
        return;
    }
    // The name becomes a TestData column: one the database cannot name is never stored.
    if (name.contains(QLatin1Char('"')) || name.contains(QChar(0))) {
        AfxMessageBox(QStringLiteral("名称中不能有双引号!"));
        return;
    }
    if (itemClass.isEmpty()) {
        AfxMessageBox(QStringLiteral("类别必须填写!"));
        return;
    }
    strName = name;
    strUnit = edit(IDC_UNIT)->text();
    strMaleNormal = edit(IDC_MALE_NORMAL)->text();
    strFemaleNormal = edit(IDC_FEMALE_NORMAL)->text();
    strClass = itemClass;
    QDialog::accept();
}
