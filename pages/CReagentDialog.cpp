/*
 * Collects a batch number, a date and optional target values, then writes them as one batch record
 * and its statistic records. The caller sets the public fields after construction; the first show
 * carries them into the controls. On OK, accept() reads the targets before it touches the
 * database, saves the batch, moves to the new record so that its ID is known, adds the targets
 * under that ID and then tells the views. A failed step ends in a message and leaves the dialog
 * open.
 */
#include "pages/CReagentDialog.h"

#include "document/CHemraDoc.h"
#include "model/CQCItemSet.h"
#include "model/CQCStatisticSet.h"
#include "pages/QcControls.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "widgets/DialogButtons.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel *NamedLabel(const QString &text, int id, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(ControlName(id));
    return label;
}

} // namespace

CReagentDialog::CReagentDialog(QWidget *parent, Database *db, CHemraDoc *doc)
    : QDialog(parent), m_batch(db), m_doc(doc ? doc : CHemraDoc::instance())
{
    setWindowTitle(QStringLiteral("增加批号"));
    auto *grid = new QGridLayout;
    m_batchNo = new QLineEdit(this);
    m_batchNo->setObjectName(ControlName(IDC_BATCH));
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(ControlName(IDC_DATE));
    m_date->setCalendarPopup(true);
    grid->addWidget(new QLabel(QStringLiteral("批号"), this), 0, 0);
    grid->addWidget(m_batchNo, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("录入日期"), this), 1, 0);
    grid->addWidget(m_date, 1, 1, 1, 4);
    m_specifyBox = new QCheckBox(QStringLiteral("指定粘度范围"), this);
    m_specifyBox->setObjectName(ControlName(IDC_SPECIFY));
    grid->addWidget(m_specifyBox, 2, 0, 1, 5);
    connect(m_specifyBox, &QCheckBox::clicked, this, &CReagentDialog::OnSpecifyClicked);

    struct Row
    {
        const char *label;
        int labelId, target, tolerance, pm, unit;
    };
    const Row rows[] = {{"&1(1/s):", IDC_LABEL1, IDC_TARGET1, IDC_TOL1, 0, 0},
                        {"&50(1/s):", IDC_LABEL50, IDC_TARGET50, IDC_TOL50, IDC_PM50, IDC_UNIT50},
                        {"&200(1/s):", IDC_LABEL200, IDC_TARGET200, IDC_TOL200, IDC_PM200, IDC_UNIT200}};
    int r = 3;
    for (const Row &row : rows) {
        QLabel *label = NamedLabel(QString::fromUtf8(row.label), row.labelId, this);
        auto *target = new QLineEdit(this);
        target->setObjectName(ControlName(row.target));
        // The & in the label makes its digit an Alt shortcut, and the buddy is the edit that gets
        // the focus.
        label->setBuddy(target);
        auto *tolerance = new QLineEdit(this);
        tolerance->setObjectName(ControlName(row.tolerance));
        QLabel *pm = row.pm ? NamedLabel(QStringLiteral("±"), row.pm, this) : new QLabel(QStringLiteral("±"), this);
        QLabel *unit = row.unit ? NamedLabel(QStringLiteral("mPa.s"), row.unit, this)
                                : new QLabel(QStringLiteral("mPa.s"), this);
        grid->addWidget(label, r, 0);
        grid->addWidget(target, r, 1);
        grid->addWidget(pm, r, 2);
        grid->addWidget(tolerance, r, 3);
        grid->addWidget(unit, r, 4);
        // The template starts them disabled and empty: the defaults are never shown.
        target->setEnabled(false);
        tolerance->setEnabled(false);
        m_targetEdits << target << tolerance;
        m_wholeBloodOnly << label;
        // The first row's edits stay out of this list because they also take the plasma target;
        // only its label is hidden then.
        if (row.pm)
            m_wholeBloodOnly << pm << unit << target << tolerance;
        ++r;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(this));
}

QLineEdit *CReagentDialog::Edit(int id) const
{
    // Looks the edit up by the object name set in the constructor; an id without an edit gives
    // null.
    return findChild<QLineEdit *>(ControlName(id));
}

