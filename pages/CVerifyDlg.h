#pragma once

#include "model/CViscDataTesmar.h"
#include "pages/CmdWindowWait.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class CCaliTesmar;
class CCmd;
class CHemraDoc;
class Database;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "非牛顿质控": runs a whole-blood control material through the analyser outside the run
// queue, lists each run's viscosity at 1, 50 and 200 1/s beside the batch's targets,
// stores the means as control results, and lets an operator of level 1000 or more rescale
// the calibration's shear corrections p1 (1 1/s) and p0 (200 1/s) so that the control
// reads its targets. It drives mixing, sampling, testing and cleaning itself: while a run
// lasts it takes the command window's messages and waits in a nested event loop,
// disabled. It never saves the calibration; the document decides on it afterwards.
class CVerifyDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 210;
    static constexpr int IDC_FIRST = 1015, IDC_LAST = 1022, IDC_HOLE_LABEL = 1066, IDC_DASH = 1067;
    static constexpr int IDC_TARGET1 = 1016, IDC_TOL1 = 1017, IDC_TARGET50 = 1023, IDC_TOL50 = 1024;
    static constexpr int IDC_TARGET200 = 1018, IDC_TOL200 = 1019;
    static constexpr int IDC_LIST = 1020, IDC_DELETE = 1021, IDC_SAVE = 1091, IDC_CORRECT = 1111;
    static constexpr int IDC_RESET = 1113, IDC_ADD_BATCH = 1255, IDC_BATCH = 1257;
    static constexpr int IDC_RUN = 1, IDC_CLOSE = 2;
    // The level that may correct the calibration.
    static constexpr int kCorrectionLevel = 1000;

    // cmd and cali are the document's, not owned; level is the current operator's. db
    // null: the application's QC.mdb.
    CVerifyDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent = nullptr,
               Database *db = nullptr);
    ~CVerifyDlg() override;

    float m_target1 = 0, m_tol1 = 0, m_target50 = 0, m_tol50 = 0, m_target200 = 0, m_tol200 = 0;
    CCmd *m_pCmd;
    CCaliTesmar *m_pCali;
    std::vector<std::unique_ptr<CViscDataTesmar>> m_runs;
    // The day stored with the results (today unless a test sets it).
    QDate m_today = QDate::currentDate();

    QLineEdit *Edit(int id) const;
    QPushButton *Button(int id) const;
    QComboBox *BatchBox() const { return m_batchBox; }
    QTreeWidget *List() const { return m_list; }
    bool IsRunning() const { return m_running; }

public slots:
    // "增加测试": one run over the positions (one run on models without a tray).
    void OnRun();
    void OnDelete();
    void OnSave();
    void OnCorrect();
    void OnReset();
    void OnAddBatch();
    void OnBatchSelected(const QString &batchNo);
    // "关闭": keeps the settings and closes; refused while a run lasts.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnInitDialog();
    bool Intercept(unsigned message, quintptr wParam, qintptr lParam);
    // Waits in a nested loop until done holds; false when the loop was ended from outside
    // (the application is closing) or the sequence stopped without completing.
    bool Wait(const std::function<bool()> &done);
    // False when the run ended early, with sequences still under way.
    bool RunPositions();
    bool RunOnce(int position);
    void Analyse(CViscDataTesmar &run) const;
    void ListRun(int row);
    void Reanalyse();
    void EnableCorrection();
    bool MayCorrect() const;
    void SetTargetEdits(float t1, float tol1, float t50, float tol50, float t200, float tol200);
    void ResetHole(int position);

    CHemraDoc *m_doc;
    Database *m_db;
    int m_level;
    bool m_initialised = false;
    bool m_running = false;
    // The run in progress: what arrived, and whether it has to end.
    CmdWindowWait m_wait;
    bool m_sampleAdded = false;
    bool m_testDone = false;
    bool m_cleaned = false;
    bool m_stopped = false;
    CViscDataTesmar *m_current = nullptr;

    QComboBox *m_batchBox = nullptr;
    QTreeWidget *m_list = nullptr;
};
