/*
 * Asks for the first and last position of a range and hands them back in two public fields.
 * DoModal copies the fields into the edits and runs the dialog, and accept copies them back once
 * both have passed their checks. The caller must therefore set the fields before DoModal and read
 * them only after IDOK.
 */
#include "screens/CGroupCancelDlg.h"

#include "model/ModelTable.h"
#include "platform/CPrompter.h"
#include "screens/BatchDialogParts.h"
#include "screens/IScreenHost.h"
#include "widgets/DialogButtons.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace BatchDialogParts;

CGroupCancelDlg::CGroupCancelDlg(QWidget *parent) : QDialog(parent), nLastHole(GetPositionCount())
{
    setWindowTitle(QStringLiteral("批量取消"));
    const int count = GetPositionCount();
    m_firstHole = new QLineEdit(this);
    m_lastHole = new QLineEdit(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("取消以下孔位的测试:"), this));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("从"), this), 0, 0);
    grid->addWidget(MakeSpinEdit(m_firstHole, 1, count, this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), 0, 2);
    grid->addWidget(MakeSpinEdit(m_lastHole, 1, count, this), 0, 3);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(this));
}

QLineEdit *CGroupCancelDlg::Edit(int id) const
{
    // Any other id gives null.
    return id == IDC_FIRST_HOLE ? m_firstHole : id == IDC_LAST_HOLE ? m_lastHole : nullptr;
}

void CGroupCancelDlg::OnInitDialog()
{
    m_firstHole->setText(QString::number(nFirstHole));
    m_lastHole->setText(QString::number(nLastHole));
}

int CGroupCancelDlg::DoModal()
{
    // Done here and not in the constructor, because the caller changes the fields after
    // construction.
    OnInitDialog();
    return ScreenHost::RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupCancelDlg::accept()
{
    const int count = GetPositionCount();
    int first = 0, last = 0;
    QString message;
    // Both ends are read into locals first. If the first is valid and the last is refused,
    // nFirstHole keeps its old value and the dialog stays open.
    if (!ExchangeInt(m_firstHole, first, 1, count, &message)) {
        Refuse(m_firstHole, message);
        return;
    }
    if (!ExchangeInt(m_lastHole, last, 1, count, &message)) {
        Refuse(m_lastHole, message);
        return;
    }
    nFirstHole = first;
    nLastHole = last;
    QDialog::accept();
}

void CGroupCancelDlg::keyPressEvent(QKeyEvent *event)
{
    // EnterMovesOn sees the key first, since QDialog would answer Enter by pressing the default
    // button.
    if (!EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}
