#pragma once

#include <QDialog>

class QComboBox;

// The port dialog "配置": one list of "COM1" to "COM255"; m_nIndex is the chosen entry,
// -1 when none.
class CConfigDlg : public QDialog
{
public:
    explicit CConfigDlg(QWidget *parent = nullptr);

    int m_nIndex = -1;

    void OnInitDialog();   // fills the list and selects m_nIndex
    void accept() override;

private:
    QComboBox *m_combo;
};