void CReagentDialog::showEvent(QShowEvent *event)
{
    // Waits for the first show, because the caller sets m_wholeBlood and m_specify only after
    // construction. A later show keeps what was typed.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CReagentDialog::OnInitDialog()
{
    m_initialised = true;
    m_batchNo->setText(m_batch.m_BatchNo);
    if (m_wholeBlood == 0) {
        // Only the first row stays, as the plasma target, without its shear rate.
        for (QWidget *w : m_wholeBloodOnly)
            w->hide();
    }
    m_specifyBox->setChecked(m_specify != 0);
    // setChecked() does not emit clicked(), so the edits have to be enabled or disabled by hand
    // here.
    OnSpecifyClicked();
}

void CReagentDialog::OnSpecifyClicked()
{
    for (QWidget *edit : m_targetEdits)
        edit->setEnabled(m_specifyBox->isChecked());
}

bool CReagentDialog::ReadTargets()
{
    m_specify = m_specifyBox->isChecked() ? 1 : 0;
    // With the box unticked the edits are not read, and whatever they hold cannot stop the save.
    if (!m_specify)
        return true;
    // Read into locals first: a refused edit leaves every field as it was.
    float t1, tol1, t50 = m_target50, tol50 = m_tol50, t200 = m_target200, tol200 = m_tol200;
    if (!QcControls::ReadFloatEdit(Edit(IDC_TARGET1), &t1) || !QcControls::ReadFloatEdit(Edit(IDC_TOL1), &tol1))
        return false;
    // For plasma the other four edits are hidden and not read. Their locals still hold the
    // members' values, so the assignments below leave those members unchanged.
    if (m_wholeBlood == 1) {
        if (!QcControls::ReadFloatEdit(Edit(IDC_TARGET50), &t50) || !QcControls::ReadFloatEdit(Edit(IDC_TOL50), &tol50)
            || !QcControls::ReadFloatEdit(Edit(IDC_TARGET200), &t200)
            || !QcControls::ReadFloatEdit(Edit(IDC_TOL200), &tol200))
            return false;
    }
    m_target1 = t1;
    m_tol1 = tol1;
    m_target50 = t50;
    m_tol50 = tol50;
    m_target200 = t200;
    m_tol200 = tol200;
    return true;
}

void CReagentDialog::AddTargets(Database *db)
{
    struct Target
    {
        const char *code;
        float average, tolerance;
    };
    QList<Target> targets;
    // Plasma takes its target from the first row, the same edits that hold the 1 1/s target for
    // whole blood.
    if (m_wholeBlood == 1)
        targets = {{"ViscLow", m_target1, m_tol1}, {"ViscMiddle", m_target50, m_tol50}, {"ViscHigh", m_target200, m_tol200}};
    else
        targets = {{"Plasma", m_target1, m_tol1}};
    CQCItemSet items(db);
    items.Open();
    CQCStatisticSet statistics(db);
    statistics.Open();
    for (const Target &t : targets) {
        // A missing item is skipped without a word.
        if (!items.FindFirst(QStringLiteral("[Code] = ?"), {QString::fromLatin1(t.code)}))
            continue;
        statistics.AddNew();
        // Relies on accept() having moved m_batch to the new record.
        statistics.m_ReagentID = m_batch.m_ID;
        statistics.m_ItemID = items.m_ID;
        statistics.m_Average = t.average;
        // A target of 22 with tolerance 3 is stored as mean 22 and SD 1.5, which puts the 2 SD
        // limits at 19 and 25.
        statistics.m_SD = t.tolerance * 0.5f;   // the tolerance counts as two SD
        statistics.m_Specify = true;
        statistics.SetAllFields();
        statistics.Update();
    }
}

void CReagentDialog::accept()
{
    if (!ReadTargets())
        return;
    try {
        // An earlier use may have left the recordset open, so it is closed before being opened
        // again.
        if (m_batch.IsOpen())
            m_batch.Close();
        m_batch.Open(Recordset::dbOpenDynaset, m_batch.GetDefaultSQL());
        m_batch.AddNew();
        try {
            m_batch.m_BatchNo = m_batchNo->text();
            // Midnight in UTC keeps the chosen calendar day free of the local time zone and
            // daylight saving.
            m_batch.m_Date = m_date->date().startOfDay(Qt::UTC);
            m_batch.m_Type = m_type;
            m_batch.SetAllFields();
            m_batch.Update();
        } catch (const DaoException &) {
            // Drops the record begun by AddNew() before the outer handler shows the message and
            // closes the set.
            m_batch.CancelUpdate();
            throw;
        }
        // After AddNew() and Update() a DAO recordset does not stand on the new record. Going to
        // it loads the ID that AddTargets() needs.
        m_batch.SetBookmark(m_batch.GetLastModifiedBookmark());
        if (m_specify)
            AddTargets(m_batch.GetDatabase());
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_ICONSTOP);
        if (m_batch.IsOpen())
            m_batch.Close();
        // QDialog::accept() is not reached, so the input stays on screen.
        return;
    }
    // The hint gets the address of this local copy, which lasts only until accept() returns.
    QString batchNo = m_batch.m_BatchNo;
    if (m_doc)
        m_doc->UpdateAllViews(nullptr, CHemraDoc::HINT_QC_BATCH_ADDED, &batchNo);
    m_batch.Close();
    QDialog::accept();
}
