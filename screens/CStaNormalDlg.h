#pragma once

#include "screens/StatisticsReports.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

// The proposed normal ranges (dialog 209 "正常值统计结果"): a row a reference shear rate and
// one for plasma, each with the women's ("女") and the men's ("男") range as mean ± k SD,
// k chosen by "平均值 ± 1SD" (1013) or "平均值 ± 2SD" (1014). OK writes the rows' texts
// into ShearRate and Items.
class CStaNormalDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 209;
    static constexpr int IDC_ONE_SD = 1013;
    static constexpr int IDC_TWO_SD = 1014;

    CStaNormalDlg(Database &db, const NormalStatistics &stats, QWidget *parent = nullptr);

    int RowCount() const { return int(m_female.size()); }
    QString RowLabel(int row) const;
    // Row's edit: sex 0 women, 1 men.
    QLineEdit *Edit(int row, int sex) const;
    // Refills every edit with mean ± k SD.
    void Fill(int k);

public slots:
    void accept() override;

private:
    Database &m_db;
    NormalStatistics m_stats;
    QList<QLineEdit *> m_female;
    QList<QLineEdit *> m_male;
    QStringList m_labels;
};
