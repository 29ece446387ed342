#pragma once

#include "analyser/CCmd.h"
#include "analyser/CHole.h"
#include "model/CViscDataTesmar.h"
#include "pages/CmdWindowWait.h"

#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class CCaliTesmar;
class CCmdWnd;
class CHemraDoc;
class Database;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// What the control-run dialogs share: they run a control material through the analyser
// outside the run queue, list each run's result, store the means as control results of a
// batch in QC.mdb, and let an operator of level 1000 or more correct the calibration. A
// run drives mixing, sampling, testing and cleaning itself: while it lasts the dialog
// takes the command window's messages and waits in a nested event loop, disabled. The
// calibration is never saved here; the document decides on it afterwards.
//
// Everything here lives on the UI thread.
class ControlRunDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDC_FIRST = 1015, IDC_LAST = 1022, IDC_HOLE_LABEL = 1066, IDC_DASH = 1067;
    static constexpr int IDC_LIST = 1020, IDC_DELETE = 1021, IDC_SAVE = 1091, IDC_CORRECT = 1111;
    static constexpr int IDC_RESET = 1113, IDC_ADD_BATCH = 1255, IDC_BATCH = 1257;
    static constexpr int IDC_RUN = 1, IDC_CLOSE = 2;
    // The level that may correct the calibration.
    static constexpr int kCorrectionLevel = 1000;

    // A setting of the dialog's section kept as an edit's text.
    struct EditSetting
    {
        const char *name;
        int control;
        const char *defaultValue;
    };
    // A control item's mean, as stored.
    struct ItemMean
    {
        const char *code;
        double mean;
    };

    ~ControlRunDialog() override;

    CCmd::Ref m_pCmd;   // kept while this lives: the shut-down may run in its event loops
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
    // "保存": the means as control results of the batch; refused without a known batch.
    void OnSave();
    virtual void OnCorrect() = 0;
    virtual void OnReset() = 0;
    virtual void OnAddBatch() = 0;
    virtual void OnBatchSelected(const QString &batchNo) = 0;
    // "关闭": keeps the settings and closes; refused while a run lasts.
    void reject() override;

protected:
    // cmd and cali are the document's, not owned; level is the current operator's. db
    // null: the application's QC.mdb.
    ControlRunDialog(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent, Database *db);

    // The rows every control run has, built into the dialog's layout by the subclass.
    QHBoxLayout *MakePositionRow();
    QHBoxLayout *MakeBatchRow();
    QTreeWidget *MakeList();
    QHBoxLayout *MakeButtonRow();

    // Called once, when the dialog is first shown.
    virtual void OnInitDialog() = 0;
    // The code the runs are tested with (tray: on every position; else in the cell).
    virtual SampleCode TestCode(bool tray) const = 0;
    // How the runs are analysed.
    virtual bool NoYield() const = 0;
    // Fills row `row` of the list from run `row` (a new row when it is past the end).
    virtual void ListRun(int row) = 0;
    // Whether the listed runs may be used to correct the calibration.
    virtual bool CanCorrect() const { return !m_runs.empty(); }
    // Reagent.Type of the dialog's batches, and what "保存" stores for them.
    virtual int BatchType() const = 0;
    virtual QList<ItemMean> Means() const = 0;
    virtual void SaveSettings() = 0;

    // The batches of the dialog's type, sorted; a database error is shown or, when
    // reportErrors is false, leaves the list empty.
    void LoadBatches(bool reportErrors);
    // Adds a batch number to the combo box in its sorted place and selects it.
    void AddBatchNumber(const QString &batchNo);
    void HidePositionsWithoutTray();
    // The section's edits and "Reagent", and writing them back.
    void LoadEditSettings(const QString &section, std::span<const EditSetting> values);
    void StoreEditSettings(const QString &section, std::span<const EditSetting> values) const;
    void ShowCorrectionForLevel();
    bool MayCorrect() const;
    void EnableCorrection();
    // Every run that holds its points is analysed again and listed.
    void Reanalyse();

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    CHemraDoc *m_doc;
    Database *m_db;
    int m_level;

private:
    bool Intercept(unsigned message, quintptr wParam, qintptr lParam);
    // Waits in a nested loop until done holds; false when the loop was ended from outside
    // (the application is closing) or the sequence stopped without completing.
    bool Wait(const std::function<bool()> &done);
    // False when the run ended early, with sequences still under way.
    bool RunPositions();
    bool RunOnce(int position, SampleCode code);
    void Analyse(CViscDataTesmar &run) const;
    void ResetHole(int position);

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
