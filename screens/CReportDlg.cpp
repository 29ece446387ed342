/*
 * Collects the dates of a list report and turns them into a parameterised selection. The kind
 * given to the constructor decides the title, the first date and whether the second picker shows;
 * accept applies the same distinction when it fills the query and its values, which stay empty
 * until then.
 */
#include "screens/CReportDlg.h"

#include "templates/ListReport.h"
#include "widgets/DialogButtons.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CReportDlg::CReportDlg(int kind, QWidget *parent, QDate today)
    : QDialog(parent), m_kind(kind), m_fromDate(today), m_toDate(today)
{
    setWindowTitle(kind == ID_REPORT_MONTH ? QStringLiteral("血液粘度月报表") : QStringLiteral("血液粘度日报表"));
    // Must come before the pickers are made, as they take their initial dates from these members.
    if (kind == ID_REPORT_MONTH)
        m_fromDate = MonthBack(today);
    m_from = new QDateEdit(m_fromDate, this);
    m_to = new QDateEdit(m_toDate, this);
    m_from->setObjectName(QString::number(IDC_FROM));
    m_to->setObjectName(QString::number(IDC_TO));
    for (QDateEdit *picker : {m_from, m_to}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
    }
    auto *toLabel = new QLabel(QStringLiteral("至"), this);
    toLabel->setObjectName(QString::number(IDC_TO_LABEL));
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("报表日期:"), this));
    line->addWidget(m_from);
    line->addWidget(toLabel);
    line->addWidget(m_to);
    // A day report shows one date only.
    const bool day = kind != ID_REPORT_MONTH;
    toLabel->setVisible(!day);
    m_to->setVisible(!day);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addWidget(buttons);
}

// 15 March gives 15 February; 31 March gives 28 February, or 29 in a leap year.
QDate CReportDlg::MonthBack(QDate day)
{
    // Qt clamps a day the earlier month lacks to its last day.
    return day.addMonths(-1);
}

void CReportDlg::accept()
{
    m_fromDate = m_from->date();
    // The hidden second picker is ignored for a day report, so both bounds are the same day.
    m_toDate = m_kind == ID_REPORT_MONTH ? m_to->date() : m_fromDate;
    if (!m_fromDate.isValid() || !m_toDate.isValid())
        return;
    // BETWEEN includes both bounds. The values must follow the order of the placeholders, first
    // date then last.
    m_query = QStringLiteral("SELECT * FROM TestData WHERE [日期] BETWEEN ? AND ? ORDER BY [日期], [序号]");
    m_params = {DaoValue(m_fromDate), DaoValue(m_toDate)};
    QDialog::accept();
}
