/*
 * Collects a range of positions, a range of serial numbers and the sample kind for a batch entry.
 * DoModal loads the public fields into the controls, and accept writes them back only when all
 * four numbers are valid. While the user types, the last serial number is worked out from the
 * other three edits. The current model decides which kinds can be chosen, and a model without a
 * cone-plate is fixed to capillary plasma.
 */
#include "screens/CGroupInputDlg.h"

#include "model/ModelTable.h"
#include "platform/CPrompter.h"
#include "screens/BatchDialogParts.h"
#include "screens/IScreenHost.h"
#include "widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdlib>

using namespace BatchDialogParts;

CGroupInputDlg::CGroupInputDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("批量输入"));
    const int count = GetPositionCount();
    m_firstHole = new QLineEdit(this);
    m_lastHole = new QLineEdit(this);
    m_firstSerial = new QLineEdit(this);
    m_lastSerial = new QLineEdit(this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("孔位:"), this), 0, 0);
    grid->addWidget(MakeSpinEdit(m_firstHole, 1, count, this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), 0, 2);
    grid->addWidget(MakeSpinEdit(m_lastHole, 1, count, this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("序号:"), this), 1, 0);
    grid->addWidget(m_firstSerial, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), 1, 2);
    grid->addWidget(m_lastSerial, 1, 3);

    auto *kindBox = new QGroupBox(QStringLiteral("样品类型"), this);
    auto *kindRow = new QVBoxLayout(kindBox);
    m_wholeBlood = new QRadioButton(QStringLiteral("&1.全血"), kindBox);
    m_plasma = new QRadioButton(QStringLiteral("&2.血浆"), kindBox);
    auto *group = new QButtonGroup(this);
    group->addButton(m_wholeBlood, 0);
    group->addButton(m_plasma, 1);
    kindRow->addWidget(m_wholeBlood);
    kindRow->addWidget(m_plasma);
    m_capillary = new QCheckBox(QStringLiteral("使用毛细管测量血浆"), kindBox);
    kindRow->addWidget(m_capillary);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(kindBox);
    layout->addWidget(MakeOkCancelButtons(this));

    // The last serial edit is left out because the handler writes to it. A number typed there
    // stands until one of these three changes.
    for (QLineEdit *source : {m_firstHole, m_lastHole, m_firstSerial})
        connect(source, &QLineEdit::textChanged, this, &CGroupInputDlg::OnSourceChanged);
}

QLineEdit *CGroupInputDlg::Edit(int id) const
{
    switch (id) {
    case IDC_FIRST_HOLE:
        return m_firstHole;
    case IDC_LAST_HOLE:
        return m_lastHole;
    case IDC_FIRST_SERIAL:
        return m_firstSerial;
    case IDC_LAST_SERIAL:
        return m_lastSerial;
    default:
        return nullptr;
    }
}

void CGroupInputDlg::OnInitDialog()
{
    // First, so the change handler already works while the fields go into the controls.
    bInitialised = true;
    const CModelInfo &model = *GetCurrentModel();
    // The box is offered only when the model has both ways of measuring plasma, as otherwise there
    // is nothing to choose.
    m_capillary->setVisible(model.bCapillary && model.bConePlate);
    if (!model.bConePlate) {
        // Only capillary plasma tests can be entered.
        nKind = 1;
        // The fields are overwritten whatever the caller set. The controls below take these
        // values, and accept reads them back even though the controls are disabled.
        bCapillary = true;
        m_wholeBlood->setEnabled(false);
        m_plasma->setEnabled(false);
        m_capillary->setEnabled(false);
    }
    m_firstHole->setText(QString::number(nFirstHole));
    m_lastHole->setText(QString::number(nLastHole));
    m_firstSerial->setText(QString::number(nFirstSerial));
    // Must come after the three edits above, since setting them runs OnSourceChanged. With holes 1
    // to 10, first serial 101 and last serial 200, the handler writes 110 and this line puts 200
    // back.
    m_lastSerial->setText(QString::number(nLastSerial));
    (nKind == 1 ? m_plasma : m_wholeBlood)->setChecked(true);
    m_capillary->setChecked(bCapillary);
}

void CGroupInputDlg::OnSourceChanged()
{
    // Changes made before OnInitDialog would be computed from edits that are not yet filled.
    if (!bInitialised)
        return;
    // Signed integers read from the controls as they stand (no number reads as 0).
    const int first = m_firstHole->text().trimmed().toInt();
    const int last = m_lastHole->text().trimmed().toInt();
    const int serial = m_firstSerial->text().trimmed().toInt();
    // One serial number for each position, counted in either direction: holes 5 to 8 from serial
    // 101 give 104, and so do holes 8 to 5.
    m_lastSerial->setText(QString::number(serial + std::abs(last - first)));
}

int CGroupInputDlg::DoModal()
{
    OnInitDialog();
    return ScreenHost::RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CGroupInputDlg::accept()
{
    const int count = GetPositionCount();
    int firstHole = 0, lastHole = 0, firstSerial = 0, lastSerial = 0;
    QString message;
    // Checked from top to bottom, so the first bad edit is the one refused and the later ones are
    // not looked at.
    const struct
    {
        QLineEdit *edit;
        int *value;
        int low, high;
    } fields[] = {
        {m_firstHole, &firstHole, 1, count},
        {m_lastHole, &lastHole, 1, count},
        {m_firstSerial, &firstSerial, 1, 0},
        {m_lastSerial, &lastSerial, 1, 0},
    };
    for (const auto &field : fields) {
        if (!ExchangeInt(field.edit, *field.value, field.low, field.high, &message)) {
            Refuse(field.edit, message);
            // The public fields are still untouched here, so values that passed earlier in the
            // loop are not handed out.
            return;
        }
    }
    nFirstHole = firstHole;
    nLastHole = lastHole;
    nFirstSerial = firstSerial;
    nLastSerial = lastSerial;
    nKind = m_plasma->isChecked() ? 1 : 0;
    // Taken as the box stands, also for whole blood, so it has a meaning only together with nKind
    // 1.
    bCapillary = m_capillary->isChecked();
    QDialog::accept();
}

void CGroupInputDlg::keyPressEvent(QKeyEvent *event)
{
    // Keys that EnterMovesOn does not take keep their usual effect, such as Escape closing the
    // dialog.
    if (!EnterMovesOn(*this, event))
        QDialog::keyPressEvent(event);
}
