/*
 * Shows computed mean and SD figures as editable range texts, one row per shear rate and a last
 * one for plasma, with women's and men's columns. The constructor builds the rows from the
 * statistics and calls Fill, which writes every range; the two radio buttons call Fill again with
 * another k. The edits are the working state from then on: accept hands their current texts, typed
 * changes included, to WriteNormalRanges.
 */
#include "screens/CStaNormalDlg.h"

#include "platform/CPrompter.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CStaNormalDlg::CStaNormalDlg(Database &db, const NormalStatistics &stats, QWidget *parent)
    : QDialog(parent), m_db(db), m_stats(stats)
{
    setWindowTitle(QStringLiteral("正常值统计结果"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("女"), this), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("男"), this), 0, 2, Qt::AlignCenter);
    // A row a reference shear rate, whatever their number, then plasma.
    for (const CNormalData &rate : m_stats.rates)
        m_labels << QStringLiteral("全血粘度%1").arg(QString::asprintf("%g", double(rate.shearRate)));
    m_labels << QStringLiteral("血浆粘度");
    for (int i = 0; i < m_labels.size(); ++i) {
        auto *label = new QLabel(m_labels[i], this);
        // Object names are numeric control ids that step with the row: row 0 has label 1110 and
        // edits 1015 and 1016, row 2 has label 1112 and edits 1019 and 1020.
        label->setObjectName(QString::number(1110 + i));
        auto *female = new QLineEdit(this);
        auto *male = new QLineEdit(this);
        female->setObjectName(QString::number(1015 + 2 * i));
        male->setObjectName(QString::number(1016 + 2 * i));
        m_female << female;
        m_male << male;
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(female, i + 1, 1);
        grid->addWidget(male, i + 1, 2);
    }
    auto *one = new QRadioButton(QStringLiteral("平均值 ± 1SD"), this);
    auto *two = new QRadioButton(QStringLiteral("平均值 ± 2SD"), this);
    one->setObjectName(QString::number(IDC_ONE_SD));
    two->setObjectName(QString::number(IDC_TWO_SD));
    // setChecked does not emit clicked, so the first texts come from the explicit Fill(1) at the
    // end, once all edits exist.
    one->setChecked(true);
    connect(one, &QRadioButton::clicked, this, [this] { Fill(1); });
    connect(two, &QRadioButton::clicked, this, [this] { Fill(2); });
    auto *radios = new QHBoxLayout;
    radios->addWidget(one);
    radios->addWidget(two);
    radios->addStretch(1);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(radios);
    layout->addWidget(buttons);
    Fill(1);
}

QString CStaNormalDlg::RowLabel(int row) const
{
    return m_labels.value(row);
}

QLineEdit *CStaNormalDlg::Edit(int row, int sex) const
{
    return (sex ? m_male : m_female).value(row);
}

// Formats both sexes' ranges from the stored figures, so a typed change is overwritten when a
// radio button is clicked. A mean of 4.5 with SD 0.25 gives "4.25-4.75" for k = 1 and "4.00-5.00"
// for k = 2.
void CStaNormalDlg::Fill(int k)
{
    for (int i = 0; i < RowCount(); ++i) {
        // The plasma row lies one past the last rate, so its index falls outside rates and selects
        // m_stats.plasma.
        const CNormalData &d = i < int(m_stats.rates.size()) ? m_stats.rates[size_t(i)] : m_stats.plasma;
        for (int sex = 0; sex < 2; ++sex) {
            const double mean = d.mean[sex], sd = d.sd[sex];
            Edit(i, sex)->setText(QString::asprintf("%.2f-%.2f", mean - k * sd, mean + k * sd));
        }
    }
}

void CStaNormalDlg::accept()
{
    QStringList female, male;
    for (int i = 0; i < RowCount(); ++i) {
        female << Edit(i, 0)->text();
        male << Edit(i, 1)->text();
    }
    const QString error = WriteNormalRanges(m_db, m_stats, female, male);
    if (!error.isEmpty())
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
    QDialog::accept();
}
