#pragma once

#include <QDialog>

class QSpinBox;

// The automatic cleaning policy: after how many samples tested in a row the cell is
// cleaned how many times; 0 in either turns it off. The caller fills the two values
// before exec() and reads them back after OK.
class CAutoCleanDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 113;
    static constexpr int IDC_SAMPLES = 1275;
    static constexpr int IDC_TIMES = 1268;
    static constexpr int kMaxSamples = 9999;
    static constexpr int kMaxTimes = 999;

    explicit CAutoCleanDlg(QWidget *parent = nullptr);

    QSpinBox *samplesEdit() const { return m_samples; }
    QSpinBox *timesEdit() const { return m_times; }

    int nSamples = 0;
    int nTimes = 0;

public slots:
    int exec() override;
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadValues();   // the two values into the edits

    QSpinBox *m_samples = nullptr;
    QSpinBox *m_times = nullptr;
};
