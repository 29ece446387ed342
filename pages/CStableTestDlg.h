#pragma once

#include "analyser/CCmd.h"
#include "model/CPointArray.h"
#include "model/CViscDataTesmar.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class CCaliTesmar;
class CHemraDoc;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "稳态测量": holds the cone-plate unit at a shear rate the operator chooses until the
// reported shear rate is stable, and shows the plasma viscosity a pre-run measured.
class CStableTestDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 114;
    static constexpr int IDC_TARGET = 1284, IDC_START = 1027, IDC_STOP = 1283, IDC_CLOSE = 2, IDC_CLEAN = 1076;
    static constexpr int IDC_RATE = 1285, IDC_VISC = 1286, IDC_STATUS = 1028, IDC_BAR1 = 1116, IDC_BAR2 = 1282;
    static constexpr int kReadings = 10;
    // The highest target the unit's 16-bit frame of hundredths carries (1/s).
    static constexpr float kMaxTarget = 655.35f;

    // cmd may be null (not connected).
    CStableTestDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, QWidget *parent = nullptr);
    ~CStableTestDlg() override;

    // True when ten distinct successive readings vary by less than a tenth of their mean.
    static bool IsStable(const float (&ring)[kReadings]);

    // Whether Shift is held at the start (replaceable in tests).
    std::function<bool()> m_shiftHeld;
    // Time between two shear-rate readings on the platform clock.
    quint32 m_pollMs = 2000;

    float m_fTarget = 200.0f;
    float m_fShearRate = 0.0f;
    float m_fPreVisc = 0.0f;
    bool m_bStable = false;
    CPointArray m_raw;
    std::unique_ptr<CViscDataTesmar> m_pPreRun;

    QPushButton *Button(int id) const;
    QLineEdit *TargetEdit() const { return m_target; }
    QLineEdit *RateEdit() const { return m_rate; }
    QLineEdit *ViscEdit() const { return m_visc; }
    QLabel *Status() const { return m_status; }
    bool Running() const { return m_running; }

public slots:
    void OnStart();
    // Safe from any thread: the waiting loops read the flag.
    void OnStop() { m_stop = true; }
    void OnClean();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool PreRun();
    void HoldShearRate();
    void MoveBars();
    void SetIdle(bool idle);
    bool TakeStop() { return m_stop.exchange(false); }
    static QString Number(float value);

    CHemraDoc *m_doc;
    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
    CCaliTesmar *m_pCali;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    QLineEdit *m_target = nullptr;
    QLineEdit *m_rate = nullptr;
    QLineEdit *m_visc = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_clean = nullptr;
    QProgressBar *m_bar1 = nullptr;
    QProgressBar *m_bar2 = nullptr;
};
