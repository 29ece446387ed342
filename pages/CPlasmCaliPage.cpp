/*
 * Edits the two points of the capillary map, each a nominal viscosity and its reading, and can
 * measure a reading. The values live in m_nominal and m_measured: ShowValues writes them to the
 * edits and ReadEdits takes them back. OnMeasure changes just these copies; the calibration object
 * gets them when OnApply is called by the sheet that holds the page.
 */
#include "pages/CPlasmCaliPage.h"

#include "analyser/CCmd.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "model/CPointArray.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

CPlasmCaliPage::CPlasmCaliPage(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent)
    : QWidget(parent), m_pCmd(cmd), m_pCali(cali), m_doc(doc)
{
    setWindowTitle(QStringLiteral("毛细管标定"));
    // Without a calibration the loop does not run and the members keep their initial values.
    for (int i = 0; i < 2 && cali; ++i) {
        m_nominal[i] = cali->GetMapNominal(i);
        m_measured[i] = cali->GetMapMeasured(i);
    }
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("粘度值"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("标定参数"), this), 0, 2);
    for (int i = 0; i < 2; ++i) {
        m_radios[i] = new QRadioButton(QString::number(i + 1), this);
        m_nominalEdits[i] = new QLineEdit(this);
        m_readingEdits[i] = new QLineEdit(this);
        // Typing the map over what was measured is for the same operators as the parameters.
        m_nominalEdits[i]->setReadOnly(level < kEditLevel);
        // Read-only stops typing, not setText, so a measured reading still appears for operators
        // below the edit level.
        m_readingEdits[i]->setReadOnly(level < kEditLevel);
        grid->addWidget(m_radios[i], i + 1, 0);
        grid->addWidget(m_nominalEdits[i], i + 1, 1);
        grid->addWidget(m_readingEdits[i], i + 1, 2);
    }
    m_radios[0]->setChecked(true);
    auto *measure = new QPushButton(QStringLiteral("开始标定(&A)"), this);
    auto *clean = new QPushButton(QStringLiteral("清洗(&C)"), this);
    grid->addWidget(measure, 3, 1);
    grid->addWidget(clean, 3, 2);
    grid->setRowStretch(4, 1);
    connect(measure, &QPushButton::clicked, this, &CPlasmCaliPage::OnMeasure);
    connect(clean, &QPushButton::clicked, this, &CPlasmCaliPage::OnClean);
    ShowValues();
}

QLineEdit *CPlasmCaliPage::Edit(int id) const
{
    switch (id) {
    case IDC_NOMINAL1:
        return m_nominalEdits[0];
    case IDC_READING1:
        return m_readingEdits[0];
    case IDC_NOMINAL2:
        return m_nominalEdits[1];
    case IDC_READING2:
        return m_readingEdits[1];
    default:
        return nullptr;
    }
}

void CPlasmCaliPage::ShowValues()
{
    for (int i = 0; i < 2; ++i) {
        // %g keeps six significant digits: 1.2345678 is shown as 1.23457, and that text is what
        // ReadEdits parses.
        m_nominalEdits[i]->setText(QString::asprintf("%g", double(m_nominal[i])));
        m_readingEdits[i]->setText(QString::asprintf("%g", double(m_measured[i])));
    }
}

// The four texts are parsed into a local array first and copied together, so a bad third edit
// leaves the members untouched, including the first point. The faulty edit gets the focus.
bool CPlasmCaliPage::ReadEdits()
{
    float values[4];
    QLineEdit *edits[4] = {m_nominalEdits[0], m_readingEdits[0], m_nominalEdits[1], m_readingEdits[1]};
    for (int i = 0; i < 4; ++i) {
        QVariant value;
        const QString error = CInputDlg::ParseValue(edits[i]->text(), QMetaType::Float, &value);
        if (!error.isEmpty()) {
            AfxMessageBox(error, MB_ICONEXCLAMATION);
            edits[i]->setFocus();
            return false;
        }
        values[i] = value.toFloat();
    }
    m_nominal[0] = values[0];
    m_measured[0] = values[1];
    m_nominal[1] = values[2];
    m_measured[1] = values[3];
    return true;
}

bool CPlasmCaliPage::OnApply()
{
    if (!ReadEdits())
        return false;
    // Two equal readings leave no line through the map: no capillary result could be
    // worked out from it.
    if (m_measured[0] == m_measured[1]) {
        AfxMessageBox(kEqualReadingsMessage, MB_ICONSTOP);
        m_readingEdits[1]->setFocus();
        return false;
    }
    // Without a calibration there is nothing to write, yet the page still counts as applied and
    // does not hold the sheet open.
    if (m_pCali) {
        for (int i = 0; i < 2; ++i) {
            m_pCali->SetMapNominal(i, m_nominal[i]);
            m_pCali->SetMapMeasured(i, m_measured[i]);
        }
        m_pCali->SetModified(true);
    }
    return true;
}

void CPlasmCaliPage::OnMeasure()
{
    if (!m_pCmd) {
        AfxMessageBox(QStringLiteral("未联机!"), MB_ICONSTOP);
        return;
    }
    // The edits are read before the run because ShowValues rewrites all four afterwards; typed
    // values not yet in the members would be lost.
    if (!ReadEdits())
        return;
    CWaitDlg wait;
    wait.Create(this);
    wait.SetStatus(QStringLiteral("正在标定..."));
    CPointArray points;
    QString error;
    const bool ok = m_pCmd->RunTest(&points, kCapillaryCode, nullptr, &error);
    // The wait window is closed before a possible error message, so it does not stay up behind the
    // box.
    wait.DestroyWindow();
    if (!ok) {
        AfxMessageBox(error, MB_ICONSTOP);
        return;
    }
    // The x of the first point is the reading, and the checked radio picks its place: with 2
    // checked and x = 12.5, m_measured[1] becomes 12.5 and the rest stays. A run that succeeds
    // without points changes nothing.
    if (points.GetSize() > 0) {
        m_measured[m_radios[1]->isChecked() ? 1 : 0] = points[0].x;
        ShowValues();
    }
}

void CPlasmCaliPage::OnClean()
{
    if (!m_pCmd)
        return;
    WaitCursor cursor;
    m_pCmd->Clean(-1, true, false);
}
