#pragma once

#include "document/IGroupInputDlg.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// "批量输入" (dialog 138): a range of positions with consecutive sample numbers and one
// test kind. The caller fills the members, runs DoModal and reads them back after IDOK;
// the dialog itself queues nothing.
class CGroupInputDlg : public QDialog, public IGroupInputDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 138;
    static constexpr int IDC_FIRST_HOLE = 1006;
    static constexpr int IDC_LAST_HOLE = 1007;
    static constexpr int IDC_FIRST_SERIAL = 1010;
    static constexpr int IDC_LAST_SERIAL = 1011;
    static constexpr int IDC_WHOLE_BLOOD = 1013;
    static constexpr int IDC_PLASMA = 1014;
    static constexpr int IDC_CAPILLARY = 1263;

    explicit CGroupInputDlg(QWidget *parent = nullptr);

    // Puts the members into the controls and runs the dialog (through the screens' host):
    // IDOK with the members holding the checked values, or IDCANCEL.
    int DoModal() override;
    // The set-up DoModal makes before running: spins, the model's rules, the members into
    // the controls. Tests call it to work on the controls without a modal run.
    void OnInitDialog();

    QLineEdit *Edit(int id) const;
    QRadioButton *WholeBloodRadio() const { return m_wholeBlood; }
    QRadioButton *PlasmaRadio() const { return m_plasma; }
    QCheckBox *CapillaryCheck() const { return m_capillary; }

    bool bCapillary = true;     // plasma in the capillary unit
    bool bInitialised = false;  // set first thing in OnInitDialog

public slots:
    // Data exchange out of the controls; an out-of-range position keeps the dialog open.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OnSourceChanged();

    QLineEdit *m_firstHole = nullptr;
    QLineEdit *m_lastHole = nullptr;
    QLineEdit *m_firstSerial = nullptr;
    QLineEdit *m_lastSerial = nullptr;
    QRadioButton *m_wholeBlood = nullptr;
    QRadioButton *m_plasma = nullptr;
    QCheckBox *m_capillary = nullptr;
};
