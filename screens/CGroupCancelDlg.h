#pragma once

#include <QDialog>

class QLineEdit;

// "批量取消" (dialog 195): a range of positions whose tests are to be cancelled. The caller
// sets the fields, runs DoModal and cancels the range after IDOK.
class CGroupCancelDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 195;
    static constexpr int IDC_FIRST_HOLE = 1015;
    static constexpr int IDC_LAST_HOLE = 1016;

    explicit CGroupCancelDlg(QWidget *parent = nullptr);

    // IDOK with the fields checked, or IDCANCEL.
    int DoModal();
    void OnInitDialog();
    QLineEdit *Edit(int id) const;

    int nFirstHole = 1;   // 1-based
    int nLastHole;        // 1-based; the model's position count at construction

public slots:
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_firstHole = nullptr;
    QLineEdit *m_lastHole = nullptr;
};
